#include "common/codepage/received_text.h"

#include "common/codepage/codepage.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace codepage {

namespace {

struct CarrierEmoji {
    quint16 code;
    const char16_t* text;
};
#include "common/codepage/carrier_emoji_table.inc"

struct Carrier {
    const CarrierEmoji* begin;
    const CarrierEmoji* end;
};
// In this order a tie goes to the carrier first named.
const Carrier kCarriers[] = {{std::begin(kDocomoEmoji), std::end(kDocomoEmoji)},
                             {std::begin(kKddiEmoji), std::end(kKddiEmoji)},
                             {std::begin(kSoftbankEmoji), std::end(kSoftbankEmoji)}};

const char16_t* emojiOf(const Carrier& c, quint16 code) {
    const CarrierEmoji* it =
        std::lower_bound(c.begin, c.end, code, [](const CarrierEmoji& e, quint16 k) { return e.code < k; });
    return it != c.end && it->code == code ? it->text : nullptr;
}

const QChar kReplacement(0xFFFD);

quint8 at(const QByteArray& b, qsizetype i) { return quint8(b[i]); }

// `bytes` in a double-byte set through iconv; a pair it refuses is one U+FFFD (its trail byte, often
// an ASCII letter, is not read on its own), another byte it refuses is one U+FFFD.
QString fromPairs(const QByteArray& bytes, const char* encoding) {
    QString out, piece;
    for (qsizetype from = 0; from < bytes.size();) {
        qsizetype refused = 0;
        decodePrefix(QByteArray::fromRawData(bytes.constData() + from, bytes.size() - from), encoding, piece,
                     refused);
        out += piece;
        from += refused;
        if (from >= bytes.size()) break;
        out += kReplacement;
        const bool pair = at(bytes, from) >= 0x81 && from + 1 < bytes.size() && at(bytes, from + 1) >= 0x40 &&
                          at(bytes, from + 1) != 0x7F && at(bytes, from + 1) != 0xFF;
        from += pair ? 2 : 1;
    }
    return out;
}

bool sjisLead(quint8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool sjisTrail(quint8 c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

QString fromCp932(const QByteArray& bytes) { return fromPairs(bytes, "CP932"); }

QString fromUtf8OrWindows1252(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF"))
        return decodeText(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

QString utf16(const QByteArray& bytes, bool littleEndian) {
    QString out;
    decodeAs(bytes, littleEndian ? "UTF-16LE" : "UTF-16BE", out);
    return out;
}

// Without a mark: little-endian when ASCII's zero bytes stand at odd offsets and never at even ones.
bool looksLittleEndian(const QByteArray& bytes) {
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        even += bytes[i] == '\0';
        odd += bytes[i + 1] == '\0';
    }
    return odd > 0 && even == 0;
}

bool named(const QString& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

}  // namespace

QString fromWindows1252(const QByteArray& bytes) {
    static const char16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (char c : bytes) {
        const quint8 u = quint8(c);
        *o++ = QChar(u >= 0x80 && u < 0xA0 ? k80[u - 0x80] : char16_t(u));
    }
    return out;
}

QString fromShiftJis(const QByteArray& bytes) {
    // The carriers' emoji lie in the user-defined area (leads F0-F9) and, for SoftBank, among
    // CP932's IBM kanji (FB): which carrier wrote the text is told by whose table holds most pairs.
    std::vector<std::pair<qsizetype, quint16>> emojiArea;
    for (qsizetype i = 0; i < bytes.size();) {
        const quint8 c = at(bytes, i);
        if (sjisLead(c) && i + 1 < bytes.size() && sjisTrail(at(bytes, i + 1))) {
            if (c >= 0xF0) emojiArea.emplace_back(i, quint16(c << 8 | at(bytes, i + 1)));
            i += 2;
        } else {
            ++i;
        }
    }
    if (emojiArea.empty()) return fromCp932(bytes);
    const Carrier* carrier = nullptr;
    int best = 0;
    for (const Carrier& c : kCarriers) {
        const int held = int(std::count_if(emojiArea.begin(), emojiArea.end(),
                                           [&](const auto& e) { return emojiOf(c, e.second) != nullptr; }));
        if (held > best) best = held, carrier = &c;
    }
    QString out;
    qsizetype from = 0;
    for (const auto& [offset, code] : emojiArea) {
        const char16_t* emoji = carrier ? emojiOf(*carrier, code) : nullptr;
        if (!emoji && code >= 0xFA00) continue;  // an IBM kanji of CP932
        out += fromCp932(bytes.mid(from, offset - from));
        out += emoji ? QString::fromUtf16(emoji) : QString(kReplacement);
        from = offset + 2;
    }
    return out + fromCp932(bytes.mid(from));
}

QString fromIso2022Jp(const QByteArray& bytes) {
    enum class Set { Ascii, Kana, Jis0208, Jis0212 } set = Set::Ascii;
    bool shiftedOut = false;  // SO: kana until SI
    QString out;
    QByteArray sjis, jis0212;  // what is read so far in the current set, as Shift_JIS or EUC-JP
    const auto flush = [&] {
        if (!sjis.isEmpty()) out += fromShiftJis(sjis);
        if (!jis0212.isEmpty()) out += fromPairs(jis0212, "EUC-JP");
        sjis.clear();
        jis0212.clear();
    };
    static const struct {
        const char* escape;
        Set set;
    } kEscapes[] = {{"\x1B(B", Set::Ascii},         {"\x1B(J", Set::Ascii},    {"\x1B(H", Set::Ascii},
                    {"\x1B(I", Set::Kana},          {"\x1B$@", Set::Jis0208},  {"\x1B$B", Set::Jis0208},
                    {"\x1B$(B", Set::Jis0208},      {"\x1B$(Q", Set::Jis0208}, {"\x1B$(O", Set::Jis0208},
                    {"\x1B&@\x1B$B", Set::Jis0208}, {"\x1B$(D", Set::Jis0212}};
    for (qsizetype i = 0; i < bytes.size();) {
        const quint8 c = at(bytes, i);
        if (c == 0x1B) {
            const auto* e = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                         [&](const auto& k) { return bytes.mid(i).startsWith(k.escape); });
            if (e == std::end(kEscapes)) {
                // A set of ISO-2022-JP-2 (Chinese, Korean, Latin): the converter knows them all.
                QString text;
                if (decodeAs(bytes, "ISO-2022-JP-2", text)) return text;
                return fromPairs(bytes, "ISO-2022-JP-3");
            }
            flush();
            set = e->set;
            i += qsizetype(qstrlen(e->escape));
            continue;
        }
        if (c == 0x0E || c == 0x0F) {
            shiftedOut = c == 0x0E;
            ++i;
            continue;
        }
        const bool graphic = c >= 0x21 && c <= 0x7E;
        if ((shiftedOut || set == Set::Kana) && graphic) {
            if (c <= 0x5F) {
                sjis += char(c + 0x80);  // the kana's single Shift_JIS byte
            } else {
                flush();
                out += kReplacement;
            }
            ++i;
        } else if ((set == Set::Jis0208 || set == Set::Jis0212) && graphic) {
            const quint8 d = i + 1 < bytes.size() ? at(bytes, i + 1) : 0;
            if (d < 0x21 || d > 0x7E) {
                flush();
                out += kReplacement;
                ++i;
                continue;
            }
            if (set == Set::Jis0212) {
                jis0212 += '\x8F';
                jis0212 += char(c | 0x80);
                jis0212 += char(d | 0x80);
            } else {
                // JIS row and cell to the Shift_JIS pair.
                quint8 lead = quint8(((c - 0x21) >> 1) + 0x81);
                if (lead > 0x9F) lead += 0x40;
                sjis += char(lead);
                sjis += char(c & 1 ? d + (d <= 0x5F ? 0x1F : 0x20) : d + 0x7E);
            }
            i += 2;
        } else {
            if (set == Set::Jis0212) flush();
            sjis += char(c);  // ASCII, and a line end where an encoder did not switch back first
            ++i;
        }
    }
    flush();
    return out;
}

std::optional<QString> decodeCharset(const QByteArray& bytes, const QString& charset) {
    const QString name = charset.trimmed().toLower();
    if (name.isEmpty() || name == u"*") return fromUtf8OrWindows1252(bytes);
    if (named(name, {"us-ascii", "ascii", "us", "ansi_x3.4-1968", "csascii"})) {
        for (char c : bytes)
            if (quint8(c) >= 0x80) return fromUtf8OrWindows1252(bytes);  // mislabelled: common from gateways
        return QString::fromLatin1(bytes);
    }
    if (name == u"utf-8" || name == u"utf8") {
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        return QString::fromUtf8(body);
    }
    if (name == u"utf-16" || name == u"iso-10646-ucs-2" || name == u"ucs-2") {
        if (bytes.startsWith("\xFF\xFE")) return utf16(bytes.mid(2), true);
        if (bytes.startsWith("\xFE\xFF")) return utf16(bytes.mid(2), false);
        return utf16(bytes, looksLittleEndian(bytes));
    }
    if (name == u"utf-16le" || name == u"utf-16be") {
        const bool little = name.endsWith(u"le");
        const QByteArray mark = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        return utf16(bytes.startsWith(mark) ? bytes.mid(2) : bytes, little);
    }
    // GB2312 and GBK labels often cover GBK characters beyond them; GB18030 reads both the same.
    if (named(name, {"gb2312", "gbk", "cp936", "x-gbk", "euc-cn", "gb18030", "windows-936", "csgb2312"}))
        return decodeText(bytes);
    // Japanese, Korean and Chinese labels by the sets their senders really write: CP932's and
    // CP949's extensions, and HKSCS beside Big5.
    if (named(name, {"shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "csshiftjis", "cp932",
                     "windows-31j", "ms932", "x-ms-cp932", "ibm-943"}))
        return fromShiftJis(bytes);
    if (name.startsWith(u"iso-2022-jp") || name == u"csiso2022jp" || name == u"cp50220" || name == u"cp50221")
        return fromIso2022Jp(bytes);
    if (named(name, {"euc-kr", "cseuckr", "ks_c_5601-1987", "ks_c_5601-1989", "ks_c_5601", "ksc5601",
                     "ksc_5601", "korean", "csksc56011987", "cp949", "uhc", "windows-949", "x-windows-949"}))
        return fromPairs(bytes, "CP949");
    if (named(name,
              {"big5", "big5-hkscs", "cn-big5", "x-x-big5", "csbig5", "x-big5", "cp950", "windows-950"}))
        return fromPairs(bytes, "BIG5-HKSCS");
    if (named(name, {"euc-jp", "x-euc-jp", "cseucpkdfmtjapanese"})) return fromPairs(bytes, "EUC-JP");
    // Latin-1 labels mostly carry Windows-1252 (its quotes and dashes), as browsers read them.
    if (named(name, {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1",
                     "l1", "cp819", "ibm819", "csisolatin1"}))
        return fromWindows1252(bytes);
    // Only plain names reach the converter: a suffix such as "//IGNORE" would change how it works.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9][a-z0-9._:-]{0,39}$"));
    if (!plain.match(name).hasMatch()) return std::nullopt;
    QString text;
    if (!decodeAs(bytes, name.toLatin1().constData(), text)) return std::nullopt;
    return text;
}

}  // namespace codepage
