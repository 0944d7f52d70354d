/*
 * Turns files and byte ranges into package entries, either inside a Writer's memory or straight
 * into a file on disk, and judges the names entries may carry. For the file on disk, an entry
 * starts with a head (name, terminator, length field), and its content then passes through one
 * shared buffer that is flushed to a SaveFile when it runs full. The running package size and the
 * buffer's fill level together tell which bytes have already left the buffer, and the piecewise
 * entry relies on this to fill in its length afterwards. Commit must come last, as it empties the
 * buffer before the target is replaced.
 */
#include "common/package/package_files.h"

#include "common/package/entry_layout.h"

#include <algorithm>
#include <cstring>

namespace package {

namespace {

[[noreturn]] void fail(const QString& text) { throw FileError(text.toStdString()); }

// Refuses a file the length field cannot carry.
void checkSize(const File& file) {
    if (file.size() > kMaxContent)
        fail(QStringLiteral("文件“%1”太大: %2字节, 包中的一个文件最多%3字节")
                 .arg(file.path())
                 .arg(file.size())
                 .arg(qint64(kMaxContent)));
}

// A file that shrank or grew while being read would leave a wrong length field.
[[noreturn]] void changedWhileRead(const File& file, bool shorter) {
    // Both texts go in through one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    fail(QStringLiteral("读取文件“%1”失败: %2")
             .arg(file.path(),
                  shorter ? QStringLiteral("文件在读取时变短了") : QStringLiteral("文件在读取时变长了")));
}

// Fails when the file has bytes past the size it had when opened.
void checkEnded(File& file) {
    // The probe moves the read position, so it belongs after the whole content has been read; an
    // empty file is probed too.
    char probe;
    if (file.read(&probe, 1) != 0) changedWhileRead(file, false);
}

constexpr std::size_t kBufferSize = std::size_t(1) << 20;

}  // namespace

QString fileNamePart(const QString& path) {
    // lastIndexOf gives -1 for a missing separator, so with none at all the cut is -1 and mid(0)
    // returns the whole path. A path ending in a separator gives an empty name.
    const qsizetype cut = std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
    return path.mid(cut + 1);
}

QString bareNameFault(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("文件名为空");
    if (name == u"." || name == u"..") return QStringLiteral("“%1”不是文件名").arg(name);
    if (fileNamePart(name) != name)
        return QStringLiteral("含有路径 (“/”、“\\”或“:”), 只能是编辑文件夹中的文件名");
    // Longer names fail on every common Linux file system; say so instead of the system's error.
    // A UTF-16 unit is at most three bytes of UTF-8: a short name needs no conversion.
    if (name.size() * 3 > 255 && name.toUtf8().size() > 255)
        return QStringLiteral("文件名太长 (超过255字节)");
    // A tab, for example, is reported as U+0009.
    for (QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("含有控制字符 (U+%1)").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
    return {};
}

void appendFile(Writer& writer, std::string_view name, const QString& path, Links links) {
    File file = File::openForReading(path, links);
    checkSize(file);
    const std::size_t size = std::size_t(file.size());
    char* content = writer.addUninitialized(name, size);
    if (file.read(content, size) != size) changedWhileRead(file, true);
    checkEnded(file);
}

void writePackageFile(const QString& path, std::string_view bytes) {
    SaveFile out(path);
    out.write(bytes.data(), bytes.size());
    out.commit();
}

PackageFile::PackageFile(const QString& path, Links links, Flush flush)
    : out_(path, links, flush), buf_(kBufferSize) {}

// size_ stays as it is, because the buffered bytes were counted when their entry was added.
void PackageFile::flush() {
    out_.write(buf_.data(), used_);
    used_ = 0;
}

void PackageFile::putHead(std::string_view name, std::size_t contentSize) {
    checkEntry(name, contentSize);

    const std::size_t head = name.size() + layout::kOverhead;
    // The head is never split over a flush, which addPieces depends on. A head larger than the
    // whole buffer always gets here with a flush too, so writing it directly keeps the bytes in
    // order.
    if (buf_.size() - used_ < head) flush();
    if (head > buf_.size()) {
        out_.write(name.data(), name.size());
        char tail[layout::kOverhead] = {layout::kTerminator};
        layout::putLength(tail + 1, std::uint32_t(contentSize));
        out_.write(tail, sizeof tail);
    } else {
        char* p = buf_.data() + used_;
        std::memcpy(p, name.data(), name.size());
        p[name.size()] = layout::kTerminator;
        layout::putLength(p + name.size() + 1, std::uint32_t(contentSize));
        used_ += head;
    }
    // The content is counted before it arrives, so the caller must deliver exactly contentSize
    // bytes next.
    size_ += head + contentSize;
}

void PackageFile::add(std::string_view name, std::string_view content) {
    putHead(name, content.size());
    // With 1,000,000 of the 1,048,576 bytes used, content of 48,576 bytes still fits; one byte
    // more flushes the head and goes out directly, without a copy.
    if (content.size() > buf_.size() - used_) {
        flush();
        out_.write(content.data(), content.size());
    } else {
        std::memcpy(buf_.data() + used_, content.data(), content.size());
        used_ += content.size();
    }
}

void PackageFile::addFile(std::string_view name, const QString& path, Links links) {
    File file = File::openForReading(path, links);
    checkSize(file);
    std::size_t left = std::size_t(file.size());
    putHead(name, left);
    while (left > 0) {
        // Without this flush a full buffer would make `want` 0 and the loop would never advance.
        if (used_ == buf_.size()) flush();
        const std::size_t want = std::min(left, buf_.size() - used_);
        const std::size_t got = file.read(buf_.data() + used_, want);
        if (got != want) changedWhileRead(file, true);
        used_ += got;
        left -= got;
    }
    checkEnded(file);
}

void PackageFile::addRange(std::string_view name, const File& file, std::uint64_t offset, std::size_t size) {
    putHead(name, size);
    while (size > 0) {
        if (used_ == buf_.size()) flush();
        const std::size_t want = std::min(size, buf_.size() - used_);
        const std::size_t got = file.readAt(offset, buf_.data() + used_, want);
        if (got != want) changedWhileRead(file, true);
        used_ += got;
        offset += got;
        size -= got;
    }
}

void PackageFile::addPieces(std::string_view name, const std::function<void(const Put&)>& fill) {
    // Taken before putHead moves size_ on: with size_ 100 and a 5-byte name, the terminator lies
    // at 105 and the length at 106.
    const std::uint64_t lengthAt = size_ + name.size() + 1;
    putHead(name, 0);
    std::size_t content = 0;
    fill([&](std::string_view piece) {
        checkEntry(name, content + std::min(piece.size(), kMaxContent));
        content += piece.size();
        while (!piece.empty()) {
            if (used_ == buf_.size()) flush();
            const std::size_t n = std::min(piece.size(), buf_.size() - used_);
            std::memcpy(buf_.data() + used_, piece.data(), n);
            used_ += n;
            piece.remove_prefix(n);
        }
    });
    // The head was put with length 0, so the content is added to size_ only now, and must be
    // before `flushed` is derived from it.
    size_ += content;
    char length[layout::kLengthSize];
    layout::putLength(length, std::uint32_t(content));
    // The head lies whole in the buffer still or whole in the file already: it never straddles a flush.
    const std::uint64_t flushed = size_ - used_;
    // With the length at 106 and size_ 300, a used_ of 250 means 50 bytes flushed, so the length
    // is patched at buffer position 56; a used_ of 50 means 250 flushed, so it is rewritten in the
    // file.
    if (lengthAt >= flushed)
        std::memcpy(buf_.data() + (lengthAt - flushed), length, sizeof length);
    else
        out_.writeAt(lengthAt, length, sizeof length);
}

void PackageFile::commit() {
    flush();
    out_.commit();
}

}  // namespace package
