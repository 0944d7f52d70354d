#include "composer/window/message_boxes.h"

#include "common/codepage/escaped_text.h"
#include "common/ui/guard.h"
#include "common/ui/modal.h"

namespace {
QWidget* mainForm = nullptr;
}  // namespace

void SetMainForm(QWidget* form) { mainForm = form; }

void ShowInfo(const QString& text, bool abort) {
    // Line breaks are the editor's layout; any other control character, from a name or a reason
    // a file gave, is shown escaped.
    ui::modal().information(mainForm, QStringLiteral("信息"), EscapeControls(text, LineBreaks::Kept));
    if (abort) throw ui::SilentAbort();
}

int AskYesNoCancel(const QString& text) {
    return ui::modal().question(mainForm, QStringLiteral("信息"), EscapeControls(text, LineBreaks::Kept));
}
