// Save, Open and preview: the message as one package file and back, and shown by the viewer.

#include "common/message/import/message_import.h"
#include "common/ui/launcher.h"
#include "composer/UnitGlobalEdit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/package/package_writer.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

bool TFrmMain::SavePackage(const QString& path, bool report) {
    // The player lets go of its file while the package is read; it is no part of the save.
    if (!MediaPlayer1->isHidden()) {
        try {
            MediaPlayer1->Close();
        } catch (...) {
        }
    }
    SaveOpenTexts();
    // A received message stays as it came: the editor writes packages only.
    if (message_import::IsReceivedMessageFile(path)) {
        ShowInfo(QStringLiteral("“%1”是收到的彩信, 不能被覆盖; 请另选一个.tms文件名").arg(path), false);
        return false;
    }
    if (SelectFrames(xdoc).empty()) {
        ShowInfo(QStringLiteral("请输入内容"), false);
        return false;
    }
    const bool saved = RunCommand([&] {
        // The preview's package is no save of the person's.
        const bool preview = path == PreviewPath();
        const std::uint64_t size = Session.Save(path, !preview);
        if (!preview) Prefs.AddRecentFile(path);
        if (report) ShowInfo(SizeReport(size), false);
    });
    if (!saved) return false;
    if (!MediaPlayer1->isHidden()) {
        try {
            MediaPlayer1->Open();
        } catch (...) {
        }
    }
    return true;
}

void TFrmMain::BtnSaveClick() {
    if (!RunDialog(SaveDialog1, QStringLiteral("package"))) return;
    if (RefuseWorkingFolder(SaveDialog1.FileName, QStringLiteral("保存"))) return;
    SaveChecked(SaveDialog1.FileName);
}

bool TFrmMain::RefuseWorkingFolder(const QString& path, const QString& verb) {
    if (QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() != QFileInfo(spath).canonicalFilePath())
        return false;
    ShowInfo(QStringLiteral("不能%1到编辑文件夹“%2”中, 请另选一个文件夹").arg(verb, spath), false);
    return true;
}

void TFrmMain::SaveToSameFile() {
    if (Session.PackagePath.isEmpty())
        BtnSaveClick();
    else
        SaveChecked(Session.PackagePath, true);
}

bool TFrmMain::SaveChecked(const QString& path, bool toStatusLine) {
    // A message without frames is refused by the writer itself, with no question first.
    if (!SelectFrames(xdoc).empty() && !ConfirmBudget()) return false;
    if (!toStatusLine) return SavePackage(path, true);
    // Saving again where the message already is needs no box to be closed after each Ctrl+S.
    if (!SavePackage(path, false)) return false;
    // The title names the package; the status line says the size.
    ShowStatus(SizeReport(std::uint64_t(QFileInfo(path).size())));
    return true;
}

bool TFrmMain::RunDialog(ui::TOpenDialog& dialog, const QString& kind) {
    dialog.InitialDir = Prefs.DialogFolder(kind);
    if (!dialog.Execute()) return false;
    Prefs.ChoseIn(kind, dialog.FileName);
    return true;
}

bool TFrmMain::RunDialog(ui::TSaveDialog& dialog, const QString& kind) {
    dialog.InitialDir = Prefs.DialogFolder(kind);
    if (!dialog.Execute()) return false;
    Prefs.ChoseIn(kind, dialog.FileName);
    return true;
}

bool TFrmMain::ReadPackage(bool received) {
    const UnpackResult result = Session.Unpack(Global().TmsFileName, received);
    UnpackedFiles = result.files;
    if (!result) ShowInfo(result.error, false);
    return bool(result);
}

void TFrmMain::BtnOpenClick() {
    if (!ConfirmDiscard()) return;
    // Cancelled, the message stays as it is shown: strip, canvas and document.
    if (!RunDialog(OpenDialogTms, QStringLiteral("package"))) return;
    ClearFrameStrip();
    OpenPackage(OpenDialogTms.FileName);
}

void TFrmMain::OpenRecent(const QString& path) { OpenDroppedPackage(path); }

void TFrmMain::OpenDroppedPackage(const QString& path) {
    if (!ConfirmDiscard()) return;
    ClearFrameStrip();
    OpenPackage(path);
}

bool TFrmMain::OpenPackage(const QString& path, bool wholeOnly) {
    Global().TmsFileName = path;
    // A received message (an MMS PDU or a MIME message, told by content) opens as a new message
    // made from it: changed, with no package, so that Save asks for a name and never writes
    // over the received file.
    const bool received = message_import::IsReceivedMessageFile(path);
    const bool whole = ReadPackage(received);
    if (!whole && received) {
        // Nothing was written: the message being edited is still there.
        RunCommand([this] { BuildFrameStrip(); });
        return false;
    }
    if (!whole && wholeOnly) return false;
    QString smil;
    RunCommand([&] { smil = Session.DocumentFile(UnpackedFiles); });
    if (smil.isEmpty()) ShowInfo(QStringLiteral("smil文件未找到"), true);
    ConversionReport conversion;
    Session.PackagePath = received ? QString() : path;
    // The message keeps its own size, colour and font; the fields show them.
    const auto fields = [this] {
        TakeGlobalProperties();
        return GlobalFields();
    };
    const bool loaded = RunCommand([&] {
        Session.Load(spath + smil, received, fields);
        // A message made elsewhere becomes the editor's in one step that can be taken back.
        conversion = Session.ConvertOpened(fields);
        ShowMessageArea(Session.Size.width(), Session.Size.height());
        MediaPlayer1->hide();
        BuildFrameStrip();
    });
    ShowDocument();
    if (loaded) Prefs.AddRecentFile(path);
    if (!loaded) Session.Restart();
    if (conversion.converted) {
        QString text = QStringLiteral("这个彩信由其他程序制作,已转换为编辑器的格式。");
        if (!conversion.changed.isEmpty()) text += QStringLiteral("\n已改动:\n") + conversion.changed.join(u'\n');
        if (!conversion.kept.isEmpty()) text += QStringLiteral("\n未能转换:\n") + conversion.kept.join(u'\n');
        ShowInfo(text, false);
    }
    return whole && loaded;
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return;
    const QString path = urls.first().toLocalFile();
    // A package by its name; a received message by its content, whatever it is called.
    if (path.endsWith(QLatin1String(".tms"), Qt::CaseInsensitive) ||
        message_import::IsReceivedMessageFile(path))
        event->acceptProposedAction();
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    bool close = false;
    ui::guarded(this, [&] { close = ConfirmDiscard(); })();
    if (!close) {
        event->ignore();
        return;
    }
    // Let go of the changes: the next start has nothing to offer back.
    if (Session.Modified()) Session.MarkSaved(Session.PackagePath);
    event->accept();
}

void TFrmMain::dropEvent(QDropEvent* event) {
    const QString path = event->mimeData()->urls().value(0).toLocalFile();
    event->acceptProposedAction();
    // After the drop has ended: the save question is a modal box of its own.
    QTimer::singleShot(0, this, ui::guarded(this, [this, path] { OpenDroppedPackage(path); }));
}

void TFrmMain::BtnViewClick() {
    const QString preview = spath + QStringLiteral("tmp.tms");
    if (!SavePackage(preview, false)) return;
    StartViewer(preview);
}

void TFrmMain::StartViewer(const QString& package) {
    // The path is one argument of its own: no shell sees it. A viewer that does not start is
    // not the editor's to report. It opens beside the editor, not where the desktop puts new windows.
    const QRect editor = window()->frameGeometry();
    ui::launcher().startProgram(Global().AppPath + QStringLiteral("Lumaret"), {QStringLiteral("--beside"),
                                                                               QStringLiteral("%1,%2,%3,%4")
                                                                                   .arg(editor.x())
                                                                                   .arg(editor.y())
                                                                                   .arg(editor.width())
                                                                                   .arg(editor.height()),
                                                                               package});
}

void TFrmMain::BtnOpenFolderClick() {
    // The working folder's own path. With no file browser to take it, the user at least learns
    // where the folder is.
    if (!ui::launcher().openFolder(spath))
        ShowInfo(QStringLiteral("无法打开编辑文件夹“%1”: 没有能打开文件夹的文件管理器").arg(spath), false);
}
