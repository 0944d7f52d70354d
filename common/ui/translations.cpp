/*
 * Loads Qt's catalogue for Chinese as used in China; the application object must exist first,
 * because it becomes the translator's parent and keeps it alive, as installTranslator() takes no
 * ownership.
 */
#include "common/ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

void InstallChineseTranslations() {
    // "qt" covers qtbase and the other modules' catalogues.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace ui
