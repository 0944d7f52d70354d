// The viewer window's video export: a file name, then the video written with a progress bar.
#include "common/ui/modal.h"
#include "viewer/video_export.h"
#include "viewer/viewer_window.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QScopeGuard>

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

    // In thousandths, so that the bar moves smoothly for long messages too.
    constexpr int kSteps = 1000;
    QProgressDialog progress(QStringLiteral("正在导出视频“%1”...").arg(name), QStringLiteral("取消"), 0,
                             kSteps, this);
    progress.setWindowTitle(QStringLiteral("导出视频"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    exportProgress = &progress;
    const auto done = qScopeGuard([this] { exportProgress = nullptr; });

    QStringList warnings;
    VideoExportOptions options;
    // A modal dialog's setValue keeps the window drawn and the cancel button working.
    options.progress = [&](qint64 written, qint64 total) {
        progress.setValue(int(written * kSteps / total));
        return !progress.wasCanceled();
    };
    options.warning = [&](const QString& warning) { warnings << warning; };
    options.source = package_.source;
    try {
        const bool written = ExportVideo(package_.playableMessage(), *chosen, options);
        progress.reset();
        // The person learns where the video went, and what it lacks.
        if (written)
            ui::modal().information(this, caption,
                                    warnings.isEmpty()
                                        ? QStringLiteral("视频已写入“%1”").arg(*chosen)
                                        : QStringLiteral("视频已写入“%1”, 但有媒体无法解码:\n%2")
                                              .arg(*chosen, warnings.join(u'\n')));
    } catch (const VideoExportError& e) {
        progress.reset();
        ui::modal().information(this, caption, QString::fromUtf8(e.what()));
    }
}
