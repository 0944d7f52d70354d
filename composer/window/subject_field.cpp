// "主题": the message's subject, the title its document keeps, edited in the status line.

#include "composer/window/UnitFrmMain.h"

void TFrmMain::ESUBJECTChange() {
    // The box of a failed change takes the focus, which ends the editing once more.
    if (SubjectChanging || !ESUBJECT->isModified()) return;
    SubjectChanging = true;
    // Refused, the field keeps what was typed: leaving it again tries again.
    if (RunCommand([this] { Session.SetSubject(ESUBJECT->text()); })) {
        ESUBJECT->setModified(false);
        ShowDocument();
    }
    SubjectChanging = false;
}

void TFrmMain::ShowSubject() {
    if (ESUBJECT->isModified()) return;
    const QString subject = Session.Subject();
    if (ESUBJECT->text() != subject) ESUBJECT->setText(subject);
}
