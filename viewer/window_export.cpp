// The viewer window's video export: a file name, then the video written with a progress bar.
#include "common/codepage/escaped_text.h"
#include "common/ui/modal.h"
#include "viewer/video_calls.h"
#include "viewer/viewer_window.h"

#include <QFileInfo>
#include <QScopeGuard>

// Each way out before the export, a cancelled file dialog or a refused replacement, leaves
// playback paused and the disk untouched.
void ViewerWindow::exportVideo() {
    playback_->pause();
    const QString caption = QStringLiteral("Lumaret");
    const auto chosen =
        ui::modal().saveFile(this, QStringLiteral("MP4视频(*.mp4)|*.mp4"), QStringLiteral("mp4"), QString());
    if (!chosen) return;
    const QString name = QFileInfo(*chosen).fileName();
    if (QFileInfo::exists(*chosen) &&
        ui::modal().question(this, caption, QStringLiteral("“%1”已存在, 要替换它吗?").arg(name)) != ui::Yes)
        return;

    // Covers exceptions not caught below. The other paths clear the pointer themselves before a
    // message box opens, because the bar is gone by then while the box still lets events run.
    const auto done = qScopeGuard([this] { exportProgress = nullptr; });
    try {
        const QString told = ExportVideoInWindow(this, package_.playableMessage(), package_.source, *chosen,
                                                 [this](QProgressDialog* bar) { exportProgress = bar; });
        exportProgress = nullptr;
        // An empty text means the person stopped the export and needs no message.
        if (!told.isEmpty()) ui::modal().information(this, caption, told);
    } catch (const VideoExportError& e) {
        exportProgress = nullptr;
        ui::modal().information(this, caption, EscapeControls(QString::fromUtf8(e.what())));
    }
}
