#pragma once
// What the fit to a size budget did, and its summary in words: Qt Core only, for the programs that
// show a fit's outcome without re-encoding pictures themselves.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace mms {

// One picture file the fit re-encoded.
struct PictureFit {
    QString name;                  // the file's name in the package, kept
    qint64 before = 0, after = 0;  // content bytes
    QSize from, to;                // upright pixel sizes
    int quality = 0;               // JPEG quality written; 0 for a PNG
    bool belowRegion = false;      // smaller than the largest region it is shown in
};

struct FitReport {
    qint64 before = 0, after = 0, budget = 0;  // package bytes
    bool reached = false;                      // after <= budget
    std::vector<PictureFit> pictures;          // in the message's order
    // When not reached: the files the fit left as they were (video, audio, pictures that could not
    // shrink) with their bytes, biggest first.
    std::vector<std::pair<QString, qint64>> biggest;
};

struct FitPlan {
    FitReport report;
    std::map<QString, QByteArray> files;  // new bytes per picture file name
};

// "3 张图片已压缩, 312K → 288K"; when the budget is not reached, also by how much it is over and
// the biggest files left.
QString FitSummary(const FitReport& report);

}  // namespace mms
