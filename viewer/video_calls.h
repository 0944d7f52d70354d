#pragma once
// The video export and the videos' first pictures, from the module that holds them with
// GStreamer ("viewer_video"), loaded by the first call.

#include "common/presentation/renderer.h"
#include "viewer/video_export.h"

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// ExportVideoShowingProgress's (viewer/video_progress.h). Throws VideoExportError, with the reason
// as one line, also when the module cannot be loaded.
QString ExportVideoInWindow(QWidget* owner, const mms::Message& message,
                            std::shared_ptr<const mms::MessageSource> source, const QString& out,
                            const std::function<void(QProgressDialog*)>& shown = {});

// ExportVideo's (viewer/video_export.h). Throws VideoExportError, also when the module cannot be
// loaded.
bool ExportVideoFile(const mms::Message& message, const QString& out, const VideoExportOptions& options);

// FirstVideoPictures's; a frame without a video needs no module. When the module cannot be
// loaded, each video shows as one that cannot be played.
presentation::LiveMedia FirstPicturesOfVideos(const mms::Message& message, int index);
