#pragma once
// The editor's working folder: where it is made, and the lock that keeps it one editor's own.

#include <QString>
#include <memory>

class QLockFile;
namespace package {
class HeldFolder;
}

// Where working folders are made, ending with "/": the program's folder `appPath` when the
// program runs from its build folder (not `installed`) and that folder can be written; else the
// per-user data folder. An installed program always takes the per-user data folder, whoever runs
// it: root can write to the install prefix, but it is not root's to fill.
QString WorkingFolderRoot(const QString& appPath, bool installed, bool appPathWritable);

// A working folder held by one editor, made when missing: "Editor/" under the root or, while other
// running editors hold that, "Editor-2/", "Editor-3/", ... Each is guarded by a lock file beside it (the
// editor empties the folder itself, so the lock cannot lie inside), released when this object goes. The lock
// of an editor that is no longer running is taken over. A symbolic link standing at the folder's place is
// replaced by a real folder; its target is never touched. The folder is then held open
// (package::HeldFolder): a link or another folder put in its place later is never followed, and
// every file command says the folder has gone instead.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString& root);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // The folder, ending with "/".
    const QString& Path() const { return path_; }
    // True when a link stood at the folder's place and was replaced; LinkTarget() says where it led.
    bool ReplacedLink() const { return replacedLink_; }
    const QString& LinkTarget() const { return linkTarget_; }

private:
    QString path_;
    bool replacedLink_ = false;
    QString linkTarget_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<package::HeldFolder> held_;
};
