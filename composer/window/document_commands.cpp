// Start, New and the steps they share with Open: the save question and committing.

#include "composer/UnitGlobalEdit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/system_clock.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"
#include "composer/working_folder.h"

#include <QDir>
#include <QTimer>

void TFrmMain::TakeWorkingFolder() {
    WorkFolder = std::make_unique<WorkingFolder>(Global().WorkRoot);
    spath = WorkFolder->Path();
    if (WorkFolder->ReplacedLink())
        ShowInfo(QStringLiteral("工作文件夹“%1”原是指向“%2”的链接。为了不删除那里的文件，编辑器已把这个"
                                "链接换成自己的文件夹，“%2”没有被改动。")
                     .arg(spath.chopped(1), WorkFolder->LinkTarget()),
                 false);
}

void TFrmMain::FormCreate() {
    TakeWorkingFolder();
    Curctl = nullptr;
    CurImg = nullptr;
    TX = GetTickCount();
    xdoc.reset();
    HasSave = true;
    BtnNewClick();
    // A package named on the command line opens once the window is up, so that what it says
    // stands over the window.
    if (!Global().StartPackage.isEmpty())
        QTimer::singleShot(0, this, ui::guarded(this, [this] { OpenStartPackage(); }));
    HasSave = true;
}

void TFrmMain::OpenStartPackage() {
    // One that cannot be opened whole leaves the empty message.
    bool opened = false;
    try {
        opened = OpenPackage(Global().StartPackage, true);
    } catch (const ui::SilentAbort&) {
    }
    HasSave = true;
    if (!opened) BtnNewClick();
    HasSave = true;
}

bool TFrmMain::ConfirmDiscard() {
    if (HasSave) return true;
    const int answer = AskYesNoCancel(QStringLiteral("你要保存文件吗"));
    if (answer == 2) return false;
    if (answer == 6) {
        if (!SaveDialog1.Execute()) return false;
        if (!SavePackage(SaveDialog1.FileName, true)) return false;
    }
    return true;
}

void TFrmMain::BtnNewClick() {
    if (!ConfirmDiscard()) return;
    ClearFrameStrip();
    RunCommand([this] {
        if (!QDir(spath).exists()) QDir().mkdir(spath);
        EmptyFolder(spath);
        LoadCommitted(Global().AppPath + QStringLiteral("smil.tpl"));
        ApplyGlobalProperties();
        MediaPlayer1->hide();
    });
}

void TFrmMain::LoadCommitted(const QString& path) {
    try {
        LoadDocument(xdoc, path);
    } catch (const EDocumentError&) {
        // The document is empty now; the SMIL tab and "smil.smil" say so too.
        CommitDocument();
        throw;
    }
    CommitDocument();
}

void TFrmMain::CommitDocument() {
    const QString text = SerializeDocument(xdoc);
    Memo1->SetText(text);
    WriteDocumentFile(text, spath);
}
