#pragma once
// Bringing a message under a size budget by re-encoding its pictures: first down to the largest
// region each is shown in, then lower JPEG qualities, and below the region only when nothing else
// is left; and, when asked, its video and audio: converted to what the budget's content class
// carries, then at lower bit rates, frame rates and sizes. Plans only: the new bytes are handed
// back, nothing is written.

#include "common/media/clip.h"
#include "common/message/message.h"
#include "common/picture/fit_report.h"

#include <functional>
#include <optional>
#include <utility>

namespace mms {

// JPEG qualities the fit steps through after scaling down; it never goes below the last. Under 40
// libjpeg's quantisation makes 8x8 blocks visible on photos at phone sizes, while each further step
// saves little (the coefficients left are few already).
constexpr int kFitQualities[] = {85, 75, 65, 55, 45, 40};

// Told which file is being encoded and how far its encoding has come (0..100, -1 when it cannot
// say), before each encoding and during a clip's, on the thread running the fit. Returning false
// stops the fit, which throws media::Cancelled.
using FitProgress = std::function<bool(const QString& file, int percent)>;

struct FitOptions {
    bool media = false;  // video and audio too (through the module "media_convert")
    bool trim = false;   // a clip still too long at its lowest settings is cut to the length that fits
    FitProgress progress;
};

// Plans the fit of `message`, read from `source`, whose package takes `packageBytes`, to `budget`
// bytes. A JPEG is decoded once, at the smallest libjpeg scale that still covers what it needs,
// and comes out upright with no orientation tag; a PNG is scaled down and stays a PNG; GIF and
// WBMP pictures stay as they are (Qt writes no GIF, and a WBMP is tiny). A file is replaced only by
// fewer bytes, except a clip converted to a phone format. Throws MessageError for a file that
// cannot be read or converted.
FitPlan FitToBudget(const Message& message, const MessageSource& source, qint64 packageBytes, qint64 budget,
                    const FitOptions& options = {});

// A video or audio file about to be chosen for an item, against the limit `budget`.
struct ChosenClip {
    media::ClipInfo info;
    qint64 bytes = 0;
    bool phoneFormat = false;  // the budget's content class carries it as it is
    media::Conversion to;      // what its conversion starts from: codec and picture size
};

// What the file at `path` holds, chosen for an item of `kind` (video or audio) shown in `room`
// (a video's region size and fit); nullopt when it holds no such clip GStreamer can read, or the
// conversion module is missing: the file is then taken as it is.
std::optional<ChosenClip> ProbeChosenClip(const QString& path, ItemKind kind, std::pair<QSize, Fit> room,
                                          qint64 budget);
// The file converted to what the budget's class carries, and alone under `budget` as the fit
// brings a clip down; empty when no conversion came out smaller than a phone format it already
// was. Throws MessageError naming the file when it cannot be converted, media::Cancelled when
// `progress` stopped it.
QByteArray ConvertChosenClip(const QString& path, ItemKind kind, std::pair<QSize, Fit> room, qint64 budget,
                             const FitProgress& progress);

}  // namespace mms
