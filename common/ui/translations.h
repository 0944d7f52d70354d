#pragma once
// The interface is Chinese; so are Qt's own buttons and dialogs.

namespace ui {

// Loads Qt's Chinese translations into the running application (确定, 取消, the file dialog...).
// Without the translation files installed, Qt's English stays.
void InstallChineseTranslations();

}  // namespace ui
