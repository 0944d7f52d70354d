#pragma once
// The files an undo history keeps: on disk in a folder of their own, not in memory, each content
// once however many steps hold it.

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

class KeptFiles {
    struct Store;

public:
    // One kept content; its file goes when the last step holding it does.
    class File {
    public:
        File(std::shared_ptr<Store> store, QString path, QByteArray hash, qint64 size);
        ~File();
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        const QString& path() const { return path_; }
        qint64 size() const { return size_; }

    private:
        std::shared_ptr<Store> store_;
        QString path_;
        QByteArray hash_;
        qint64 size_;
    };
    // A file's state as a step keeps it: none when there was no such file.
    using Handle = std::shared_ptr<const File>;

    KeptFiles();
    ~KeptFiles();
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;

    // Keeps files in `folder` (ending with "/"), made empty (what a run before left goes); the
    // files kept so far stay where they are.
    void SetFolder(const QString& folder);
    const QString& Folder() const;

    // The content of the file at `path` kept; none when there is no such file. Throws EInOutError
    // naming the file when it cannot be read or kept.
    Handle Keep(const QString& path);
    // `bytes` kept as a file's content.
    Handle KeepBytes(const QByteArray& bytes);
    // Puts `kept` at `path` (none: removes the file there), replacing it only once every byte is
    // on disk. Throws EInOutError naming the file.
    static void Restore(const Handle& kept, const QString& path);

    // Bytes of every content kept and still held.
    qint64 Bytes() const;

private:
    Handle Adopt(const QString& written, const QByteArray& hash, qint64 size);
    std::shared_ptr<Store> store_;
};
