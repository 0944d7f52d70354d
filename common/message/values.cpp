#include "common/message/values.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace mms {

namespace {

// Blanks around and one trailing ";", as hand-written documents have them.
QString Trimmed(const QString& text) {
    // The second trim is for "5s ;", which still ends in a blank once the ";" is gone. Only one
    // ";" is dropped, so "5s;;" keeps one and fails as a number later.
    QString s = text.trimmed();
    if (s.endsWith(u';')) s.chop(1);
    return s.trimmed();
}

// The C locale keeps "." the decimal point whatever the user's settings. Qt also reads "inf" and
// "nan" as numbers, hence the finiteness test.
std::optional<double> Number(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The ASCII digits of `s` from `at` on.
qsizetype DigitsAt(QStringView s, qsizetype at) {
    qsizetype n = 0;
    while (at + n < s.size() && IsDigit(s[at + n])) ++n;
    return n;
}

// Whether `s` is one or more ASCII digits.
bool AllDigits(QStringView s) { return !s.isEmpty() && DigitsAt(s, 0) == s.size(); }

// [hours:]minutes:seconds[.fraction], minutes and seconds below 60. Read by hand, as the timecount
// below: a pattern would be compiled anew by every program that reads a message, for a few short
// values.
std::optional<double> ClockSeconds(QStringView s) {
    const QList<QStringView> parts = s.split(u':');
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    const QStringView hours = parts.size() == 3 ? parts[0] : QStringView();
    const QStringView minutes = parts[parts.size() - 2], seconds = parts.back();
    const qsizetype whole = DigitsAt(seconds, 0);  // then nothing, or a point and digits
    const bool secondsRead =
        whole >= 1 && whole <= 2 &&
        (whole == seconds.size() || (seconds[whole] == u'.' && AllDigits(seconds.mid(whole + 1))));
    if ((parts.size() == 3 && !AllDigits(hours)) || !AllDigits(minutes) || minutes.size() > 2 || !secondsRead)
        return std::nullopt;
    const double m = minutes.toDouble(), sec = QLocale::c().toDouble(seconds);
    if (m >= 60 || sec >= 60) return std::nullopt;
    return (hours.isEmpty() ? 0.0 : hours.toDouble()) * 3600 + m * 60 + sec;
}

// A number (digits with at most one point, a digit last, then an optional exponent) with an
// optional metric after optional blanks: h, min, s or ms; a bare number is seconds.
std::optional<double> TimecountSeconds(QStringView s) {
    qsizetype i = DigitsAt(s, 0);
    if (i < s.size() && s[i] == u'.') {
        const qsizetype fraction = DigitsAt(s, i + 1);
        if (fraction < 1) return std::nullopt;
        i += 1 + fraction;
    } else if (i < 1) {
        return std::nullopt;
    }
    if (i < s.size() && s[i] == u'e') {
        const qsizetype sign = i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-') ? 1 : 0;
        const qsizetype exponent = DigitsAt(s, i + 1 + sign);
        if (exponent < 1) return std::nullopt;
        i += 1 + sign + exponent;
    }
    const auto n = Number(s.left(i).toString());
    if (!n) return std::nullopt;
    qsizetype u = i;
    while (u < s.size() && (s[u] == u' ' || (s[u] >= u'\t' && s[u] <= u'\r'))) ++u;
    const QStringView unit = s.mid(u);
    if (!unit.isEmpty() && unit != u"h" && unit != u"min" && unit != u"s" && unit != u"ms")
        return std::nullopt;
    const double scale = unit == u"h" ? 3600 : unit == u"min" ? 60 : unit == u"ms" ? 0.001 : 1;
    return *n * scale;
}

}  // namespace

Clock ParseClock(const QString& text) {
    const QString s = Trimmed(text).toLower();
    if (s.isEmpty()) return {};
    if (s == u"indefinite") return {Clock::Indefinite, 0};
    // A colon alone decides which syntax applies; there is no second attempt with the other one.
    const std::optional<double> seconds = s.contains(u':') ? ClockSeconds(s) : TimecountSeconds(s);
    // Finite parts can still overflow when scaled to seconds, as "1e308h" does, so the product is
    // tested again.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return {Clock::Invalid, 0};
    const double ms = std::round(*seconds * 1000);
    // Compared as a double before the conversion, because a double beyond the range of qint64 has
    // no defined result. "25h" is 90,000,000 ms and becomes 86,400,000.
    return {Clock::Value, ms >= double(kDayMs) ? kDayMs : qint64(ms)};
}

std::optional<Length> ParseLength(const QString& text) {
    QString s = Trimmed(text);
    Length length;
    if (s.endsWith(u'%')) {
        length.percent = true;
        s.chop(1);
    } else if (s.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) {
        s.chop(2);
    }
    // Trimmed again for a blank before the unit, as in "25 %" or "120 px".
    const auto v = Number(s.trimmed());
    // Nothing lies this far off; keeps every sum of lengths inside an int.
    if (!v || std::fabs(*v) > 1e7) return std::nullopt;
    length.value = *v;
    return length;
}

Fit ParseFit(const QString& text) {
    const QString f = Trimmed(text).toLower();
    if (f == u"meet") return Fit::Meet;
    if (f == u"fill") return Fit::Fill;
    if (f == u"scroll") return Fit::Scroll;
    if (f == u"slice") return Fit::Slice;
    return Fit::Hidden;
}

const char* FitName(Fit fit) {
    // Indexed by the enumerator's value, so the order must follow the declaration of Fit.
    static const char* const kFits[] = {"meet", "fill", "scroll", "hidden", "slice"};
    return kFits[int(fit)];
}

std::optional<ItemKind> KindOf(pugi::xml_node element) {
    static const QHash<QString, ItemKind> byName{{QStringLiteral("text"), ItemKind::Text},
                                                 {QStringLiteral("textstream"), ItemKind::Text},
                                                 {QStringLiteral("img"), ItemKind::Picture},
                                                 {QStringLiteral("video"), ItemKind::Video},
                                                 {QStringLiteral("audio"), ItemKind::Audio}};
    // A generic reference says what it is only by its file's extension.
    static const QHash<QString, ItemKind> byExtension{
        {QStringLiteral("txt"), ItemKind::Text},     {QStringLiteral("jpg"), ItemKind::Picture},
        {QStringLiteral("html"), ItemKind::Text},    {QStringLiteral("htm"), ItemKind::Text},
        {QStringLiteral("jpeg"), ItemKind::Picture}, {QStringLiteral("png"), ItemKind::Picture},
        {QStringLiteral("gif"), ItemKind::Picture},  {QStringLiteral("bmp"), ItemKind::Picture},
        {QStringLiteral("wbmp"), ItemKind::Picture}, {QStringLiteral("webp"), ItemKind::Picture},
        {QStringLiteral("3gp"), ItemKind::Video},    {QStringLiteral("mp4"), ItemKind::Video},
        {QStringLiteral("avi"), ItemKind::Video},    {QStringLiteral("mov"), ItemKind::Video},
        {QStringLiteral("webm"), ItemKind::Video},   {QStringLiteral("mkv"), ItemKind::Video},
        {QStringLiteral("amr"), ItemKind::Audio},    {QStringLiteral("mp3"), ItemKind::Audio},
        {QStringLiteral("wav"), ItemKind::Audio},    {QStringLiteral("mid"), ItemKind::Audio},
        {QStringLiteral("midi"), ItemKind::Audio},   {QStringLiteral("aac"), ItemKind::Audio},
        {QStringLiteral("ogg"), ItemKind::Audio},    {QStringLiteral("m4a"), ItemKind::Audio}};
    if (element.type() != pugi::node_element) return std::nullopt;
    const QString name = QString::fromUtf8(element.name());
    if (const auto it = byName.constFind(name); it != byName.constEnd()) return *it;
    if (name != u"ref" && name != u"animation") return std::nullopt;
    const auto it = byExtension.constFind(QFileInfo(Attr(element, "src")).suffix().toLower());
    if (it == byExtension.constEnd()) return std::nullopt;
    return *it;
}

const char* KindName(ItemKind kind) {
    switch (kind) {
        case ItemKind::Text:
            return "text";
        case ItemKind::Picture:
            return "img";
        case ItemKind::Video:
            return "video";
        case ItemKind::Audio:
            return "audio";
    }
    return "";
}

QRect MeetRect(const QRect& room, QSize picture) {
    int left = room.x(), top = room.y(), right = room.x() + room.width(), bottom = room.y() + room.height();
    const int picW = picture.width(), picH = picture.height();
    const qint64 rw = qint64(right) - left;
    const qint64 rh = qint64(bottom) - top;
    if (rw <= 0 || rh <= 0 || picW <= 0 || picH <= 0) return room;

    // 64-bit products: a large picture in a large room must not wrap around.
    // Never below a pixel: a rule hundreds of pixels wide and one high stays visible.
    if (double(picH) / rh < double(picW) / rw)
        bottom = int(top + std::max<qint64>(1, picH * rw / picW));
    else
        right = int(left + std::max<qint64>(1, picW * rh / picH));

    const qint64 nw = qint64(right) - left;
    const qint64 nh = qint64(bottom) - top;
    if (nw < rw) {
        const int d = int((rw - nw) / 2);
        left += d;
        right += d;
    }
    if (nh < rh) {
        const int d = int((rh - nh) / 2);
        top += d;
        bottom += d;
    }
    return QRect(left, top, right - left, bottom - top);
}

QString Attr(pugi::xml_node element, const char* name) {
    // pugixml yields an empty string for a null node or attribute, so KindOf needs no test for a
    // missing "src".
    return QString::fromUtf8(element.attribute(name).value());
}

}  // namespace mms
