// Conversions between the document's style texts and the window's numbers (UnitLibEditor).
#include "composer/style_values.h"

#include "common/codepage/text_fields.h"
#include "common/message/style_text.h"
#include "common/message/values.h"
#include "composer/UnitLibEditor.h"

#include <QDateTime>
#include <QLocale>
#include <QtNumeric>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

constexpr quint32 kSystem = 0xFF000000u;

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
            return mms::ParseWholeNumber(text, std::numeric_limits<qint64>::min(),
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

bool TryStrToInt(const QString& text, qint32& value) { return mms::ToInt32(text, value); }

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

int ParseFontSize(const QString& text) { return mms::FontSize(text); }

qint32 ParseColor(const QString& text) { return mms::EditorColor(text); }

QString ColorToHex(qint32 color) {
    return u'#' + QStringLiteral("%1").arg(quint32(color), 6, 16, QLatin1Char('0')).toUpper();
}

void MeetRect(WinRect& r, const QString& fit, int picW, int picH) {
    if (fit != u"meet") return;
    r = WinRect::fromQRect(mms::MeetRect(r.toQRect(), QSize(picW, picH)));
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

QString DurationFieldText(const QString& dur) {
    const mms::Clock clock = mms::ParseClock(dur);
    if (clock.kind == mms::Clock::Value && clock.ms > 0 && clock.ms % 1000 == 0)
        return QString::number(clock.ms / 1000);
    return dur;
}

QString DurationFromField(const QString& text) {
    const QString digits = text.trimmed();
    // The whole-number syntax would also take a sign and hexadecimal, which no reader plays.
    if (!IsValidValue(text, 1) || digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    const QString dur = digits + u's';
    const mms::Clock clock = mms::ParseClock(dur);
    return clock.kind == mms::Clock::Value && clock.ms > 0 ? dur : QString();
}
