// New, Save and the steps they share: the save question, clearing the strip, committing.

#include "composer/UnitGlobalEdit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/system_clock.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

#include <QDir>

void TFrmMain::FormCreate() {
    spath = Global().AppPath + QStringLiteral("Editor/");
    Curctl = nullptr;
    CurImg = nullptr;
    TX = GetTickCount();
    xdoc.reset();
    HasSave = true;
    BtnNewClick();
    HasSave = true;
}

bool TFrmMain::ConfirmDiscard() {
    if (HasSave) return true;
    const int answer = AskYesNoCancel(QStringLiteral("你要保存文件吗"));
    if (answer == 2) return false;
    if (answer == 6) {
        SaveDialog1.DefaultExt = QStringLiteral("tms");
        SaveDialog1.Filter = QStringLiteral("TMS(*.tms)|*.tms");
        if (!SaveDialog1.Execute()) return false;
        if (!SavePackage(SaveDialog1.FileName, true)) return false;
    }
    return true;
}

void TFrmMain::ClearFrameStrip() {
    for (auto it = FrameX.rbegin(); it != FrameX.rend(); ++it) delete *it;
    curFrame = nullptr;
    FrameX.clear();
    ResetEditors();
    PanelX->setEnabled(false);
    HasSave = true;
}

void TFrmMain::BtnNewClick() {
    if (!ConfirmDiscard()) return;
    ClearFrameStrip();
    try {
        if (!QDir(spath).exists()) QDir().mkdir(spath);
        EmptyFolder(spath);
        LoadDocument(xdoc, Global().AppPath + QStringLiteral("smil.tpl"));
        CommitDocument();
        ApplyGlobalProperties();
        MediaPlayer1->hide();
    } catch (const std::exception& e) {
        ShowInfo(QString::fromUtf8(e.what()), false);
    }
}

void TFrmMain::CommitDocument() {
    Memo1->SetText(SerializeDocument(xdoc));
    WriteTextFile(Memo1->Text(), spath + QStringLiteral("smil.smil"));
}
