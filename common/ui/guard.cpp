/*
 * Runs a callback and stops its exceptions here: SilentAbort ends it without a word, anything else
 * is shown through modal().
 */
#include "common/ui/guard.h"

#include "common/ui/modal.h"

#include <QString>

namespace ui {

void runGuarded(QWidget* owner, void (*call)(void*), void* context) {
    try {
        call(context);
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        modal().error(owner, QString::fromUtf8(e.what()));
    } catch (...) {
        modal().error(owner, QStringLiteral("未知错误"));
    }
}

}  // namespace ui
