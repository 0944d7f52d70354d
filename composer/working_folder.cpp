#include "composer/working_folder.h"

#include "common/package/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

QString WorkingFolderRoot(const QString& appPath, bool installed, bool appPathWritable) {
    if (!installed && appPathWritable) return appPath;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/';
}

namespace {

QString FolderName(int n) { return n == 1 ? QStringLiteral("Editor") : QStringLiteral("Editor-%1").arg(n); }

}  // namespace

WorkingFolder::WorkingFolder(const QString& root) {
    QDir().mkpath(root);
    for (int n = 1;; ++n) {
        const QString folder = root + FolderName(n);
        auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
        // An editor may run for days: only the lock of a process that is gone is stale.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            // Another running editor holds this one.
            if (lock->error() == QLockFile::LockFailedError) continue;
            // The root cannot be written, so no editor holds anything here; the folder cannot be
            // made either, and New says so.
            lock.reset();
        }
        const QFileInfo place(folder);
        if (place.isSymLink()) {
            // Emptying the folder would delete the files the link leads to: the link goes, and the
            // editor keeps a folder of its own. A link that cannot go is passed over.
            const QString target = place.symLinkTarget();
            if (!QFile::remove(folder)) continue;
            replacedLink_ = true;
            linkTarget_ = target;
        }
        QDir().mkdir(folder);  // when it cannot be made, New says so
        path_ = folder + u'/';
        lock_ = std::move(lock);
        // From here on the folder is reached through its descriptor: a link put in its place while
        // the editor runs is never followed.
        try {
            held_ = std::make_unique<package::HeldFolder>(path_);
        } catch (const package::FileError&) {
            // Not made, or a link again already: every file command says why it cannot go on.
        }
        return;
    }
}

WorkingFolder::~WorkingFolder() = default;
