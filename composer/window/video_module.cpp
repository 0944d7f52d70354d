// The MP4 export as a module of the editor: GStreamer loads when a video is first exported, not
// when the editor starts.
#include "viewer/video_export.h"

// 1 written, 0 stopped by the progress, -1 failed with the reason in `error`.
extern "C" Q_DECL_EXPORT int ExportEditorVideo(const mms::Message& message, const QString& out,
                                               const VideoExportOptions& options, QString& error) {
    try {
        return ExportVideo(message, out, options) ? 1 : 0;
    } catch (const VideoExportError& e) {
        error = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
        error = out + QStringLiteral(": 内存不足");
    }
    return -1;
}
