#pragma once
// Bringing a message under a size budget by re-encoding its pictures: first down to the largest
// region each is shown in, then lower JPEG qualities, and below the region only when nothing else
// is left; and, when asked, its video and audio: converted to what the budget's content class
// carries, then at lower bit rates, frame rates and sizes. Plans only: the new bytes are handed
// back, nothing is written.

#include "common/message/message.h"
#include "common/picture/fit_report.h"

namespace mms {

// JPEG qualities the fit steps through after scaling down; it never goes below the last. Under 40
// libjpeg's quantisation makes 8x8 blocks visible on photos at phone sizes, while each further step
// saves little (the coefficients left are few already).
constexpr int kFitQualities[] = {85, 75, 65, 55, 45, 40};

struct FitOptions {
    bool media = false;  // video and audio too (through the module "media_convert")
    bool trim = false;   // a clip still too long at its lowest settings is cut to the length that fits
};

// Plans the fit of `message`, read from `source`, whose package takes `packageBytes`, to `budget`
// bytes. A JPEG is decoded once, at the smallest libjpeg scale that still covers what it needs,
// and comes out upright with no orientation tag; a PNG is scaled down and stays a PNG; GIF and
// WBMP pictures stay as they are (Qt writes no GIF, and a WBMP is tiny). A file is replaced only by
// fewer bytes, except a clip converted to a phone format. Throws MessageError for a file that
// cannot be read or converted.
FitPlan FitToBudget(const Message& message, const MessageSource& source, qint64 packageBytes, qint64 budget,
                    const FitOptions& options = {});

}  // namespace mms
