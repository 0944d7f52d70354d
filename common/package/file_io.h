#pragma once
// Files opened and written through the system's own calls, so that every failure keeps the
// system's reason and every opened file is known to be a regular file before a byte moves.

#include <QByteArray>
#include <QString>
#include <QStringList>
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
    // Makes a new regular file at `path` for writing, never following or replacing anything: when
    // the name is taken (by a file, a link, a folder) the File returned is not open. Throws
    // FileError: "写入文件“path”失败: reason".
    static File create(const QString& path);
    // Opens a file this process made with create(), to write it again from its start without
    // emptying it first: the File returned is not open when `path` cannot be opened so or now
    // stands for a link, something other than a regular file, or a file with another name too.
    static File reopenOwn(const QString& path);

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
    // Writes all `count` bytes at `offset`, leaving the position of write() alone. Throws FileError.
    void writeAt(std::uint64_t offset, const char* from, std::size_t count);
    // Cuts the file to `size` bytes. Throws FileError.
    void truncate(std::uint64_t size);
    // Flushes the file to the disk. Throws FileError.
    void sync();
    // Closes, reporting what only the close learns (delayed write errors). Throws FileError.
    void close();

private:
    friend class SaveFile;
    File(int fd, QString path, std::uint64_t size) : fd_(fd), size_(size), path_(std::move(path)) {}
    [[noreturn]] void fail(const char* verb, int error) const;
    // Calls `readSome(at, count, gotSoFar)` until `max` bytes are read or it returns 0.
    template <typename ReadSome>
    std::size_t readAll(char* to, std::size_t max, ReadSome readSome) const;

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
// go to a file without a name in the target's folder (O_TMPFILE), named beside the target only when
// complete and then renamed over it, so a process killed part-way leaves nothing behind. Where the
// filesystem has no unnamed files, they go to a hidden temporary ".NAME.save-PID-XXXXXX" beside the
// target, removed when the save is given up; one left by a killed process is removed by the next
// save into that folder.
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
    // Bytes already written, written again at `offset`. Throws FileError naming the target.
    void writeAt(std::uint64_t offset, const char* from, std::size_t count);
    // Flushes (unless Flush::No), closes and renames over the target. Throws FileError naming the
    // target.
    void commit();
    // The descriptor written to, for a writer that writes through the system itself (a media
    // pipeline): it may write and seek, but not close it.
    int descriptor() const { return out_.fd_; }

    // Whether saves may use unnamed files where the filesystem has them (the default); tests turn
    // it off to take the way of filesystems without them.
    static void useUnnamedFiles(bool use);

private:
    void nameTemporary();

    QString target_;   // the path as given, for messages
    int dir_ = -1;     // the folder the target lies in
    QByteArray name_;  // the file replaced on commit, in dir_: the target, or the file its link names
    QByteArray temp_;  // the temporary's name in dir_; empty while it has none or once renamed or removed
    File out_;
    Flush flush_;
    std::uint64_t written_ = 0, sent_ = 0;  // bytes written in turn, and handed to the disk so far
};

// A folder opened once, never through a link, and reached through that descriptor while this
// object lives: the calls of this file given a path directly inside it (or the folder itself)
// open, make, rename, list and delete relative to the descriptor, so a link or another folder put
// in its place later is never followed. Once its path no longer leads to it (removed, moved away,
// replaced) those calls throw FileError saying so and touch nothing; a folder removed outright is
// taken again when a new empty one (not a link) has been made at its path.
class HeldFolder {
public:
    // `path` ends with "/". Throws FileError when it cannot be opened or is a link.
    explicit HeldFolder(const QString& path);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

private:
    friend struct Place;
    bool inPlace();

    QString path_;
    QByteArray real_;  // path_ without the "/", as the system takes it
    int fd_ = -1;
};

// Deletes every file directly in `folder`, hidden ones, dangling links and names that are not
// UTF-8 included; subfolders (and links to folders) stay, and so does a file that cannot be
// deleted. A folder that cannot be opened is left alone; a held folder that has gone throws
// FileError.
void emptyFolder(const QString& folder);

// The names of the entries directly in `folder` that are not folders, decoded; empty when it
// cannot be opened. A held folder that has gone throws FileError.
QStringList fileNames(const QString& folder);

// Whether the entry at `path` is a symbolic link. A held folder that has gone throws FileError.
bool isLink(const QString& path);

// Deletes the file at `path` (a link itself, not its target); false when there was none to delete.
// A held folder that has gone throws FileError.
bool removeFile(const QString& path);

// The system's reason for an error number, as the system says it.
QString systemReason(int error);

}  // namespace package
