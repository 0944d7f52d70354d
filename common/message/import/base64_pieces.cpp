#include "common/message/import/base64_pieces.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace message_import {

namespace {

// GMime's step decodes character by character, skipping what is outside the alphabet, each group
// of four written as three bytes; the first "=" ends the content, and the state then takes nothing
// more. Nothing depends on where pieces are cut, so a line free of "=" that starts with no
// characters pending may be decoded another way in between GMime's steps.

std::size_t gmimeStep(GMimeEncoding& state, const char* in, std::size_t count, char* out) {
    return g_mime_encoding_step(&state, in, count, out);
}

#if defined(__x86_64__)

// Decodes 32 alphabet characters into 24 bytes (32 are written); false, having written anything,
// when one of them is outside the alphabet or "=". The classification by the characters' two
// halves is the one Muła and Lemire published for AVX2.
__attribute__((target("avx2"))) bool decodeBlock(const char* in, char* out) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i low = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13,
                                         0x1A, 0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11,
                                         0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i high = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10,
                                          0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08,
                                          0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i shift = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16,
                                           19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i highHalves = _mm256_and_si256(_mm256_srli_epi32(chars, 4), slash);
    const __m256i lowHalves = _mm256_and_si256(chars, slash);
    if (!_mm256_testz_si256(_mm256_shuffle_epi8(low, lowHalves), _mm256_shuffle_epi8(high, highHalves)))
        return false;
    const __m256i shiftIndex = _mm256_add_epi8(_mm256_cmpeq_epi8(chars, slash), highHalves);
    __m256i values = _mm256_add_epi8(chars, _mm256_shuffle_epi8(shift, shiftIndex));
    // Four 6-bit values to 24 bits in each 32-bit lane, then the lanes' three bytes packed.
    values = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    values = _mm256_madd_epi16(values, _mm256_set1_epi32(0x00011000));
    values =
        _mm256_shuffle_epi8(values, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                                     2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    values = _mm256_permutevar8x32_epi32(values, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), values);
    return true;
}

// Decodes `count` alphabet characters, a multiple of 4 and at least 32, a block at a time, the
// last block overlapping the one before where the count is no multiple of 32.
__attribute__((target("avx2"))) bool decodeLine(const char* in, std::size_t count, char* out) {
    std::size_t at = 0;
    for (; at + 32 <= count; at += 32)
        if (!decodeBlock(in + at, out + at / 4 * 3)) return false;
    return at == count || decodeBlock(in + count - 32, out + (count - 32) / 4 * 3);
}

bool blocks() {
    static const bool supported = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return supported;
}

#else

bool decodeLine(const char*, std::size_t, char*) { return false; }
bool blocks() { return false; }

#endif

// Decodes the lines from `in` that are whole groups of alphabet characters of at least one block,
// each ended by "\n" or "\r\n" before `end`; returns where the first other line begins.
const char* decodeLines(const char* in, const char* end, char*& out) {
    std::size_t expected = 0;  // where the last line had its "\n": encoders write lines alike
    while (in != end) {
        const char* stop = expected < std::size_t(end - in) && in[expected] == '\n'
                               ? in + expected
                               : static_cast<const char*>(std::memchr(in, '\n', std::size_t(end - in)));
        if (!stop) break;
        const std::size_t count = std::size_t(stop - in) - (stop != in && stop[-1] == '\r');
        if (count < 32 || count % 4 != 0 || !decodeLine(in, count, out)) break;
        out += count / 4 * 3;
        expected = std::size_t(stop - in);
        in = stop + 1;
    }
    return in;
}

}  // namespace

std::size_t DecodeBase64Piece(GMimeEncoding& state, const char* in, std::size_t count, char* out) {
    if (!blocks()) return gmimeStep(state, in, count, out);
    const char* const end = in + count;
    char* made = out;
    // After the end GMime takes nothing more.
    for (const char* at = in; at != end && state.state != -1;) {
        if (state.state == 0) {
            const char* next = decodeLines(at, end, made);
            if (next != at) {
                at = next;
                continue;
            }
        }
        // A line through GMime: one with characters pending, or with anything but whole groups.
        const char* stop = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
        const char* lineEnd = stop ? stop + 1 : end;
        made += gmimeStep(state, at, std::size_t(lineEnd - at), made);
        at = lineEnd;
    }
    return std::size_t(made - out);
}

}  // namespace message_import
