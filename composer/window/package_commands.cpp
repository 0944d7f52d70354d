// Save, Open and preview: the message as one package file and back, and shown by the viewer.

#include "common/ui/launcher.h"
#include "composer/UnitGlobalEdit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/package/package_reader.h"
#include "composer/package/package_writer.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

bool TFrmMain::SavePackage(const QString& path, bool report) {
    // The player lets go of its file while the package is read; it is no part of the save.
    if (!MediaPlayer1->isHidden()) {
        try {
            MediaPlayer1->Close();
        } catch (...) {
        }
    }
    if (SelectFrames(xdoc).empty()) {
        ShowInfo(QStringLiteral("请输入内容"), false);
        return false;
    }
    const bool saved = RunCommand([&] {
        // The committed text, not a fresh serialisation: the package holds what the SMIL tab shows.
        WriteDocumentFile(Memo1->Text(), spath);
        const std::uint64_t size = WriteMessagePackage(xdoc, spath, path);
        HasSave = true;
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
    if (!SaveDialog1.Execute()) return;
    SavePackage(SaveDialog1.FileName, true);
}

void TFrmMain::ReadPackage() {
    UnpackResult result;
    try {
        result = UnpackPackage(Global().TmsFileName, spath);
    } catch (const std::exception& e) {
        result.error = QStringLiteral("Tms文件格式错误:") + QString::fromUtf8(e.what());
    }
    if (!result) ShowInfo(result.error, false);
}

void TFrmMain::BtnOpenClick() {
    if (!ConfirmDiscard()) return;
    ClearFrameStrip();
    if (!OpenDialogTms.Execute()) return;
    Global().TmsFileName = OpenDialogTms.FileName;
    ReadPackage();
    const QString smil = FirstSmilFile(spath);
    if (smil.isEmpty()) ShowInfo(QStringLiteral("smil文件未找到"), true);
    RunCommand([&] {
        LoadCommitted(spath + smil);
        ApplyGlobalProperties();
        MediaPlayer1->hide();
    });
}

void TFrmMain::BtnViewClick() {
    const QString preview = spath + QStringLiteral("tmp.tms");
    if (!SavePackage(preview, false)) return;
    // The path is one argument of its own: no shell sees it. A viewer that does not start is
    // not the editor's to report.
    ui::launcher().startProgram(Global().AppPath + QStringLiteral("Lumaret"), {preview});
}

void TFrmMain::BtnOpenFolderClick() {
    // The working folder's own path; what the file browser makes of it is ignored.
    ui::launcher().openFolder(spath);
}
