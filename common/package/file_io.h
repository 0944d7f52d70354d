#pragma once
// Files opened and written through the system's own calls, so that every failure keeps the
// system's reason and every opened file is known to be a regular file before a byte moves.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace package {

// A file that cannot be packed or a package that cannot be written; the message names the file
// and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a symbolic link in the last part of a path is followed.
enum class Links {
    Follow,  // a path the user chose: a link to a file stands for that file
    Refuse,  // a file of the working folder: a link there was planted by someone else
};

// One open regular file; closed when it goes.
class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Opens `path` for reading and takes its size from the opened file. Pipes, devices and
    // folders are refused before anything is read (a pipe may never end). Throws FileError:
    // "读取文件“path”失败: reason".
    static File openForReading(const QString& path, Links links);
    // Creates `path` or empties it for writing; only a regular file or a new name is taken.
    // Throws FileError: "写入文件“path”失败: reason".
    static File openForWriting(const QString& path, Links links);

    // Size when opened.
    std::uint64_t size() const { return size_; }
    const QString& path() const { return path_; }
    bool isOpen() const { return fd_ >= 0; }

    // Reads up to `max` bytes; fewer only at the end of the file, 0 there. Throws FileError.
    std::size_t read(char* to, std::size_t max);
    // Reads up to `max` bytes from `offset`, leaving the position of read() alone; fewer only at
    // the end of the file. Throws FileError.
    std::size_t readAt(std::uint64_t offset, char* to, std::size_t max) const;
    // Writes all `count` bytes or throws FileError with the system's reason (a short write is
    // followed up until the system says why it stopped).
    void write(const char* from, std::size_t count);
    // Flushes the file to the disk. Throws FileError.
    void sync();
    // Closes, reporting what only the close learns (delayed write errors). Throws FileError.
    void close();

private:
    friend class SaveFile;
    File(int fd, QString path, std::uint64_t size) : fd_(fd), size_(size), path_(std::move(path)) {}
    [[noreturn]] void fail(const char* verb, int error) const;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    QString path_;
};

// Whether a commit waits for the bytes to reach the disk before the rename.
enum class Flush {
    ToDisk,  // a file the person keeps: after a power cut it is the old file or the new one
    No,      // a file of the working folder, emptied at every start: nothing there outlives a power
             // cut, and a commit runs on every edit
};

// Replaces the file at a path with new bytes only once they are all written: until commit() they
// go to a new file beside it, removed when the save is given up.
class SaveFile {
public:
    // Refuses a target that exists and is not a regular file (a device, a pipe, a folder) before
    // anything is made. A link to a regular file is followed (its target is replaced) or, with
    // Links::Refuse, refused. Throws FileError naming the target.
    explicit SaveFile(const QString& path, Links links = Links::Follow, Flush flush = Flush::ToDisk);
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Throws FileError naming the target.
    void write(const char* from, std::size_t count);
    // Flushes (unless Flush::No), closes and renames over the target. Throws FileError naming the
    // target.
    void commit();

private:
    QString target_;   // the path as given, for messages
    QByteArray real_;  // the file replaced on commit: the target, or the file its link names
    QByteArray temp_;  // the new file beside it; empty once renamed or removed
    File out_;
    Flush flush_;
};

// The system's reason for an error number, as the system says it.
QString systemReason(int error);

}  // namespace package

// Deletes every file directly in `folder`, hidden ones, dangling links and names that are not
// UTF-8 included; subfolders (and links to folders) stay, and so does a file that cannot be deleted.
void EmptyFolder(const QString& folder);
