/*
 * Turns the document's durations, lengths and colours into plain numbers or standard text.
 * Durations and lengths are first tried as the editor's whole numbers through TryStrToInt and only
 * then in the wider SMIL or decimal forms; text that fits neither gives an empty result, not an
 * exception.
 */
#include "tmstool/smil_values.h"

#include "composer/style_values.h"

#include <QRegularExpression>
#include <cmath>

namespace tmstool {

namespace {

// The bound of 1e9 seconds keeps the product far inside qint64; 1.5 gives 1500.
std::optional<qint64> toMs(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e9) return std::nullopt;
    return qint64(std::llround(seconds * 1000));
}

}  // namespace

std::optional<qint64> ParseClock(const QString& text) {
    const QString s = text.trimmed();
    // The editor writes a whole number (any form it accepts) followed by "s".
    if (s.endsWith(u's') && !s.endsWith(QLatin1String("ms"))) {
        qint32 whole = 0;
        // Widened before multiplying, since a large qint32 times 1000 would overflow. "1.5s" is no
        // whole number and goes on to the patterns below.
        if (TryStrToInt(s.chopped(1), whole)) return qint64(whole) * 1000;
    }
    static const QRegularExpression timecount(QStringLiteral(R"(^([+-]?\d+(?:\.\d+)?)(h|min|s|ms)?$)"));
    static const QRegularExpression clock(QStringLiteral(R"(^(?:(\d+):)?([0-5]?\d):([0-5]\d(?:\.\d+)?)$)"));
    if (const auto m = timecount.match(s); m.hasMatch()) {
        const double n = m.captured(1).toDouble();
        const QString unit = m.captured(2);
        const double scale = unit == u"h" ? 3600 : unit == u"min" ? 60 : unit == u"ms" ? 0.001 : 1;
        return toMs(n * scale);
    }
    // Without hours the first group is empty and counts as 0: "1:30" gives 90000.
    if (const auto m = clock.match(s); m.hasMatch())
        return toMs(m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 +
                    m.captured(3).toDouble());
    return std::nullopt;
}

QString Length::text() const {
    const QString number = QString::number(value, 'g', 12);
    return percent ? number + u'%' : number;
}

std::optional<Length> ParseLength(const QString& text) {
    QString s = text.trimmed();
    Length length;
    if (s.endsWith(u'%')) {
        length.percent = true;
        s.chop(1);
    } else if (s.endsWith(QLatin1String("px"))) {
        s.chop(2);
    }
    // Trimmed again because blanks may stand before the unit, as in "25 %".
    qint32 whole = 0;
    if (TryStrToInt(s.trimmed(), whole)) {
        length.value = whole;
        return length;
    }
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    length.value = d;
    return length;
}

QString StandardColor(const QString& text) {
    const qint32 value = ParseColor(text);
    if (value == clNoColor || (quint32(value) & 0xFF000000u) != 0) return {};
    const quint32 v = quint32(value);
    // Swaps the red and blue bytes: 0x00FF8000 becomes 0x0080FF, written "#0080FF".
    const quint32 rgb = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace tmstool
