#pragma once
// A message as an MP4 video, as the viewer plays it: H.264 at 25 pictures a second and AAC sound,
// written through GStreamer one picture at a time, so that memory stays flat however long it runs.

#include "common/presentation/renderer.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

// A video that could not be written; the message names the file and the reason. Nothing is left
// at the output path then, and a file that was there before is untouched.
class VideoExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr int kVideoFramesPerSecond = 25;
constexpr int kMaxVideoScale = 4;
// A longer message is refused unless the caller allows more: a duration typed wrong (a frame of
// "99999999999999999999s") would otherwise write hours of video.
constexpr qint64 kDefaultMaxVideoMs = 10 * 60 * 1000;

struct VideoExportOptions {
    int scale = 1;  // 1 to kMaxVideoScale: the message drawn this many times larger
    // Where the pictures and texts are read; none: from the items' files.
    std::shared_ptr<const mms::MessageSource> source;
    qint64 maxLengthMs = kDefaultMaxVideoMs;  // a message that plays longer is refused
    // Called after each picture with the milliseconds written so far and the whole length;
    // returning false stops the export.
    std::function<bool(qint64 done, qint64 total)> progress;
    // A clip that cannot be decoded, with the reason; the video then shows what the viewer shows
    // for it (a placeholder, or silence).
    std::function<void(const QString& warning)> warning;
};

// The GStreamer elements the export needs and this machine lacks, each with the Debian package
// that brings it, such as "x264enc (gstreamer1.0-plugins-ugly)"; empty when all are there.
QStringList MissingVideoElements();

// The picture size of the video: the message's size times `scale`, rounded up to even sides as
// H.264 in 4:2:0 needs.
QSize VideoSize(QSize message, int scale);

// The first picture of the video in `file`, as a player shows it on starting; a null image when
// it has none, and then `why` says why when it cannot be decoded at all (empty otherwise).
QImage FirstVideoPicture(const QString& file, QString& why);

// What the videos of frame `index` show as it begins, as the viewer draws them on a still: each
// video's first picture, or a placeholder for one that cannot be decoded.
presentation::LiveMedia FirstVideoPictures(const presentation::Message& message, int index);

// Writes `message`, whose clips' files are in place, to the MP4 file `out`: each frame for its
// duration as the viewer's playback times it, with its sound and its videos time-aligned. True
// when written, false when `progress` stopped it. Throws VideoExportError.
bool ExportVideo(const presentation::Message& message, const QString& out, const VideoExportOptions& options);
