/*
 * Turns a finished fit report into one line of Chinese text. The line opens with the picture
 * result and sizes, then adds clauses for pictures below their region and for changed clips. A
 * report that reached its budget ends there; otherwise the overrun, the biggest files and the clip
 * lengths that would fit follow.
 */
#include "common/picture/fit_report.h"

#include "common/message/check.h"

#include <QStringList>

namespace mms {

namespace {

QString kilobytes(qint64 bytes) { return QString::number(KilobytesUp(bytes)) + u'K'; }

}  // namespace

QString FitSummary(const FitReport& report) {
    QString text = report.pictures.empty()
                       ? (report.reached ? QStringLiteral("没有图片需要压缩, 彩信大小 %1")
                                         : QStringLiteral("没有图片可以压缩, 彩信大小 %1"))
                             .arg(kilobytes(report.after))
                       : QStringLiteral("%1 张图片已压缩, %2 → %3")
                             .arg(report.pictures.size())
                             .arg(kilobytes(report.before), kilobytes(report.after));
    int below = 0;
    for (const PictureFit& p : report.pictures) below += p.belowRegion;
    if (below > 0) text += QStringLiteral(", 其中 %1 张小于所在区域").arg(below);
    int clips = 0;
    // An entry with the same bytes and the same format is not counted; a format change counts even
    // when the size stayed equal.
    for (const ClipFit& c : report.clips) clips += c.after != c.before || c.to != c.from;
    if (clips > 0) text += QStringLiteral("; %1 个视频或音频已转换或压缩").arg(clips);
    if (report.reached) return text;
    text +=
        QStringLiteral("; 仍超出限额 %1 (%2 / %3)")
            .arg(kilobytes(report.after - report.budget), kilobytes(report.after), kilobytes(report.budget));
    QStringList names;
    // Name and size go in through one arg call, so a "%2" inside a file name is not filled in.
    for (std::size_t i = 0; i < report.biggest.size() && i < 3; ++i)
        names << QStringLiteral("%1 %2").arg(report.biggest[i].first, kilobytes(report.biggest[i].second));
    if (!names.isEmpty()) text += QStringLiteral("; 最大的文件: %1").arg(names.join(QStringLiteral(", ")));
    if (!report.media) return text + QStringLiteral(" (视频和音频不重新编码)");
    // Lengths of 0 and -1 add nothing; 12340 ms reads as 12.3.
    for (const ClipFit& c : report.clips)
        if (c.fitsAtMs > 0)
            text += QStringLiteral("; %1 截短到 %2 秒可以放下")
                        .arg(c.name, QString::number(double(c.fitsAtMs) / 1000, 'f', 1));
    return text;
}

}  // namespace mms
