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

// One video or audio file the fit converted or re-encoded.
struct ClipFit {
    QString name;                  // the file's name in the package
    QString renamedTo;             // its new name when converted to another format; else empty
    qint64 before = 0, after = 0;  // content bytes
    QString from, to;  // formats: "H.264/AAC MP4 1280x720 30 fps", "H.263/AMR-NB 3GP 176x144 10 fps"
    qint64 bitrateBefore = 0, bitrateAfter = 0;  // bits a second over the clip's length
    qint64 lengthMs = 0, afterMs = 0;            // its length before and after (shorter when cut)
    // When the package is still over with this clip at its lowest settings: the length at which
    // it would fit (0: at none); -1 otherwise.
    qint64 fitsAtMs = -1;
};

struct FitReport {
    qint64 before = 0, after = 0, budget = 0;  // package bytes
    bool reached = false;                      // after <= budget
    std::vector<PictureFit> pictures;          // in the message's order
    bool media = false;                        // video and audio were fitted too
    std::vector<ClipFit> clips;                // in the message's order
    // When not reached: the files the fit left as they were (video and audio when not fitted,
    // pictures that could not shrink) with their bytes, biggest first.
    std::vector<std::pair<QString, qint64>> biggest;
};

struct FitPlan {
    FitReport report;
    std::map<QString, QByteArray> files;  // new bytes per file name (the document's when clips are renamed)
    std::map<QString, QString> renamed;   // a converted clip's name -> its new name
};

// "3 张图片已压缩, 312K → 288K"; when the budget is not reached, also by how much it is over and
// the biggest files left.
QString FitSummary(const FitReport& report);

}  // namespace mms
