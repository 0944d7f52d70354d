#pragma once
// Bringing a message under a size budget by re-encoding its pictures: first down to the largest
// region each is shown in, then lower JPEG qualities, and below the region only when nothing else
// is left. Plans only: the new bytes are handed back, nothing is written.

#include "common/message/check.h"
#include "common/message/message.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace mms {

// JPEG qualities the fit steps through after scaling down; it never goes below the last. Under 40
// libjpeg's quantisation makes 8x8 blocks visible on photos at phone sizes, while each further step
// saves little (the coefficients left are few already).
constexpr int kFitQualities[] = {85, 75, 65, 55, 45, 40};

// One picture file the fit re-encoded.
struct PictureFit {
    QString name;                   // the file's name in the package, kept
    qint64 before = 0, after = 0;   // content bytes
    QSize from, to;                 // upright pixel sizes
    int quality = 0;                // JPEG quality written; 0 for a PNG
    bool belowRegion = false;       // smaller than the largest region it is shown in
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

// Plans the fit of `message`, read from `source`, whose package takes `packageBytes`, to `budget`
// bytes. A JPEG is decoded once, at the smallest libjpeg scale that still covers what it needs,
// and comes out upright with no orientation tag; a PNG is scaled down and stays a PNG; GIF and
// WBMP pictures stay as they are (Qt writes no GIF, and a WBMP is tiny). A file is replaced only by
// fewer bytes. Throws MessageError for a file that cannot be read.
FitPlan FitToBudget(const Message& message, const MessageSource& source, qint64 packageBytes, qint64 budget);

// "3 张图片已压缩, 312K → 288K"; when the budget is not reached, also by how much it is over and
// the biggest files left.
QString FitSummary(const FitReport& report);

}  // namespace mms
