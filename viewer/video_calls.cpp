/*
 * Reaches the video module through functions looked up by name at the moment of the call, so that
 * it is needed only for an export or a frame with videos. The two exports turn the module's false
 * return and error text into a VideoExportError, while FirstPicturesOfVideos() marks the videos as
 * failed instead of throwing.
 */
#include "viewer/video_calls.h"

#include "common/program/modules.h"

#include <algorithm>

namespace {

// The module's function `symbol`; throws VideoExportError naming the module when it cannot be
// loaded.
template <typename Fn>
Fn Resolve(const char* symbol) {
    QString error;
    // The cast checks nothing: each Fn must match the signature of the module's function exactly.
    if (const auto f = reinterpret_cast<Fn>(program::ResolveModule("viewer_video", symbol, error))) return f;
    throw VideoExportError(error.toStdString());
}

}  // namespace

QString ExportVideoInWindow(QWidget* owner, const mms::Message& message,
                            std::shared_ptr<const mms::MessageSource> source, const QString& out,
                            const std::function<void(QProgressDialog*)>& shown) {
    using Fn = bool (*)(QWidget*, const mms::Message&, const std::shared_ptr<const mms::MessageSource>&,
                        const QString&, const std::function<void(QProgressDialog*)>&, QString&, QString&);
    QString told, error;
    if (!Resolve<Fn>("ExportVideoWithProgress")(owner, message, source, out, shown, told, error))
        throw VideoExportError(error.toStdString());
    return told;
}

bool ExportVideoFile(const mms::Message& message, const QString& out, const VideoExportOptions& options) {
    using Fn = bool (*)(const mms::Message&, const QString&, const VideoExportOptions&, bool&, QString&);
    bool written = false;
    QString error;
    if (!Resolve<Fn>("ExportVideoToFile")(message, out, options, written, error))
        throw VideoExportError(error.toStdString());
    // Separate from failure: the module can return true and leave this false, which reaches the
    // caller without an exception.
    return written;
}

presentation::LiveMedia FirstPicturesOfVideos(const mms::Message& message, int index) {
    presentation::LiveMedia live;
    const QVector<mms::Item>& items = message.frames.at(index).items;
    const auto isVideo = [](const mms::Item& item) { return item.kind == mms::ItemKind::Video; };
    if (std::none_of(items.begin(), items.end(), isVideo)) return live;
    using Fn = void (*)(const mms::Message&, int, presentation::LiveMedia&);
    QString error;
    // Resolve() would throw here; a module that cannot be loaded is answered in the result
    // instead, by the indices of the frame's video items.
    if (const auto first = reinterpret_cast<Fn>(
            program::ResolveModule("viewer_video", "FirstPicturesOfFrameVideos", error))) {
        first(message, index, live);
        return live;
    }
    for (int i = 0; i < items.size(); ++i)
        if (isVideo(items[i])) live.failed.insert(i);
    return live;
}
