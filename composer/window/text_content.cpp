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

// Writes the memo's whole text into its item's file as a step of typing: keys without a pause
// between them are one step. A failure is shown and the memo keeps its text.
void typeIntoFile(TFrmMain& form, TMemo* memo) {
    // A memo the canvas does not show belongs to no item (a key released after an undo took its
    // frame away).
    if (Hint(memo).isEmpty() || memo->parentWidget()->isHidden()) return;
    form.RunCommand([&] { form.Session.TypeText(Hint(memo), fileText(memo)); });
}

// The same as a step of its own.
void saveTextEditor(TFrmMain& form, TMemo* memo) {
    form.Session.SealTyping();
    typeIntoFile(form, memo);
    form.Session.SealTyping();
}

// Lets the person pick a text file and puts its text into the memo and the item's own file.
void openIntoTextEditor(TFrmMain& form, TMemo* memo) {
    if (!form.RunDialog(form.OpenDialogTxt, QStringLiteral("text"))) return;
    // A file that cannot be read changes neither the memo nor the item's file.
    if (!form.RunCommand([&] { memo->SetText(ReadTextFile(form.OpenDialogTxt.FileName, true)); })) return;
    saveTextEditor(form, memo);
}

}  // namespace

void TFrmMain::MemoE1KeyUp() { typeIntoFile(*this, MemoE1); }
void TFrmMain::MemoE2KeyUp() { typeIntoFile(*this, MemoE2); }
void TFrmMain::BtnE11Click() { openIntoTextEditor(*this, MemoE1); }
void TFrmMain::BtnE12Click() { saveTextEditor(*this, MemoE1); }
void TFrmMain::BtnE21Click() { openIntoTextEditor(*this, MemoE2); }
void TFrmMain::BtnE22Click() { saveTextEditor(*this, MemoE2); }

void TFrmMain::SaveOpenTexts() {
    // Hidden in the sense of the panel's own flag: the window itself may not be on screen.
    if (!PanelE1->isHidden()) typeIntoFile(*this, MemoE1);
    if (!PanelE2->isHidden()) typeIntoFile(*this, MemoE2);
    Session.SealTyping();
    // A subject typed but not yet left goes with the message too.
    ESUBJECTChange();
}
