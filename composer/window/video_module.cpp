// The MP4 export as a module of the editor: GStreamer loads when a video is first exported, not
// when the editor starts.
#include "common/codepage/escaped_text.h"
#include "viewer/video_export.h"
#include "viewer/video_progress.h"

// The video of `message` (read from `source`) at `out` with the viewer's progress bar over
// `owner`: true with what to tell the person in `told` (empty when the person stopped it), false
// with the reason in `error`.
extern "C" Q_DECL_EXPORT bool ExportEditorVideo(QWidget* owner, const mms::Message& message,
                                                const std::shared_ptr<const mms::MessageSource>& source,
                                                const QString& out, QString& told, QString& error) {
    try {
        told = ExportVideoShowingProgress(owner, message, source, out);
        return true;
    } catch (const VideoExportError& e) {
        // It may name a received clip's file: shown as one line, as the viewer shows it.
        error = EscapeControls(QString::fromUtf8(e.what()));
    } catch (const std::bad_alloc&) {
        error = out + QStringLiteral(": 内存不足");
    }
    return false;
}
