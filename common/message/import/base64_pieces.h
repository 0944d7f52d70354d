#pragma once
// Base64 content decoded as GMime decodes it, faster on the lines encoders write.

#include <gmime/gmime.h>

#include <cstddef>

namespace message_import {

// Room DecodeBase64Piece may write past the bytes it gives.
constexpr std::size_t kBase64Slack = 32;

// Decodes `count` bytes of base64 content, the next piece of it, into `out`, with the bytes and
// the state `g_mime_encoding_step` gives for the same piece, whatever the input: padding, a
// character outside the alphabet and a piece cut anywhere come out as GMime has them. Lines of
// whole groups of four alphabet characters, what encoders write, are decoded 32 characters at a
// time where the processor can (AVX2). `out` holds g_mime_encoding_outlen(state, count) +
// kBase64Slack bytes.
std::size_t DecodeBase64Piece(GMimeEncoding& state, const char* in, std::size_t count, char* out);

}  // namespace message_import
