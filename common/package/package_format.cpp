/*
 * Writes and walks packages whose entries follow one another as name, 0 byte, length field and
 * content. The writer checks an entry, grows its buffer for the whole of it and then lays down the
 * fields. Both walkers make the same checks in the same order, one on bytes in memory and one
 * through a refilled buffer, and stay stopped at the first fault. In a streaming walk next comes
 * first, then readContent as often as wanted; the following next passes over what was left unread.
 */
#include "common/package/package_format.h"

#include "common/package/entry_layout.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace package {

// The name is 0-terminated, the length signed 32-bit.
void checkEntry(std::string_view name, std::size_t size) {
    if (name.empty()) throw std::invalid_argument("条目名为空");
    // A 0 byte inside the name would end it early on reading, and the bytes after it would be
    // taken for the length field.
    if (name.find(layout::kTerminator) != std::string_view::npos)
        throw std::invalid_argument("条目名含有0字节");
    if (size > kMaxContent)
        throw std::length_error("文件有" + std::to_string(size) + "字节, 包中的一个文件最多" +
                                std::to_string(kMaxContent) + "字节");
}

std::size_t entrySize(std::size_t nameSize, std::size_t contentSize) {
    return nameSize + layout::kOverhead + contentSize;
}

char* Writer::addUninitialized(std::string_view name, std::size_t size) {
    // Checked before the buffer grows, so a throw leaves the package as it was.
    checkEntry(name, size);
    const std::size_t start = buf_.size();
    buf_.resize(start + entrySize(name.size(), size));
    // Taken after the resize, which may move the buffer.
    char* p = buf_.data() + start;
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = layout::kTerminator;
    layout::putLength(p, static_cast<std::uint32_t>(size));
    return p + layout::kLengthSize;
}

void Writer::add(std::string_view name, std::string_view content) {
    char* p = addUninitialized(name, content.size());
    if (!content.empty()) std::memcpy(p, content.data(), content.size());
}

bool Walker::fail(Fault fault, std::size_t at, std::int64_t length) {
    // Since pos_ stays at the broken entry, position() still gives its start. `at` must not exceed
    // the package size, or the subtraction wraps.
    error_ = {fault, pos_, at, length, data_.size() - at};
    return false;
}

bool Walker::next(Entry& entry) {
    if (error_ || pos_ >= data_.size()) return false;

    const std::size_t end = data_.find(layout::kTerminator, pos_);
    if (end == std::string_view::npos) return fail(Fault::NameUnterminated, pos_);

    // With a 5-byte name at offset 0 and 10 content bytes, the 0 byte is at 5, the length at 6,
    // the content at 10 and the next entry at 20.
    const std::size_t lengthAt = end + 1;
    if (data_.size() - lengthAt < layout::kLengthSize) return fail(Fault::LengthCutOff, lengthAt);

    const std::uint32_t raw = layout::getLength(data_.data() + lengthAt);
    const std::size_t contentAt = lengthAt + layout::kLengthSize;
    // Tested before the comparison with the bytes left, so a negative length gets its own fault:
    // 0xFFFFFFFF is reported as -1.
    if (raw > kMaxContent)
        return fail(Fault::NegativeLength, lengthAt,
                    static_cast<std::int64_t>(raw) - (std::int64_t{1} << 32));
    if (raw > data_.size() - contentAt) return fail(Fault::ContentPastEnd, contentAt, raw);

    entry.name = data_.substr(pos_, end - pos_);
    entry.content = data_.substr(contentAt, raw);
    entry.offset = pos_;
    entry.contentOffset = contentAt;
    pos_ = contentAt + raw;
    return true;
}

// Most names are short; a longer one takes more fills.
constexpr std::size_t kHeadRead = 4096;

StreamWalker::StreamWalker(Source& source, std::size_t size)
    // No bigger than the package: a small one costs no large buffer.
    : source_(source),
      size_(size),
      capacity_(std::max<std::size_t>(1, std::min<std::size_t>(size, 64 * 1024))),
      nextFill_(std::min<std::size_t>(capacity_, kHeadRead)) {
    buf_.reset(new char[capacity_]);
}

// Call only when the buffer is used up, as its bytes are overwritten. The read is capped at size_,
// so bytes the source holds beyond that are never touched.
bool StreamWalker::fill() {
    if (taken_ >= size_) return false;
    const std::size_t got = source_.read(buf_.get(), std::min(nextFill_, size_ - taken_));
    nextFill_ = capacity_;
    if (got == 0) throw SourceEnded();
    taken_ += got;
    at_ = 0;
    end_ = got;
    return true;
}

bool StreamWalker::fail(Fault fault, std::size_t at, std::int64_t length) {
    error_ = {fault, pos_, at, length, size_ - at};
    return false;
}

bool StreamWalker::next(EntryHead& head) {
    // Content not read is passed over: what the buffer holds of it, then the rest in the source.
    const std::size_t buffered = std::min(contentLeft_, end_ - at_);
    at_ += buffered;
    contentLeft_ -= buffered;
    if (contentLeft_ > 0 && source_.skip(contentLeft_)) {
        // Skipped bytes count as taken, or offset() would fall behind. The buffer is empty here:
        // with 1000 bytes left and 300 buffered, the source skips 700.
        taken_ += contentLeft_;
        contentLeft_ = 0;
        nextFill_ = std::min(capacity_, kHeadRead);
    }
    while (contentLeft_ > 0) {
        if (at_ == end_) fill();
        const std::size_t skip = std::min(contentLeft_, end_ - at_);
        at_ += skip;
        contentLeft_ -= skip;
    }
    if (error_ || pos_ >= size_) return false;

    head.name.clear();
    head.nameCut = false;
    for (;;) {
        if (at_ == end_ && !fill()) return fail(Fault::NameUnterminated, pos_);
        const char* from = buf_.get() + at_;
        const void* zero = std::memchr(from, layout::kTerminator, end_ - at_);
        const std::size_t run = zero ? std::size_t(static_cast<const char*>(zero) - from) : end_ - at_;
        // The kept name stops growing at the limit while at_ still moves by the full run, so the
        // search for the 0 byte goes on: with 65000 bytes held, a run of 4000 adds 536.
        const std::size_t keep = std::min(run, kMaxStreamName - head.name.size());
        head.name.append(from, keep);
        if (keep < run) head.nameCut = true;
        at_ += run;
        if (zero) {
            ++at_;
            break;
        }
    }

    const std::size_t lengthAt = offset();
    if (size_ - lengthAt < layout::kLengthSize) return fail(Fault::LengthCutOff, lengthAt);
    char field[layout::kLengthSize];
    // Byte by byte, because the field may straddle two fills.
    for (std::size_t i = 0; i < layout::kLengthSize; ++i) {
        if (at_ == end_) fill();
        field[i] = buf_[at_++];
    }
    const std::uint32_t raw = layout::getLength(field);
    const std::size_t contentAt = lengthAt + layout::kLengthSize;
    if (raw > kMaxContent)
        return fail(Fault::NegativeLength, lengthAt,
                    static_cast<std::int64_t>(raw) - (std::int64_t{1} << 32));
    if (raw > size_ - contentAt) return fail(Fault::ContentPastEnd, contentAt, raw);

    head.length = raw;
    head.offset = pos_;
    head.contentOffset = contentAt;
    contentLeft_ = raw;
    // Already the next entry's start, although this content is still unread; contentLeft_ tracks
    // the difference.
    pos_ = contentAt + raw;
    return true;
}

std::size_t StreamWalker::readContent(char* to, std::size_t max) {
    const std::size_t want = std::min(max, contentLeft_);
    if (want == 0) return 0;
    std::size_t got = 0;
    // Buffered bytes go first to keep the order, so a call may return less than asked while
    // content remains.
    if (at_ < end_) {
        got = std::min(want, end_ - at_);
        std::memcpy(to, buf_.get() + at_, got);
        at_ += got;
    } else if (want >= capacity_) {
        // Large reads go straight to the caller's buffer.
        got = source_.read(to, want);
        if (got == 0) throw SourceEnded();
        taken_ += got;
    } else {
        fill();
        // Recurses once at most: fill either throws or leaves bytes buffered. It may also take in
        // the start of the next entry, which next then uses.
        return readContent(to, max);
    }
    contentLeft_ -= got;
    return got;
}

Contents walk(std::string_view package) {
    Contents out;
    Walker walker(package);
    Entry entry;
    while (walker.next(entry)) out.entries.push_back(entry);
    // next returns false both at the end and at a fault; only the error tells them apart.
    out.error = walker.error();
    return out;
}

std::string describe(const WalkError& e) {
    const std::string entry = "第" + std::to_string(e.entry) + "字节起的条目";
    const std::string at = "第" + std::to_string(e.at) + "字节";
    const std::string left = "只剩" + std::to_string(e.available) + "字节";
    switch (e.fault) {
        case Fault::None:
            return {};
        case Fault::NameUnterminated:
            return entry + ": 名称直到包末尾都没有结束的0字节";
        case Fault::LengthCutOff:
            return entry + ": " + at + "处的长度字段需要4字节, " + left;
        case Fault::NegativeLength:
            return entry + ": " + at + "处的长度字段为负数 (" + std::to_string(e.length) + ")";
        case Fault::ContentPastEnd:
            return entry + ": " + at + "起的内容长" + std::to_string(e.length) + "字节, 超出包末尾 (" + left +
                   ")";
    }
    return {};
}

}  // namespace package
