/*
 * Keeps exceptions from leaving a handler, turning all but SilentAbort into an error box.
 */
#include "common/ui/guard.h"

#include "common/codepage/escaped_text.h"
#include "common/ui/modal.h"

#include <QString>

namespace ui {

void runGuarded(QWidget* owner, void (*call)(void*), void* context) {
    // SilentAbort derives from std::exception, so it must be caught first or it would show a box.
    try {
        call(context);
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        modal().error(owner, EscapeControls(QString::fromUtf8(e.what()), LineBreaks::Kept));
    } catch (...) {
        modal().error(owner, QStringLiteral("未知错误"));
    }
}

}  // namespace ui
