#pragma once
// Files into packages and packages onto disk, as both programs do it.

#include "common/package/file_io.h"
#include "common/package/package_format.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace package {

// The text after the last "/", "\" or ":" of `path` (all of it when it has none): the entry name
// a path gives, whichever system's separators it was written with.
QString fileNamePart(const QString& path);

// Why `name` cannot be an entry's file name, in words; empty when it can. The one rule of both
// programs: refused are an empty name, "." and "..", a folder part, a control character, a name
// over 255 bytes as a Linux file name.
QString bareNameFault(const QString& name);

// Appends the file at `path` as the entry `name`, read straight into the package buffer. Refuses
// pipes and devices (they may never end), files over kMaxContent bytes and files that change size
// while they are read. Throws FileError; the package is then unusable.
void appendFile(Writer& writer, std::string_view name, const QString& path, Links links = Links::Follow);

// Replaces the file at `path` with `bytes` only once they are all written and on disk, so that a
// failure leaves an earlier file as it was. Throws FileError.
void writePackageFile(const QString& path, std::string_view bytes);

// An opened file's bytes as a streaming walk takes them, from its start, read by offset: content
// the walk does not want is passed over unread.
class FileSource : public Source {
public:
    explicit FileSource(File& file) : file_(file) {}
    std::size_t read(char* to, std::size_t max) override {
        const std::size_t got = file_.readAt(at_, to, max);
        at_ += got;
        return got;
    }
    bool skip(std::size_t count) override {
        at_ += count;
        return true;
    }

private:
    File& file_;
    std::uint64_t at_ = 0;
};

// Writes a package straight into its file, entry by entry, through one fixed buffer: memory does
// not grow with the package. Nothing replaces the file at the path before commit(); a writer
// dropped without commit() leaves it as it was. The bytes are those Writer would build.
class PackageFile {
public:
    // Refuses a path that holds something other than a regular file, and a link with
    // Links::Refuse. Throws FileError.
    explicit PackageFile(const QString& path, Links links = Links::Follow, Flush flush = Flush::ToDisk);
    // Appends an entry. Throws as Writer::add does, or FileError.
    void add(std::string_view name, std::string_view content);
    // Appends the file at `path` as the entry `name`, its size and type taken from the opened
    // file. Refuses as appendFile does, and a file whose size changes while it is copied.
    void addFile(std::string_view name, const QString& path, Links links = Links::Follow);
    // Appends `size` bytes of the opened `file` from `offset` as the entry `name`, through the
    // buffer: a part of a large file costs no memory of its size. Throws FileError when the file
    // holds fewer bytes there.
    void addRange(std::string_view name, const File& file, std::uint64_t offset, std::size_t size);
    // Appends an entry whose content `fill` gives in pieces, each handed to the function it is
    // given; the size is written into the entry's head once the content has ended: content decoded
    // as it is copied costs no memory of its size. Throws as add() does, FileError, or what `fill`
    // throws.
    using Put = std::function<void(std::string_view piece)>;
    void addPieces(std::string_view name, const std::function<void(const Put& put)>& fill);
    // Bytes of the package so far.
    std::uint64_t size() const { return size_; }
    // Puts the package in place of the file at the path. Throws FileError.
    void commit();

private:
    void putHead(std::string_view name, std::size_t contentSize);
    void flush();

    SaveFile out_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
    std::uint64_t size_ = 0;
};

}  // namespace package
