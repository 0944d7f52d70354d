#include "common/message/style_text.h"

#include "common/codepage/text_fields.h"

#include <QStringList>
#include <QtNumeric>
#include <cmath>
#include <charconv>
#include <iterator>
#include <limits>

namespace mms {

namespace {

QString AsciiLower(QString s) {
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return s;
}


bool IsBlank(QChar c) { return c.unicode() <= 32; }

QStringList RgbItems(const QString& text) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && IsBlank(text[i])) ++i;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && !IsBlank(text[i]) && text[i] != u',') ++i;
        items.append(text.mid(start, i - start));
        while (i < n && IsBlank(text[i])) ++i;
        if (i < n && text[i] == u',') {
            ++i;
            if (i == n) items.append(QString());
            while (i < n && IsBlank(text[i])) ++i;
        }
    }
    return items;
}

constexpr quint32 kSystem = 0xFF000000u;

struct NamedColor {
    const char* name;
    quint32 value;
};


// Colour names as the document writes them after the "cl" prefix.
constexpr NamedColor kColorNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", kSystem | 0},
    {"clBackground", kSystem | 1},
    {"clActiveCaption", kSystem | 2},
    {"clInactiveCaption", kSystem | 3},
    {"clMenu", kSystem | 4},
    {"clWindow", kSystem | 5},
    {"clWindowFrame", kSystem | 6},
    {"clMenuText", kSystem | 7},
    {"clWindowText", kSystem | 8},
    {"clCaptionText", kSystem | 9},
    {"clActiveBorder", kSystem | 10},
    {"clInactiveBorder", kSystem | 11},
    {"clAppWorkSpace", kSystem | 12},
    {"clHighlight", kSystem | 13},
    {"clHighlightText", kSystem | 14},
    {"clBtnFace", kSystem | 15},
    {"clBtnShadow", kSystem | 16},
    {"clGrayText", kSystem | 17},
    {"clBtnText", kSystem | 18},
    {"clInactiveCaptionText", kSystem | 19},
    {"clBtnHighlight", kSystem | 20},
    {"cl3DDkShadow", kSystem | 21},
    {"cl3DLight", kSystem | 22},
    {"clInfoText", kSystem | 23},
    {"clInfoBk", kSystem | 24},
    {"clHotLight", kSystem | 26},
    {"clGradientActiveCaption", kSystem | 27},
    {"clGradientInactiveCaption", kSystem | 28},
    {"clMenuHighlight", kSystem | 29},
    {"clMenuBar", kSystem | 30},
};




// A light desktop's colours for the system colours, by index: the messages were made on one.
constexpr quint32 kSystemColors[] = {
    0xF0F0F0,  // 0 scroll bar
    0xA0A0A0,  // 1 desktop
    0x0078D7,  // 2 active caption
    0x0078D7,  // 3 inactive caption
    0xF0F0F0,  // 4 menu
    0xFFFFFF,  // 5 window (content background)
    0x000000,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text (content text)
    0xFFFFFF,  // 9 caption text
    0xF0F0F0,  // 10 active border
    0xF0F0F0,  // 11 inactive border
    0xB4B4B4,  // 12 application workspace
    0x0078D7,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 gray text
    0x000000,  // 18 button text
    0xFFFFFF,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x000000,  // 21 3D dark shadow
    0xF7F7F7,  // 22 3D light
    0x000000,  // 23 info text
    0xFFFFE1,  // 24 info background
    0x000000,  // 25 has no system colour: black, as Windows gives
    0x0066CC,  // 26 hot-tracked item
    0x0078D7,  // 27 gradient of the active caption
    0x0078D7,  // 28 gradient of the inactive caption
    0x0078D7,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};

// The colour names of CSS, which SMIL documents use.
constexpr struct {
    const char* name;
    quint32 rgb;
} kCssColors[] = {
    {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"white", 0xFFFFFF},
    {"maroon", 0x800000}, {"red", 0xFF0000},   {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
    {"green", 0x008000}, {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},
    {"navy", 0x000080},  {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF},
    {"orange", 0xFFA500}, {"grey", 0x808080},
};

quint32 Opaque(quint32 rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

}  // namespace

bool ParseWholeNumber(const QString& text, qint64 lo, qint64 hi, qint64& value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n) return false;

    // from_chars takes no sign, prefix or blank for an unsigned type, so whatever is left must be
    // digits only; non-ASCII digits are refused before it sees them.
    QByteArray digits;
    digits.reserve(n - i);
    for (; i < n; ++i) {
        if (text[i].unicode() > 127) return false;
        digits.append(char(text[i].unicode()));
    }
    quint64 magnitude = 0;
    const char* end = digits.constData() + digits.size();
    const auto [stop, error] = std::from_chars(digits.constData(), end, magnitude, base);
    if (error != std::errc() || stop != end) return false;

    const quint64 limit = negative ? quint64(-(lo + 1)) + 1 : quint64(hi);
    if (magnitude > limit) return false;
    value = !negative ? qint64(magnitude) : magnitude == 0 ? 0 : -qint64(magnitude - 1) - 1;
    return true;
}


QString StyleKey(const QString& text) {
    QString s = AsciiLower(TrimControls(text));
    if (s.endsWith(u';')) s.chop(1);
    return s;
}


bool ToInt32(const QString& text, qint32& value) {
    qint64 wide;
    if (!ParseWholeNumber(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), wide))
        return false;
    value = qint32(wide);
    return true;
}

Color StandardColor(const QString& text) {
    const QString s = StyleKey(text);
    if (s.isEmpty()) return std::nullopt;
    // rgb(r, g, b) means the same in both forms of document.
    if (s.startsWith(QLatin1String("rgb"))) return ShownColor(EditorColor(s));
    if (s == QLatin1String("transparent")) return 0u;
    if (s.startsWith(u'#')) {
        QString hex = s.mid(1);
        if (hex.size() == 3) hex = QString(hex[0]) + hex[0] + hex[1] + hex[1] + hex[2] + hex[2];
        if (hex.size() != 6) return std::nullopt;
        bool ok = false;
        const uint rgb = hex.toUInt(&ok, 16);
        return ok ? Color(Opaque(rgb)) : std::nullopt;
    }
    for (const auto& c : kCssColors)
        if (s == QLatin1String(c.name)) return Opaque(c.rgb);
    return std::nullopt;
}

Color ShownColor(qint32 value, quint32 defaultColor) {
    if (value == clNoColor) return std::nullopt;
    if (value == clNone) return 0u;
    if (value == clDefault) return defaultColor;
    const quint32 bits = quint32(value);
    if ((bits & kSystem) == kSystem) {
        const quint32 index = bits & 0xFF;
        return Opaque(index < std::size(kSystemColors) ? kSystemColors[index] : 0);
    }
    // Plain colour, bytes BBGGRR; any other high byte is ignored, as the screen ignores it.
    return Opaque(((bits & 0xFF) << 16) | (bits & 0xFF00) | ((bits >> 16) & 0xFF));
}

Color DocumentColor(const QString& text, bool editorForm) {
    return editorForm ? ShownColor(EditorColor(text)) : StandardColor(text);
}

quint32 ContrastingInk(quint32 ground) {
    // Relative luminance of sRGB, and the contrast ratio each ink gives against it.
    const auto linear = [](quint32 channel) {
        const double c = (channel & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * linear(ground >> 16) + 0.7152 * linear(ground >> 8) + 0.0722 * linear(ground);
    const double onWhite = 1.05 / (l + 0.05), onBlack = (l + 0.05) / 0.05;
    return onBlack >= onWhite ? 0xFF000000u : 0xFFFFFFFFu;
}

QString ColorHex(const Color& color) {
    if (!color || (*color >> 24) == 0) return {};
    return QStringLiteral("#%1").arg(*color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<qint32> EditorPercent(const QString& text, qint32 whole) {
    qint32 p;
    if (text.endsWith(u'%')) {
        if (!ToInt32(text.chopped(1), p)) return std::nullopt;
        return p;
    }
    qint32 scaled;
    // No message size to measure against, or a pixel value too large to scale: no percentage.
    if (!ToInt32(text, p) || whole == 0 || qMulOverflow(p, qint32(100), &scaled)) return std::nullopt;
    return qint32(std::trunc(double(scaled) / whole));
}

qint32 EditorColor(const QString& text) {
    const QString s = StyleKey(text);
    if (s.isEmpty()) return clNoColor;

    if (s.startsWith(u'#')) {
        const QString hex = s.mid(1, 100);
        if (hex.isEmpty()) return clNoColor;
        QByteArray digits;
        for (QChar c : hex) {
            if (c.unicode() > 127) return clNoColor;
            digits.append(char(c.unicode()));
        }
        // The first digit is the most significant: the text is the value's bytes, not RGB.
        quint32 value = 0;
        const char* end = digits.constData() + digits.size();
        const auto [stop, error] = std::from_chars(digits.constData(), end, value, 16);
        if (error != std::errc() || stop != end) return clNoColor;
        return qint32(value);
    }

    if (s.startsWith(u"rgb")) {
        const qsizetype open = s.indexOf(u'(');
        const QString args = s.mid(open + 1, 1000);  // the whole text when there is no "("
        const qsizetype close = args.indexOf(u')');
        const QStringList items = close < 0 ? QStringList() : RgbItems(args.left(close));
        qint32 rgb[3];
        if (items.size() < 3) return clNoColor;
        for (int k = 0; k < 3; ++k)
            if (!ToInt32(items[k], rgb[k])) return clNoColor;
        return (rgb[0] & 255) | (rgb[1] & 255) << 8 | (rgb[2] & 255) << 16;
    }

    const QString key = QLatin1String("cl") + s;
    for (const NamedColor& c : kColorNames)
        if (key.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return qint32(c.value);
    return clNoColor;
}

int FontSize(const QString& text) {
    const QString s = StyleKey(text);
    qint32 size;
    if (s.endsWith(u"pt")) return ToInt32(s.chopped(2), size) ? size : -1;

    static const struct {
        const char* keyword;
        int points;
    } kKeywords[] = {{"xx-small", 5}, {"x-small", 6},  {"small", 7},    {"medium", 8},
                     {"large", 12},   {"x-large", 14}, {"xx-large", 16}};
    for (const auto& k : kKeywords)
        if (s == QLatin1String(k.keyword)) return k.points;

    return ToInt32(s, size) ? size : -1;
}

}  // namespace mms
