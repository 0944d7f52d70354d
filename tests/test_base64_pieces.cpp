// Base64 content decoded a piece at a time gives what GMime's own step gives, byte for byte and
// state for state, for the lines encoders write and for everything else a sender may put there.
#include "common/message/import/base64_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using message_import::DecodeBase64Piece;

// `encoded` cut into pieces of `piece` bytes, the first of `first` when given, decoded by both;
// false, with the first difference reported, when the bytes or the state after a piece differ.
bool SameAsGMime(const std::string& encoded, std::size_t piece, std::size_t first = 0) {
    GMimeEncoding ours, theirs;
    g_mime_encoding_init_decode(&ours, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_encoding_init_decode(&theirs, GMIME_CONTENT_ENCODING_BASE64);
    std::vector<char> a, b;
    for (std::size_t at = 0, n; at < encoded.size(); at += n) {
        n = std::min(at == 0 && first > 0 ? first : piece, encoded.size() - at);
        std::vector<char> out(g_mime_encoding_outlen(&ours, n) + message_import::kBase64Slack);
        a.insert(a.end(), out.begin(),
                 out.begin() + std::ptrdiff_t(DecodeBase64Piece(ours, encoded.data() + at, n, out.data())));
        out.assign(g_mime_encoding_outlen(&theirs, n), 0);
        b.insert(
            b.end(), out.begin(),
            out.begin() + std::ptrdiff_t(g_mime_encoding_step(&theirs, encoded.data() + at, n, out.data())));
        if (a != b || ours.state != theirs.state || ours.save != theirs.save) {
            ADD_FAILURE() << "after the piece at " << at << " of " << piece << " bytes: " << a.size()
                          << " bytes vs " << b.size() << ", state " << ours.state << " vs " << theirs.state;
            return false;
        }
    }
    return true;
}

std::string Encoded(std::size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::string raw(bytes, '\0');
    for (char& c : raw) c = char(random());
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(raw.data()), raw.size());
    std::string out(text);
    g_free(text);
    return out;
}

// `text` in lines of `width` characters, each ended by `end`.
std::string Lines(const std::string& text, std::size_t width, const std::string& end = "\r\n") {
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += width) out += text.substr(at, width) + end;
    return out;
}

TEST(Base64Pieces, ShapesOfContentCutAnywhere) {
    const std::string body = Encoded(3000, 1), padded1 = Encoded(3001, 2), padded2 = Encoded(3002, 3);
    std::string longLine76 = Lines(body, 76);
    longLine76.insert(1000, "QUJD");  // a line of 80, still whole groups
    std::string stray = Lines(body, 76);
    stray[500] = '-';
    std::string early = Lines(padded1, 76);
    early.insert(300, "QQ==");  // padding inside the content, as concatenated parts have it
    const struct {
        const char* name;
        std::string encoded;
    } cases[] = {
        {"lines of 76 with CRLF, padded once", Lines(padded1, 76)},
        {"lines of 76 with LF, padded twice", Lines(padded2, 76, "\n")},
        {"lines of 64, unpadded", Lines(body, 64)},
        {"lines of 32 and of 36", Lines(body, 32) + Lines(padded1, 36)},
        {"short lines", Lines(padded2, 28)},
        {"lines of no whole groups", Lines(padded1, 77)},
        {"one line longer than the rest", longLine76},
        {"a character outside the alphabet", stray},
        {"blanks and CR alone", Lines(body, 76, " \r\r\n")},
        {"padding inside the content", early},
        {"padding alone after the last line", Lines(body, 76) + "=\r\n=\r\n"},
        {"no line end at all", padded2},
        {"bytes of every value",
         [] {
             std::string all;
             for (int c = 0; c < 256; ++c) all += char(c);
             return Lines(Encoded(600, 4), 76) + all + Lines(Encoded(600, 5), 76);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece :
             {std::size_t(1), std::size_t(3), std::size_t(77), std::size_t(78), std::size_t(79),
              std::size_t(1000), std::size_t(4096), c.encoded.size()})
            if (!SameAsGMime(c.encoded, piece)) break;
    }
    // Two pieces, cut at every place: inside the padding too, after lines decoded in blocks.
    for (const std::string& encoded :
         {Lines(Encoded(170, 6), 76), Lines(Encoded(171, 7), 76, "\n") + "QQ=\n=\n"}) {
        for (std::size_t cut = 1; cut < encoded.size(); ++cut)
            if (!SameAsGMime(encoded, encoded.size(), cut)) break;
    }
}

// Content made of lines, padding, blanks and stray characters at random, cut at random: the
// rules for where a piece may be split hold wherever a "=" falls.
TEST(Base64Pieces, RandomContent) {
    std::mt19937 random(7);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int round = 0; round < 400; ++round) {
        std::string encoded;
        while (encoded.size() < 2000) {
            switch (random() % 10) {
                case 0:
                    encoded += '=';
                    break;
                case 1:
                    encoded += "==";
                    break;
                case 2:
                    encoded += "\r\n";
                    break;
                case 3:
                    encoded += '\n';
                    break;
                case 4:
                    encoded += " -"[random() % 2];
                    break;
                default: {
                    const std::size_t width = 4 * (1 + random() % 24);
                    for (std::size_t i = 0; i < width; ++i) encoded += alphabet[random() % 64];
                    encoded += "\r\n";
                }
            }
        }
        SCOPED_TRACE(round);
        if (!SameAsGMime(encoded, 1 + random() % 300)) break;
    }
}

}  // namespace
