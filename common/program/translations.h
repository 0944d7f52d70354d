#pragma once
// One language per program. The editor and the assembler speak Chinese, so Qt's own buttons and
// dialogs do too; the viewer and tmstool, whose own texts are written in English and translated,
// speak the language the user's locale asks for. Qt Core only, so that tmstool can use it.

#include <QLocale>

namespace program {

// Loads into the running application, for `language`, Qt's own catalogues (确定, 取消, the file
// dialog...), the message core's (its findings and errors) and, when `catalogue` is given, the
// program's own, built into it as ":/i18n/<catalogue>_<language>.qm". Whatever has no catalogue
// for the language stays as written: Qt's texts in English, the others in their source language.
void InstallTranslations(const QLocale& language, const char* catalogue = nullptr);

// Qt's catalogues in Chinese, for the programs whose texts are Chinese. Without the translation
// files installed, Qt's English stays.
void InstallChineseTranslations();

}  // namespace program
