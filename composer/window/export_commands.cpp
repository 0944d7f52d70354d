// "导出...": the message written for delivery as a gateway or a phone takes it (an m-send-req PDU,
// a MIME message, an MM7 SubmitReq) by tmstool's writers, or as an MP4 video by the viewer's.

#include "common/codepage/escaped_text.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/export_dialog.h"
#include "composer/window/message_boxes.h"
#include "composer/window/saved_message.h"
#include "tmstool/export.h"
#include "tmstool/mm7.h"
#include "viewer/video_calls.h"

#include <QFileInfo>
#include <memory>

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
        save.Filter = ExportFileOf(answers.format).filter;
        save.DefaultExt = ExportFileOf(answers.format).extension;
        if (!RunDialog(save, QStringLiteral("export"))) return;
        if (RefuseWorkingFolder(save.FileName, QStringLiteral("导出"))) return;
        if (QFileInfo::exists(save.FileName) &&
            AskYesNoCancel(
                QStringLiteral("“%1”已存在, 要替换它吗?").arg(QFileInfo(save.FileName).fileName())) != 6)
            return;
        ExportMessage(answers, save.FileName);
    });
    dialog->open();
}

namespace {

// The video with the viewer's progress bar; the text to show when done, empty when stopped.
QString writeVideo(QWidget* owner, SavedMessage saved, const QString& path) {
    const auto source = std::make_shared<const mms::MessageSource>(std::move(saved.source));
    try {
        return ExportVideoInWindow(owner, saved.message, source, path);
    } catch (const VideoExportError& e) {
        // It may name a received clip's file: shown as one line, as the viewer shows it.
        throw EInOutError(EscapeControls(QString::fromUtf8(e.what())).toStdString());
    }
}

}  // namespace

void TFrmMain::ExportMessage(const ExportAnswers& answers, const QString& path) {
    QString done;
    RunCommand([&] {
        SavedMessage saved = ReadSavedMessage(xdoc, spath);
        if (answers.format == ExportFormat::Video) {
            done = writeVideo(this, std::move(saved), path);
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
