/*
 * Turns the texts of SMIL attributes into clock values, lengths, fits and media kinds, and places
 * a picture inside its region. The text parsers first pass their input through Trimmed, so they
 * agree on blanks and a closing ";". Malformed text is reported in the result, as an absent value,
 * Clock::Invalid or Fit::Hidden, and not by an exception. The static patterns and tables are built
 * on first use and only read afterwards.
 */
#include "common/message/values.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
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

// [hours:]minutes:seconds[.fraction], minutes and seconds below 60.
std::optional<double> ClockSeconds(const QString& s) {
    // Without an hours part group 1 is empty and counts as 0: "01:30.5" gives 1 * 60 + 30.5 =
    // 90.5. The pattern lets "1:75" through; the range test below refuses it.
    static const QRegularExpression clock(
        QStringLiteral(R"(^(?:([0-9]+):)?([0-9]{1,2}):([0-9]{1,2}(?:\.[0-9]+)?)$)"));
    const QRegularExpressionMatch m = clock.match(s);
    if (!m.hasMatch()) return std::nullopt;
    const double minutes = m.captured(2).toDouble(), seconds = QLocale::c().toDouble(m.captured(3));
    if (minutes >= 60 || seconds >= 60) return std::nullopt;
    return (m.captured(1).isEmpty() ? 0.0 : m.captured(1).toDouble()) * 3600 + minutes * 60 + seconds;
}

// A number with an optional metric: h, min, s or ms; a bare number is seconds.
std::optional<double> TimecountSeconds(const QString& s) {
    // Knows lower-case units only, so the caller lowers the text first. No sign is matched, which
    // makes "-5s" no time at all; ".5s" is accepted, "5." is not.
    static const QRegularExpression timecount(
        QStringLiteral(R"(^([0-9]*\.?[0-9]+(?:e[+-]?[0-9]+)?)\s*(h|min|s|ms)?$)"));
    const QRegularExpressionMatch m = timecount.match(s);
    if (!m.hasMatch()) return std::nullopt;
    const auto n = Number(m.captured(1));
    if (!n) return std::nullopt;
    const QString unit = m.captured(2);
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
    // Element names are compared case-sensitively, while the extension below is lowered first:
    // "IMG" is no media item, but a ref to "a.PNG" is a picture.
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
    // Here right and bottom lie one past the last pixel, unlike QRect::right() and bottom(), so
    // differences are plain sizes.
    int left = room.x(), top = room.y(), right = room.x() + room.width(), bottom = room.y() + room.height();
    const int picW = picture.width(), picH = picture.height();
    const qint64 rw = qint64(right) - left;
    const qint64 rh = qint64(bottom) - top;
    // Also keeps the divisions below from dividing by zero.
    if (rw <= 0 || rh <= 0 || picW <= 0 || picH <= 0) return room;

    // 64-bit products: a large picture in a large room must not wrap around.
    if (double(picH) / rh < double(picW) / rw)
        bottom = int(top + picH * rw / picW);
    else
        right = int(left + picW * rh / picH);

    const qint64 nw = qint64(right) - left;
    const qint64 nh = qint64(bottom) - top;
    // At most one side has slack worth centring. A 400x100 picture in a 200x100 room at 0,0 gets
    // height 100 * 200 / 400 = 50, then moves down by 25.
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
