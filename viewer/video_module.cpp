// The video export and the videos' first pictures as a module: GStreamer loads when a video is
// first exported or a frame with a video is rendered, not when the editor or the viewer starts.
// The program's side of it: viewer/video_calls.h.
#include "viewer/video_export.h"
#include "viewer/video_progress.h"

namespace {

// Runs `write`; false with the reason in `error` when the video cannot be written.
template <typename Write>
bool Written(const QString& out, QString& error, const Write& write) {
    try {
        write();
        return true;
    } catch (const VideoExportError& e) {
        error = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
        error = out + QStringLiteral(": 内存不足");
    }
    return false;
}

}  // namespace

// The video of `message` (read from `source`) at `out` with the viewer's progress bar over
// `owner`, given to `shown` as it comes up: true with what to tell the person in `told` (empty
// when the person stopped it).
extern "C" Q_DECL_EXPORT bool ExportVideoWithProgress(QWidget* owner, const mms::Message& message,
                                                      const std::shared_ptr<const mms::MessageSource>& source,
                                                      const QString& out,
                                                      const std::function<void(QProgressDialog*)>& shown,
                                                      QString& told, QString& error) {
    return Written(out, error,
                   [&] { told = ExportVideoShowingProgress(owner, message, source, out, shown); });
}

// ExportVideo's: true in `written` when written, false when `options.progress` stopped it.
extern "C" Q_DECL_EXPORT bool ExportVideoToFile(const mms::Message& message, const QString& out,
                                                const VideoExportOptions& options, bool& written,
                                                QString& error) {
    return Written(out, error, [&] { written = ExportVideo(message, out, options); });
}

extern "C" Q_DECL_EXPORT void FirstPicturesOfFrameVideos(const mms::Message& message, int index,
                                                         presentation::LiveMedia& live) {
    live = FirstVideoPictures(message, index);
}
