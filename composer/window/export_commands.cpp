// "导出...": the message written for delivery as a gateway or a phone takes it (an m-send-req PDU,
// a MIME message, an MM7 SubmitReq) by tmstool's writers, or as an MP4 video by the viewer's.

#include "common/program/modules.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/export_dialog.h"
#include "composer/window/message_boxes.h"
#include "composer/window/saved_message.h"
#include "tmstool/export.h"
#include "tmstool/mm7.h"
#include "viewer/video_export.h"

#include <QFileInfo>
#include <QProgressDialog>

void TFrmMain::BtnExportClick() {
    SaveOpenTexts();
    if (SelectFrames(xdoc).empty()) {
        ShowInfo(QStringLiteral("请输入内容"), false);
        return;
    }
    // Modal to the window but not waited for, as the limit dialog: the answers come back.
    auto* dialog = new TFrmExport(this, Session.Subject());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    Connect(dialog, &QDialog::accepted, [this, dialog] {
        const ExportAnswers answers = dialog->Answers();
        // A video goes to no phone's budget; the three messages do.
        if (answers.format != ExportFormat::Video && !ConfirmBudget(QStringLiteral("导出"))) return;
        ui::TSaveDialog save(this);
        save.Filter = ExportFilter(answers.format);
        save.DefaultExt = ExportExtension(answers.format);
        if (!RunDialog(save, QStringLiteral("export"))) return;
        if (QFileInfo::exists(save.FileName) &&
            AskYesNoCancel(
                QStringLiteral("“%1”已存在, 要替换它吗?").arg(QFileInfo(save.FileName).fileName())) != 6)
            return;
        ExportMessage(answers, save.FileName);
    });
    dialog->open();
}

namespace {

using VideoFn = int (*)(const mms::Message&, const QString&, const VideoExportOptions&, QString&);

// The video with a progress bar that can stop it; the text to show when done, empty when stopped.
QString writeVideo(QWidget* owner, const mms::Message& message, const QString& path) {
    QString error;
    const auto write =
        reinterpret_cast<VideoFn>(program::ResolveModule("composer_video", "ExportEditorVideo", error));
    if (!write) throw EInOutError(error.toStdString());
    constexpr int kSteps = 1000;  // thousandths: the bar moves smoothly for long messages too
    QProgressDialog progress(QStringLiteral("正在导出视频“%1”...").arg(QFileInfo(path).fileName()),
                             QStringLiteral("取消"), 0, kSteps, owner);
    progress.setObjectName(QStringLiteral("FrmVideoProgress"));
    progress.setWindowTitle(QStringLiteral("导出视频"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QStringList warnings;
    VideoExportOptions options;
    options.progress = [&](qint64 done, qint64 total) {
        progress.setValue(int(done * kSteps / total));
        return !progress.wasCanceled();
    };
    options.warning = [&](const QString& warning) { warnings << warning; };
    const int written = write(message, path, options, error);
    progress.reset();
    if (written < 0) throw EInOutError(error.toStdString());
    if (written == 0) return {};
    return warnings.isEmpty()
               ? QStringLiteral("视频已写入“%1”").arg(path)
               : QStringLiteral("视频已写入“%1”, 但有媒体无法解码:\n%2").arg(path, warnings.join(u'\n'));
}

}  // namespace

void TFrmMain::ExportMessage(const ExportAnswers& answers, const QString& path) {
    QString done;
    RunCommand([&] {
        const SavedMessage saved = ReadSavedMessage(xdoc, spath);
        if (answers.format == ExportFormat::Video) {
            done = writeVideo(this, saved.message, path);
            return;
        }
        QStringList leftOut;
        const std::vector<tmstool::Part> parts = tmstool::BuildParts(saved.message, saved.source, &leftOut);
        tmstool::Envelope envelope;
        for (const tmstool::Address& to : answers.to) envelope.to << to.text;
        envelope.subject = answers.subject;
        if (answers.format == ExportFormat::Mm7) {
            tmstool::Mm7Submit submit;
            submit.vaspId = answers.vaspId;
            submit.vasId = answers.vasId;
            submit.to = answers.to;
            tmstool::WriteEncoded(path, envelope,
                                  [&](const tmstool::Envelope& placeholder, tmstool::Output& out) {
                                      tmstool::EncodeMm7(placeholder, submit, parts, saved.source, out);
                                  });
        } else {
            tmstool::WriteMessage(
                path, answers.format == ExportFormat::Mms ? tmstool::Format::Mms : tmstool::Format::Mime,
                envelope, parts, saved.source);
        }
        done = QStringLiteral("已导出到“%1”").arg(path);
        if (!leftOut.isEmpty()) done += QStringLiteral("\n未能导出:\n") + leftOut.join(u'\n');
    });
    if (!done.isEmpty()) ShowInfo(done, false);
}
