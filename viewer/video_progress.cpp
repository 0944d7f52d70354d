#include "viewer/video_progress.h"

#include "common/codepage/escaped_text.h"
#include "viewer/video_export.h"

#include <QFileInfo>
#include <QProgressDialog>

QString ExportVideoShowingProgress(QWidget* owner, const mms::Message& message,
                                   std::shared_ptr<const mms::MessageSource> source, const QString& out,
                                   const std::function<void(QProgressDialog*)>& shown) {
    // In thousandths, so that the bar moves smoothly for long messages too.
    constexpr int kSteps = 1000;
    QProgressDialog progress(QStringLiteral("正在导出视频“%1”...").arg(QFileInfo(out).fileName()),
                             QStringLiteral("取消"), 0, kSteps, owner);
    progress.setWindowTitle(QStringLiteral("导出视频"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    if (shown) shown(&progress);

    QStringList warnings;
    VideoExportOptions options;
    options.source = std::move(source);
    // A modal dialog's setValue keeps the window drawn and the cancel button working.
    options.progress = [&](qint64 written, qint64 total) {
        progress.setValue(int(written * kSteps / total));
        return !progress.wasCanceled();
    };
    options.warning = [&](const QString& warning) { warnings << EscapeControls(warning); };
    const bool written = ExportVideo(message, out, options);
    progress.reset();
    // The person learns where the video went, and what it lacks.
    if (!written) return {};
    return warnings.isEmpty()
               ? QStringLiteral("视频已写入“%1”").arg(out)
               : QStringLiteral("视频已写入“%1”, 但有媒体无法解码:\n%2").arg(out, warnings.join(u'\n'));
}
