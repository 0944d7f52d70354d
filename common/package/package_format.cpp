#include "common/package/package_format.h"

#include "common/package/entry_layout.h"

#include <cstring>
#include <stdexcept>

namespace package {

namespace {

// Refuses what no reader could take back: the name is 0-terminated, the length signed 32-bit.
void checkEntry(std::string_view name, std::size_t size) {
    if (name.empty()) throw std::invalid_argument("条目名为空");
    if (name.find(layout::kTerminator) != std::string_view::npos)
        throw std::invalid_argument("条目名含有0字节");
    if (size > kMaxContent)
        throw std::length_error("文件有" + std::to_string(size) + "字节, 包中的一个文件最多" +
                                std::to_string(kMaxContent) + "字节");
}

}  // namespace

std::size_t entrySize(std::size_t nameSize, std::size_t contentSize) {
    return nameSize + layout::kOverhead + contentSize;
}

char* Writer::addUninitialized(std::string_view name, std::size_t size) {
    checkEntry(name, size);
    const std::size_t start = buf_.size();
    buf_.resize(start + entrySize(name.size(), size));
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
    error_ = {fault, pos_, at, length, data_.size() - at};
    return false;
}

bool Walker::next(Entry& entry) {
    if (error_ || pos_ >= data_.size()) return false;

    const std::size_t end = data_.find(layout::kTerminator, pos_);
    if (end == std::string_view::npos) return fail(Fault::NameUnterminated, pos_);

    const std::size_t lengthAt = end + 1;
    if (data_.size() - lengthAt < layout::kLengthSize) return fail(Fault::LengthCutOff, lengthAt);

    const std::uint32_t raw = layout::getLength(data_.data() + lengthAt);
    const std::size_t contentAt = lengthAt + layout::kLengthSize;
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

Contents walk(std::string_view package) {
    Contents out;
    Walker walker(package);
    Entry entry;
    while (walker.next(entry)) out.entries.push_back(entry);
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
