#pragma once
// Packages (.tms): a plain run of named files with no header, index or trailer. A Writer builds
// one in memory; a Walker goes through one held in memory and says exactly where it is broken.
// Names are bytes in code page 936; converting them is the caller's business.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace package {

// Largest content one entry can carry: readers take the length field as signed 32-bit.
constexpr std::size_t kMaxContent = 2147483647;

// Bytes one entry occupies: its name, the terminator, the length field and its content.
std::size_t entrySize(std::size_t nameSize, std::size_t contentSize);

// Refuses what no reader could take back: throws std::invalid_argument for an empty name or a
// name holding a 0 byte, std::length_error for content over kMaxContent.
void checkEntry(std::string_view name, std::size_t size);

// Leaves grown room uninitialised: the writer fills it at once, so zeroing it first is waste.
template <typename T>
struct UninitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <typename U>
    UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};

// The bytes of a package under construction.
using Buffer = std::vector<char, UninitAllocator<char>>;

// Builds a package in memory; entries land in the order they are added.
class Writer {
public:
    // Appends an entry. Throws std::invalid_argument for an empty name or a name holding a 0 byte
    // and std::length_error for content over kMaxContent; nothing is appended when it throws.
    void add(std::string_view name, std::string_view content);
    // Appends an entry whose `size` content bytes the caller fills through the returned pointer
    // (e.g. straight from a file); valid until the next call that adds. Throws as add does.
    char* addUninitialized(std::string_view name, std::size_t size);
    // Makes room for `bytes` in all, sparing reallocations when the total is known.
    void reserve(std::size_t bytes) { buf_.reserve(bytes); }
    // The package so far.
    std::string_view bytes() const { return {buf_.data(), buf_.size()}; }
    // Size of the package so far.
    std::size_t size() const { return buf_.size(); }
    // Hands the buffer over and leaves the writer empty.
    Buffer take() { return std::exchange(buf_, Buffer()); }

private:
    Buffer buf_;
};

// Why bytes are not a well-formed package.
enum class Fault {
    None,              // every entry was complete and the last one ended at the last byte
    NameUnterminated,  // no 0 byte between the entry's start and the end of the package
    LengthCutOff,      // fewer than 4 bytes left for the length field after the terminator
    NegativeLength,    // the length field, taken as signed 32-bit, is below 0
    ContentPastEnd,    // the content is longer than what is left of the package
};

// Where and why a walk stopped before the end; offsets count from the package's first byte.
struct WalkError {
    Fault fault = Fault::None;
    std::size_t entry = 0;      // the broken entry's first byte
    std::size_t at = 0;         // the field at fault: the name, the length field or the content
    std::int64_t length = 0;    // the length field's value (NegativeLength, ContentPastEnd)
    std::size_t available = 0;  // bytes the package had left from `at` on
    // True when there is an error.
    explicit operator bool() const { return fault != Fault::None; }
};

// One entry, as views into the walked bytes (valid while they are).
struct Entry {
    std::string_view name;          // without the terminator; may be empty, the reader judges names
    std::string_view content;       // the content bytes, unchanged
    std::size_t offset = 0;         // the entry's first byte
    std::size_t contentOffset = 0;  // the content's first byte
};

// Goes through a package held in memory one entry at a time, copying nothing.
class Walker {
public:
    // Starts at offset 0 of `package`.
    explicit Walker(std::string_view package) : data_(package) {}
    // Fills `entry` with the next entry; false at the end of the package or at a fault.
    bool next(Entry& entry);
    // Why the walk stopped; Fault::None while it has not failed.
    const WalkError& error() const { return error_; }
    // Offset of the next entry; at the end, the package size.
    std::size_t position() const { return pos_; }

private:
    // Records a fault at the current entry and returns false.
    bool fail(Fault fault, std::size_t at, std::int64_t length = 0);

    std::string_view data_;
    std::size_t pos_ = 0;
    WalkError error_;
};

// Where a streaming walk takes its bytes from.
class Source {
public:
    virtual ~Source() = default;
    // Fills `to` with up to `max` bytes, fewer only at the end (0 there); throws on a read error.
    virtual std::size_t read(char* to, std::size_t max) = 0;
    // Passes over the next `count` bytes without reading them, where the source can; false when it
    // cannot, and the walk reads through them.
    virtual bool skip(std::size_t count) {
        (void)count;
        return false;
    }
};

// The source ended before the size it was walked with: the file shrank while it was read.
class SourceEnded : public std::runtime_error {
public:
    SourceEnded() : std::runtime_error("包在读取时变短了") {}
};

// Longest name a streaming walk keeps whole; a longer one is cut there and flagged.
constexpr std::size_t kMaxStreamName = 65536;

// One entry's name and place, its content still to be read.
struct EntryHead {
    std::string name;               // without the terminator; its first kMaxStreamName bytes
    bool nameCut = false;           // the name was longer than kMaxStreamName bytes
    std::size_t length = 0;         // content bytes
    std::size_t offset = 0;         // the entry's first byte
    std::size_t contentOffset = 0;  // the content's first byte
};

// Goes through a package of a known size read from a source, holding one bounded buffer whatever
// the package's or an entry's size. Finds the same entries and faults as Walker does.
class StreamWalker {
public:
    // Reads at most `size` bytes from `source`.
    StreamWalker(Source& source, std::size_t size);
    // Fills `head` with the next entry, first skipping what is left of the previous one's
    // content; false at the end of the package or at a fault. Throws SourceEnded, or what the
    // source throws.
    bool next(EntryHead& head);
    // Reads up to `max` bytes of the current entry's content; 0 once it is all read. Throws as
    // next does.
    std::size_t readContent(char* to, std::size_t max);
    // Why the walk stopped; Fault::None while it has not failed.
    const WalkError& error() const { return error_; }
    // Offset of the next entry; at the end, the package size.
    std::size_t position() const { return pos_; }

private:
    bool fail(Fault fault, std::size_t at, std::int64_t length = 0);
    // Refills the buffer; false once the package's size has been read.
    bool fill();
    // The offset of the buffer's next unread byte.
    std::size_t offset() const { return taken_ - (end_ - at_); }

    Source& source_;
    std::size_t size_;
    // Left uninitialised: a walk that reads only heads touches a few of its pages.
    std::unique_ptr<char[]> buf_;
    std::size_t capacity_;
    std::size_t at_ = 0, end_ = 0;  // unread bytes of the buffer
    std::size_t taken_ = 0;         // bytes read from the source so far
    std::size_t pos_ = 0;
    std::size_t contentLeft_ = 0;
    // What the next fill reads: at the start and after content passed over in the source, only
    // enough for a head, so that listing large entries does not copy 64 KiB of each.
    std::size_t nextFill_ = 0;
    WalkError error_;
};

// Every entry of a package and, when it is not well formed, the error that stopped the walk.
struct Contents {
    std::vector<Entry> entries;  // the complete entries before any fault
    WalkError error;
};

// Walks the whole package.
Contents walk(std::string_view package);

// The error in words, with its byte offsets (UTF-8); empty for Fault::None.
std::string describe(const WalkError& error);

}  // namespace package
