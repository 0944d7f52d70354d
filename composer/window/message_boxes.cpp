/*
 * Both boxes go through ui::modal() with the form last given to SetMainForm as parent; before that
 * call the parent is null.
 */
#include "composer/window/message_boxes.h"

#include "common/ui/guard.h"
#include "common/ui/modal.h"

namespace {
QWidget* mainForm = nullptr;
}  // namespace

void SetMainForm(QWidget* form) { mainForm = form; }

void ShowInfo(const QString& text, bool abort) {
    ui::modal().information(mainForm, QStringLiteral("信息"), text);
    if (abort) throw ui::SilentAbort();
}

int AskYesNoCancel(const QString& text) {
    return ui::modal().question(mainForm, QStringLiteral("信息"), text);
}
