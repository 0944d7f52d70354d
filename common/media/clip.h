#pragma once
// Video and audio clips as phones take them: what a clip holds, and a conversion to AMR-NB sound
// or to 3GP video (H.263 or MPEG-4 Part 2 with AMR-NB sound). Qt Core only: the GStreamer work is
// in the module "media_convert", which a program loads when it first converts (LoadClipModule).

#include "common/message/source.h"
#include "common/message/values.h"

#include <QSize>
#include <QString>
#include <functional>

namespace media {

// What a clip holds, as GStreamer reads it.
struct ClipInfo {
    qint64 lengthMs = 0;
    QString container;  // "MP4", "3GP", "AVI", "Ogg", "WAV", "MP3", "AMR", ...
    QString video;      // "H.264", "H.263", "MPEG-4", ...; empty without a picture
    QString audio;      // "AAC", "MP3", "AMR-NB", "Vorbis", "PCM", ...; empty without sound
    QSize size;         // the picture's display size
    double fps = 0;

    // "H.264/AAC MP4 1280x720", "MP3"
    QString describe() const;
};

enum class Codec { Amr, H263, Mpeg4 };

// The AMR-NB bit rates from the highest down, in bits a second.
constexpr int kAmrRates[] = {12200, 10200, 7950, 7400, 6700, 5900, 5150, 4750};

// The picture sizes H.263 has, from the largest down; an MPEG-4 conversion takes them too, so that
// every phone of the class plays it.
constexpr QSize kFrameSizes[] = {QSize(352, 288), QSize(176, 144), QSize(128, 96)};

struct Conversion {
    Codec codec = Codec::Amr;
    int amrRate = 0;                // index into kAmrRates
    QSize size;                     // video: one of kFrameSizes
    int fps = 15;                   // video: frames a second
    int videoBitrate = 0;           // video: bits a second
    mms::Fit fit = mms::Fit::Meet;  // video: meet letterboxes, slice crops, fill stretches
    bool sound = true;              // video: the clip has sound to carry
    qint64 lengthMs = -1;           // cut to this length; -1 keeps it whole
};

// Told how far a conversion has come (0..100) a few times a second; false stops it.
using ConvertProgress = std::function<bool(int percent)>;

// The module's two entries. Each returns false with the reason in `error` (a sentence without the
// file's name, which the caller puts first); a conversion its progress stopped, with none.
using ProbeClipFn = bool (*)(const QString& path, ClipInfo& info, QString& error);
using ConvertClipFn = bool (*)(const QString& in, const QString& out, const Conversion& c,
                               const ConvertProgress& progress, QString& error);

struct ClipModule {
    ProbeClipFn probe = nullptr;
    ConvertClipFn convert = nullptr;
};

// A conversion or a fit stopped by its progress hook: nothing it made is handed back.
class Cancelled : public mms::MessageError {
public:
    Cancelled() : MessageError(QStringLiteral("cancelled")) {}
};

// The module, loaded on first use; throws mms::MessageError naming the module file when it
// cannot be loaded.
const ClipModule& LoadClipModule();

}  // namespace media
