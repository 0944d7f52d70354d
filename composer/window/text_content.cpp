// Text items: each text editor's file holds exactly what the editor shows.

#include "composer/UnitLibEditor.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

namespace {

// The memo's text as a text item's file has it: lines separated by CR LF.
QString fileText(const TMemo* memo) {
    QString text = memo->Text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Writes the memo's whole text into its item's file; a failure is shown and the memo keeps its text.
void saveTextEditor(TFrmMain& form, TMemo* memo) {
    form.RunCommand([&] { WriteTextFile(fileText(memo), form.spath + Hint(memo)); });
}

// Lets the person pick a text file and puts its text into the memo and the item's own file.
void openIntoTextEditor(TFrmMain& form, TMemo* memo) {
    if (!form.OpenDialogTxt.Execute()) return;
    // A file that cannot be read changes neither the memo nor the item's file.
    if (!form.RunCommand([&] { memo->SetText(ReadTextFile(form.OpenDialogTxt.FileName, true)); })) return;
    saveTextEditor(form, memo);
}

}  // namespace

void TFrmMain::MemoE1KeyUp() { BtnE12Click(); }
void TFrmMain::MemoE2KeyUp() { BtnE22Click(); }
void TFrmMain::BtnE11Click() { openIntoTextEditor(*this, MemoE1); }
void TFrmMain::BtnE12Click() { saveTextEditor(*this, MemoE1); }
void TFrmMain::BtnE21Click() { openIntoTextEditor(*this, MemoE2); }
void TFrmMain::BtnE22Click() { saveTextEditor(*this, MemoE2); }

void TFrmMain::SaveOpenTexts() {
    // Hidden in the sense of the panel's own flag: the window itself may not be on screen.
    if (!PanelE1->isHidden()) BtnE12Click();
    if (!PanelE2->isHidden()) BtnE22Click();
}
