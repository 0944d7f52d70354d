#pragma once
// How one entry lies on disk: name bytes, a 0 byte, a 32-bit little-endian length, the content.
// Only the writer and the walker include this; callers see entries, never offsets of fields.

#include <cstddef>
#include <cstdint>

namespace package::layout {

// Ends the name; names therefore never hold a 0 byte.
constexpr char kTerminator = '\0';
// Size of the length field that follows the terminator.
constexpr std::size_t kLengthSize = 4;
// Bytes an entry adds to its name and content.
constexpr std::size_t kOverhead = 1 + kLengthSize;

// Stores `value` little-endian whatever the host's byte order.
inline void putLength(char* out, std::uint32_t value) {
    out[0] = static_cast<char>(value & 0xFF);
    out[1] = static_cast<char>((value >> 8) & 0xFF);
    out[2] = static_cast<char>((value >> 16) & 0xFF);
    out[3] = static_cast<char>((value >> 24) & 0xFF);
}

// Reads a little-endian length field; the caller decides how to take the sign bit.
inline std::uint32_t getLength(const char* in) {
    auto b = [in](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

}  // namespace package::layout
