#include "common/codepage/codepage.h"

#include <QStringDecoder>
#include <QtEndian>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace codepage {

namespace {

const char* const kAnsi = "CP936";

const char* const kTextItems = "GB18030";

// UTF-16LE of the euro sign, which code page 936 has as the single byte 0x80 and GB18030 lacks.
const QByteArray kEuro("\xAC\x20", 2);

// One iconv descriptor per pair of encodings and thread, opened on first use and kept: opening
// one loads the encoding's module and closing it unloads it again, which costs more than
// converting a whole document.
iconv_t descriptor(const char* to, const char* from) {
    struct Open {
        std::string to, from;
        iconv_t cd;
    };
    struct Cache {
        std::vector<Open> open;
        ~Cache() {
            for (const Open& o : open) iconv_close(o.cd);
        }
    };
    thread_local Cache cache;
    for (const Open& o : cache.open)
        if (o.to == to && o.from == from) {
            iconv(o.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
            return o.cd;
        }
    iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) cache.open.push_back({to, from, cd});
    return cd;
}

// One iconv conversion of a whole buffer. On an input sequence the target cannot take, either
// stops (returns false, `failedAt` = input offset) or writes `replacement` and skips one unit of
// `unit` bytes; with `euro80`, a refused byte 0x80 becomes the euro sign instead.
// With `kept`, a sequence cut off at the end is left unconverted and its length put there, for a
// caller that gives the rest with the next piece.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out,
             const QByteArray* replacement, int unit, qsizetype* failedAt = nullptr, bool euro80 = false,
             qsizetype* kept = nullptr) {
    iconv_t cd = descriptor(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    char buf[4096];  // on the stack: most conversions are of a name, and run at every entry of a package
    char* inPtr = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    bool ok = true;
    while (true) {
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        size_t r = inLeft ? iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft)
                          : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buf, static_cast<qsizetype>(sizeof buf - outLeft));
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        if (errno == E2BIG) continue;
        if (errno == EINVAL && kept) {
            *kept = qsizetype(inLeft);
            break;
        }
        // EILSEQ or EINVAL (a sequence cut off at the end).
        if (!replacement) {
            if (failedAt) *failedAt = inPtr - in.constData();
            ok = false;
            break;
        }
        out.append(euro80 && static_cast<unsigned char>(*inPtr) == 0x80 ? kEuro : *replacement);
        size_t skip = std::min<size_t>(static_cast<size_t>(unit), inLeft);
        inPtr += skip;
        inLeft -= skip;
        if (inLeft == 0) {
            // Flush the shift state; nothing is left to read.
            outPtr = buf;
            outLeft = sizeof buf;
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            out.append(buf, static_cast<qsizetype>(sizeof buf - outLeft));
            break;
        }
    }
    return ok;
}

// Where the bytes of a piece stop being whole UTF-8 sequences: at a lead byte among the last four
// whose sequence runs past the end.
qsizetype utf8Cut(const QByteArray& bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype i = n - 1; i >= 0 && i >= n - 4; --i) {
        const auto c = quint8(bytes[i]);
        if ((c & 0xC0) == 0x80) continue;
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return i + length > n ? i : n;
    }
    return n;
}

// UTF-8 read piece by piece as QString::fromUtf8 reads it whole: a sequence cut by a piece's end
// waits in `carry` for the next, and only the very start loses a byte-order mark.
QString decodeUtf8Piece(QByteArray& carry, bool& started, const QByteArray& piece, bool last,
                        bool* error = nullptr) {
    QByteArray bytes = carry + piece;
    const qsizetype cut = last ? bytes.size() : utf8Cut(bytes);
    carry = bytes.mid(cut);
    bytes.truncate(cut);
    if (bytes.isEmpty()) return {};
    QStringDecoder decoder(QStringDecoder::Utf8,
                           started ? QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom
                                   : QStringDecoder::Flag::Stateless);
    started = true;
    QString text = decoder.decode(bytes);
    if (error) *error = decoder.hasError();
    return text;
}

// The text's UTF-16LE units, not copied: valid while `text` lives unchanged.
QByteArray utf16(const QString& text) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// GB18030 to UTF-8 as convert() does it through iconv (a refused byte becomes U+FFFD, or the euro
// sign for 0x80, and the next byte is read anew), without a call into iconv for the common
// characters: ASCII is copied and a two-byte character is looked up in a table made once from
// iconv itself; only four-byte sequences still go through iconv, one at a time.
constexpr int kFirstLead = 0x81, kTrails = 0x100 - 0x40;

bool isLead(quint8 c) { return c >= kFirstLead && c <= 0xFE; }

// The UTF-8 of every lead and trail byte pair from 0x40 on, its length in the top byte; 0 where
// iconv refuses the pair (0x7F and 0xFF as trail bytes included).
const std::vector<quint32>& twoByteTable() {
    static const std::vector<quint32> table = [] {
        std::vector<quint32> t(std::size_t(0xFE - kFirstLead + 1) * kTrails, 0);
        iconv_t cd = descriptor("UTF-8", kTextItems);
        if (cd == reinterpret_cast<iconv_t>(-1)) return t;
        for (int lead = kFirstLead; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                char in[2] = {char(lead), char(trail)}, out[8];
                char* inPtr = in;
                char* outPtr = out;
                size_t inLeft = 2, outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
                const auto n = quint32(outPtr - out);
                if (n == 0 || n > 3) continue;
                quint32 packed = n << 24;
                for (quint32 i = 0; i < n; ++i) packed |= quint32(quint8(out[i])) << (8 * i);
                t[std::size_t(lead - kFirstLead) * kTrails + std::size_t(trail - 0x40)] = packed;
            }
        return t;
    }();
    return table;
}

// Converts `in` to UTF-8 at `out` (room for three bytes a byte in, and one more), returns the end
// written; a sequence cut by the end of `in` is left unconverted when `keepCut`, its length in
// `kept`.
char* gb18030ToUtf8(const char* in, qsizetype n, char* out, bool keepCut, qsizetype& kept) {
    const quint32* table = twoByteTable().data();
    static const char replacement[] = "\xEF\xBF\xBD", euro[] = "\xE2\x82\xAC";
    kept = 0;
    const auto* p = reinterpret_cast<const quint8*>(in);
    for (qsizetype i = 0; i < n;) {
        // Two-byte characters while they last: all four bytes of each at once, the length byte
        // after them written over by the next.
        quint32 utf8 = 0;
        while (i + 1 < n && isLead(p[i]) && p[i + 1] >= 0x40 &&
               (utf8 = table[std::size_t(p[i] - kFirstLead) * kTrails + (p[i + 1] - 0x40)])) {
            const quint32 little = qToLittleEndian(utf8);
            std::memcpy(out, &little, 4);
            out += utf8 >> 24;
            i += 2;
        }
        if (i >= n) break;
        const quint8 c = p[i];
        if (c < 0x80) {
            // ASCII eight bytes at a time while it lasts.
            quint64 eight;
            while (i + 8 <= n && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080u) == 0)) {
                std::memcpy(out, &eight, 8);
                out += 8;
                i += 8;
            }
            while (i < n && p[i] < 0x80) *out++ = char(p[i++]);
            continue;
        }
        if (isLead(c)) {
            const bool fourBytes = i + 1 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39;
            if (i + (fourBytes ? 4 : 2) > n && keepCut) {
                kept = n - i;  // a character the next piece completes, or refuses then
                break;
            }
            // Four-byte codes, and the two-byte ones the table leaves out (characters beyond the
            // BMP, such as 0xFE 0x51), through iconv.
            const qsizetype length = fourBytes ? 4 : 2;
            if (i + length <= n) {
                iconv_t cd = descriptor("UTF-8", kTextItems);
                char* inPtr = const_cast<char*>(in + i);
                char* outPtr = out;
                size_t inLeft = size_t(length), outLeft = 8;
                if (cd != reinterpret_cast<iconv_t>(-1) &&
                    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
                    out = outPtr;
                    i += length;
                    continue;
                }
            }
        }
        const char* r = c == 0x80 ? euro : replacement;
        out = std::copy(r, r + 3, out);
        ++i;
    }
    return out;
}

}  // namespace

Unrepresentable::Unrepresentable(const QString& t, const QString& character)
    : std::runtime_error(QStringLiteral("“%1”中的字符“%2”无法用GBK编码表示").arg(t, character).toStdString()),
      text(t) {}

QByteArray toAnsi(const QString& text) {
    // GBK keeps ASCII byte for byte, so only the runs of other characters go through iconv.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    QByteArray out;
    out.reserve(n);
    QByteArray converted;
    static const QByteArray question("?");
    for (qsizetype i = 0; i < n;) {
        qsizetype end = i;
        while (end < n && units[end] < 0x80) ++end;
        const qsizetype at = out.size();
        out.resize(at + (end - i));
        char* ascii = out.data() + at;
        for (; i < end; ++i) *ascii++ = char(units[i]);

        while (end < n && units[end] >= 0x80) ++end;
        if (end == i) continue;
        // Surrogate pairs are two units; a lone unpaired one is replaced on its own. No character
        // outside the BMP exists in GBK.
        std::u16string run;
        run.reserve(size_t(end - i));
        for (; i < end; ++i) {
            const QChar c(units[i]);
            if (c.isHighSurrogate() && i + 1 < end && QChar(units[i + 1]).isLowSurrogate()) {
                run += u'?';
                ++i;
            } else {
                run += c.isSurrogate() ? u'?' : units[i];
            }
        }
        convert(kAnsi, "UTF-16LE",
                QByteArray::fromRawData(reinterpret_cast<const char*>(run.data()), qsizetype(run.size() * 2)),
                converted, &question, 2);
        out += converted;
    }
    return out;
}

QByteArray toAnsiStrict(const QString& text) {
    QByteArray out;
    qsizetype failedAt = 0;
    if (!convert(kAnsi, "UTF-16LE", utf16(text), out, nullptr, 2, &failedAt)) {
        const qsizetype index = failedAt / 2;
        // A character outside the BMP is a surrogate pair: name it whole.
        const qsizetype length = index + 1 < text.size() && text[index].isHighSurrogate() ? 2 : 1;
        throw Unrepresentable(text, text.mid(index, length));
    }
    return out;
}

bool isRepresentable(const QString& text) {
    QByteArray out;
    return toAnsiExact(text, out);
}

bool toAnsiExact(const QString& text, QByteArray& out) {
    return convert(kAnsi, "UTF-16LE", utf16(text), out, nullptr, 2);
}

bool isAscii(const QByteArray& bytes) {
    // Eight bytes at a time, up to the first one beyond ASCII: names run to tens of thousands of bytes.
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (quint64 eight; i + 8 <= n; i += 8)
        if ((std::memcpy(&eight, p + i, 8), eight) & 0x8080808080808080u) return false;
    for (; i < n; ++i)
        if (quint8(p[i]) & 0x80) return false;
    return true;
}

QString fromAnsi(const QByteArray& bytes) {
    // GBK keeps ASCII byte for byte: most names need no converter loaded.
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    QByteArray out;
    static const QByteArray fffd("\xFD\xFF", 2);
    convert("UTF-16LE", kAnsi, bytes, out, &fffd, 1);
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
}

bool decodeAs(const QByteArray& bytes, const char* encoding, QString& outText) {
    QByteArray out;
    static const QByteArray fffd("\xFD\xFF", 2);
    if (descriptor("UTF-16LE", encoding) == reinterpret_cast<iconv_t>(-1)) return false;
    convert("UTF-16LE", encoding, bytes, out, &fffd, 1);
    outText = QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
    return true;
}

bool decodePrefix(const QByteArray& bytes, const char* encoding, QString& outText, qsizetype& refusedAt) {
    if (descriptor("UTF-16LE", encoding) == reinterpret_cast<iconv_t>(-1)) return false;
    QByteArray out;
    refusedAt = bytes.size();
    convert("UTF-16LE", encoding, bytes, out, nullptr, 1, &refusedAt);
    outText = QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
    return true;
}

bool isUtf8(const QByteArray& bytes) {
    Utf8Check check;
    check.add(bytes, true);
    return check.result();
}

void Utf8Check::add(const QByteArray& piece, bool last) {
    if (invalid_) return;
    bool error = false;
    const QString text = decodeUtf8Piece(carry_, started_, piece, last, &error);
    invalid_ = error;
    // GBK pairs often pass for two-byte UTF-8 (Latin, Greek, Cyrillic letters: "图" is "ͼ"), hardly
    // ever for the three-byte sequences every Chinese character takes.
    for (QChar c : text) {
        beyondTwoBytes_ = beyondTwoBytes_ || c.unicode() > 0x7FF;
        twoByteOnly_ = twoByteOnly_ || c.unicode() > 0x7F;
    }
}

bool Utf8Check::result() {
    add({}, true);  // a sequence the file cuts off is no UTF-8
    return !invalid_ && (beyondTwoBytes_ || !twoByteOnly_);
}

TextEncoding textEncoding(const QByteArray& start, bool utf8) {
    if (start.startsWith("\xFF\xFE")) return TextEncoding::Utf16Le;
    if (start.startsWith("\xFE\xFF")) return TextEncoding::Utf16Be;
    if (start.startsWith("\xEF\xBB\xBF")) return TextEncoding::Utf8WithMark;
    return utf8 ? TextEncoding::Utf8 : TextEncoding::Gb18030;
}

int markLength(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be:
            return 2;
        case TextEncoding::Utf8WithMark:
            return 3;
        default:
            return 0;
    }
}

QByteArray TextToUtf8::convert(const QByteArray& piece, bool last) {
    if (encoding_ == TextEncoding::Utf8) return piece;  // valid UTF-8 comes back as it is
    if (skip_ < 0) skip_ = markLength(encoding_);
    const qsizetype dropped = std::min<qsizetype>(skip_, piece.size());
    skip_ -= int(dropped);
    const QByteArray rest = piece.mid(dropped);
    if (encoding_ == TextEncoding::Utf8WithMark)
        return decodeUtf8Piece(carry_, started_, rest, last).toUtf8();
    const QByteArray in = carry_.isEmpty() ? rest : carry_ + rest;
    qsizetype kept = 0;
    if (encoding_ == TextEncoding::Gb18030) {
        out_.resize(in.size() * 3 + 1);
        out_.truncate(gb18030ToUtf8(in.constData(), in.size(), out_.data(), !last, kept) - out_.constData());
        carry_ = in.right(kept);
        return out_;
    }
    QByteArray utf16le;
    static const QByteArray fffd("\xFD\xFF", 2);
    codepage::convert("UTF-16LE", encoding_ == TextEncoding::Utf16Le ? "UTF-16LE" : "UTF-16BE", in, utf16le,
                      &fffd, 1, nullptr, false, last ? nullptr : &kept);
    carry_ = in.right(kept);
    return QString(reinterpret_cast<const QChar*>(utf16le.constData()), utf16le.size() / 2).toUtf8();
}

QString decodeText(const QByteArray& bytes) {
    QString out;
    if (bytes.startsWith("\xFF\xFE")) {
        decodeAs(bytes.mid(2), "UTF-16LE", out);
    } else if (bytes.startsWith("\xFE\xFF")) {
        decodeAs(bytes.mid(2), "UTF-16BE", out);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        out = QString::fromUtf8(bytes.mid(3));
    } else if (isUtf8(bytes)) {
        out = QString::fromUtf8(bytes);
    } else {
        QByteArray utf16le;
        static const QByteArray fffd("\xFD\xFF", 2);
        convert("UTF-16LE", kTextItems, bytes, utf16le, &fffd, 1, nullptr, true);
        out = QString(reinterpret_cast<const QChar*>(utf16le.constData()), utf16le.size() / 2);
    }
    return out;
}

QByteArray encodeText(const QString& text) {
    // The private-use characters GB18030-2005 had for what GB18030-2022 gives standard code points:
    // iconv (on 2022's table) refuses them, their 2005 bytes read back as the standard character.
    static const struct {
        char16_t unit;
        char bytes[3];
    } k2005[] = {{0xE78D, "\xA6\xD9"}, {0xE78E, "\xA6\xDA"}, {0xE78F, "\xA6\xDB"}, {0xE790, "\xA6\xDC"},
                 {0xE791, "\xA6\xDD"}, {0xE792, "\xA6\xDE"}, {0xE793, "\xA6\xDF"}, {0xE794, "\xA6\xEC"},
                 {0xE795, "\xA6\xED"}, {0xE796, "\xA6\xF3"}, {0xE816, "\xFE\x51"}, {0xE817, "\xFE\x52"},
                 {0xE818, "\xFE\x53"}, {0xE81E, "\xFE\x59"}, {0xE826, "\xFE\x61"}, {0xE82B, "\xFE\x66"},
                 {0xE82C, "\xFE\x67"}, {0xE831, "\xFE\x6C"}, {0xE832, "\xFE\x6D"}, {0xE83B, "\xFE\x76"},
                 {0xE843, "\xFE\x7E"}, {0xE854, "\xFE\x90"}, {0xE855, "\xFE\x91"}, {0xE864, "\xFE\xA0"}};
    const QByteArray units = utf16(text);
    QByteArray out, piece;
    for (qsizetype at = 0; at < units.size();) {
        qsizetype failedAt = units.size() - at;
        const QByteArray rest = QByteArray::fromRawData(units.constData() + at, units.size() - at);
        const bool whole = convert(kTextItems, "UTF-16LE", rest, piece, nullptr, 2, &failedAt);
        out += piece;
        if (whole) break;
        at += failedAt & ~qsizetype(1);
        const char16_t unit = char16_t(quint8(units[at]) | quint8(units[at + 1]) << 8);
        const auto* known =
            std::find_if(std::begin(k2005), std::end(k2005), [&](const auto& k) { return k.unit == unit; });
        out += known != std::end(k2005) ? QByteArray(known->bytes, 2) : QByteArray("?");
        at += 2;
    }
    return out;
}

}  // namespace codepage
