// Conversions between the document's style texts and the window's numbers (UnitLibEditor).
#include "composer/style_values.h"

#include "common/codepage/text_fields.h"
#include "composer/UnitLibEditor.h"

#include <QDateTime>
#include <QLocale>
#include <QtNumeric>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// Reads the whole-number syntax into [lo, hi]: leading blanks, a sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", and nothing after the last digit.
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

// Lower case for ASCII letters only, so that no other script's case rules change a keyword.
QString AsciiLower(QString s) {
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return s;
}

// The trimmed, lower-case text with one trailing ";" removed, as style values are compared.
QString StyleKey(const QString& text) {
    QString s = AsciiLower(TrimControls(text));
    if (s.endsWith(u';')) s.chop(1);
    return s;
}

bool IsBlank(QChar c) { return c.unicode() <= 32; }

// Items of an rgb() argument list: separated by commas and blanks, where a comma with blanks
// around it is one separator and two commas in a row leave an empty item between them.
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

struct NamedColor {
    const char* name;
    quint32 value;
};

constexpr quint32 kSystem = 0xFF000000u;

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

struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The palette colour that plays each Windows system colour's part, by system colour index.
constexpr SystemRole kSystemRoles[] = {
    {QPalette::Active, QPalette::Button},             // 0 scroll bar
    {QPalette::Active, QPalette::Dark},               // 1 desktop
    {QPalette::Active, QPalette::Highlight},          // 2 active caption
    {QPalette::Inactive, QPalette::Highlight},        // 3 inactive caption
    {QPalette::Active, QPalette::Window},             // 4 menu
    {QPalette::Active, QPalette::Base},               // 5 window (content background)
    {QPalette::Active, QPalette::Shadow},             // 6 window frame
    {QPalette::Active, QPalette::WindowText},         // 7 menu text
    {QPalette::Active, QPalette::Text},               // 8 window text (content text)
    {QPalette::Active, QPalette::HighlightedText},    // 9 caption text
    {QPalette::Active, QPalette::Button},             // 10 active border
    {QPalette::Inactive, QPalette::Button},           // 11 inactive border
    {QPalette::Active, QPalette::Mid},                // 12 application workspace
    {QPalette::Active, QPalette::Highlight},          // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},    // 14 highlight text
    {QPalette::Active, QPalette::Button},             // 15 button face
    {QPalette::Active, QPalette::Dark},               // 16 button shadow
    {QPalette::Disabled, QPalette::Text},             // 17 gray text
    {QPalette::Active, QPalette::ButtonText},         // 18 button text
    {QPalette::Inactive, QPalette::HighlightedText},  // 19 inactive caption text
    {QPalette::Active, QPalette::Light},              // 20 button highlight
    {QPalette::Active, QPalette::Shadow},             // 21 3D dark shadow
    {QPalette::Active, QPalette::Midlight},           // 22 3D light
    {QPalette::Active, QPalette::ToolTipText},        // 23 info text
    {QPalette::Active, QPalette::ToolTipBase},        // 24 info background
    {QPalette::Active, QPalette::NoRole},             // 25 has no system colour
    {QPalette::Active, QPalette::Link},               // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},          // 27 gradient of the active caption
    {QPalette::Inactive, QPalette::Highlight},        // 28 gradient of the inactive caption
    {QPalette::Active, QPalette::Highlight},          // 29 menu highlight
    {QPalette::Active, QPalette::Window},             // 30 menu bar
};

}  // namespace

bool IsValidValue(const QString& text, unsigned kind) {
    if (TrimControls(text).isEmpty()) return false;
    const QLocale locale;
    switch (kind) {
        case 1: {
            qint64 value;
            return ParseWholeNumber(text, std::numeric_limits<qint64>::min(),
                                    std::numeric_limits<qint64>::max(), value);
        }
        case 2:
            return locale.toDate(text, QLocale::ShortFormat).isValid();
        case 3: {
            bool ok = false;
            locale.toDouble(text, &ok);
            return ok;
        }
        case 4:
            return locale.toDateTime(text, QLocale::ShortFormat).isValid();
        case 5:
            return locale.toTime(text, QLocale::ShortFormat).isValid();
        default:
            return false;
    }
}

bool TryStrToInt(const QString& text, qint32& value) {
    qint64 wide;
    if (!ParseWholeNumber(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), wide))
        return false;
    value = qint32(wide);
    return true;
}

QString GetPercentAttr(pugi::xml_node region, const QString& name, qint32 W, qint32 H) {
    if (!region) return QString();
    const QByteArray attribute = name.toUtf8();
    const QString v = GetAttrText(region, attribute.constData());
    if (v.isEmpty()) return QString();

    qint32 p;
    if (v.endsWith(u'%')) {
        // Kept as written, but only when the window's 32-bit fields can take it.
        const QString n = v.chopped(1);
        return TryStrToInt(n, p) ? n : QString();
    }
    if (!TryStrToInt(v, p)) return QString();
    const qint32 d = (name == u"left" || name == u"width") ? W : H;
    qint32 scaled;
    // No message size to measure against, or a pixel value too large to scale: no percentage.
    if (d == 0 || qMulOverflow(p, qint32(100), &scaled)) return QString();
    return QString::number(qint64(std::trunc(double(scaled) / d)));
}

qint32 MulDivTrunc(qint32 value, qint32 mul, qint32 div) {
    if (div == 0) return 0;
    const auto product = static_cast<qint32>(static_cast<quint32>(qint64(value) * mul));
    const double q = std::trunc(double(product) / div);
    return static_cast<qint32>(std::clamp(q, double(INT32_MIN), double(INT32_MAX)));
}

int ParseFontSize(const QString& text) {
    const QString s = StyleKey(text);
    qint32 size;
    if (s.endsWith(u"pt")) return TryStrToInt(s.chopped(2), size) ? size : -1;

    static const struct {
        const char* keyword;
        int points;
    } kKeywords[] = {{"xx-small", 5}, {"x-small", 6},  {"small", 7},    {"medium", 8},
                     {"large", 12},   {"x-large", 14}, {"xx-large", 16}};
    for (const auto& k : kKeywords)
        if (s == QLatin1String(k.keyword)) return k.points;

    return TryStrToInt(s, size) ? size : -1;
}

qint32 ParseColor(const QString& text) {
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
            if (!TryStrToInt(items[k], rgb[k])) return clNoColor;
        return (rgb[0] & 255) | (rgb[1] & 255) << 8 | (rgb[2] & 255) << 16;
    }

    const QString key = QLatin1String("cl") + s;
    for (const NamedColor& c : kColorNames)
        if (key.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return qint32(c.value);
    return clNoColor;
}

QString ColorToHex(qint32 color) {
    return u'#' + QStringLiteral("%1").arg(quint32(color), 6, 16, QLatin1Char('0')).toUpper();
}

void MeetRect(WinRect& r, const QString& fit, int picW, int picH) {
    if (fit != u"meet") return;
    const qint64 rw = qint64(r.right) - r.left;
    const qint64 rh = qint64(r.bottom) - r.top;
    if (rw <= 0 || rh <= 0 || picW <= 0 || picH <= 0) return;

    // 64-bit products: a large picture in a large room must not wrap around.
    if (double(picH) / rh < double(picW) / rw)
        r.bottom = int(r.top + picH * rw / picW);
    else
        r.right = int(r.left + picW * rh / picH);

    const qint64 nw = qint64(r.right) - r.left;
    const qint64 nh = qint64(r.bottom) - r.top;
    if (nw < rw) {
        const int d = int((rw - nw) / 2);
        r.left += d;
        r.right += d;
    }
    if (nh < rh) {
        const int d = int((rh - nh) / 2);
        r.top += d;
        r.bottom += d;
    }
}

QColor ScreenColor(qint32 value, const QPalette& palette, QPalette::ColorRole defaultRole) {
    if (value == clNoColor) return QColor();
    if (value == clNone) return QColor(Qt::transparent);
    // "default" asks for the widget's own colour; the caller says which role that is.
    if (value == clDefault) return palette.color(defaultRole);
    const quint32 bits = quint32(value);
    if ((bits & kSystem) == kSystem) {
        const quint32 index = bits & 0xFF;
        // Windows gives black for an index it has no colour for.
        if (index >= std::size(kSystemRoles) || kSystemRoles[index].role == QPalette::NoRole)
            return QColor(Qt::black);
        return palette.color(kSystemRoles[index].group, kSystemRoles[index].role);
    }
    // Plain colour; any other high byte is ignored, as the screen ignores it.
    return QColor(int(bits & 0xFF), int(bits >> 8 & 0xFF), int(bits >> 16 & 0xFF));
}

qint32 ColorValue(const QColor& color) {
    if (!color.isValid()) return clNoColor;
    const QColor rgb = color.toRgb();
    return qint32(rgb.red() | rgb.green() << 8 | rgb.blue() << 16);
}
