#include "common/program/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace program {

namespace {

void Install(const QLocale& language, const QString& catalogue, const QString& folder) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(language, catalogue, QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace

void InstallTranslations(const QLocale& language, const char* catalogue) {
    // "qt" covers qtbase and the other modules' catalogues.
    Install(language, QStringLiteral("qt"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The message core's findings and errors, in every program that reads messages.
    Install(language, QStringLiteral("message"), QStringLiteral(":/i18n"));
    // The reasons a picture file cannot be taken, in the programs that take one.
    Install(language, QStringLiteral("picture"), QStringLiteral(":/i18n"));
    if (catalogue) Install(language, QString::fromLatin1(catalogue), QStringLiteral(":/i18n"));
}

void InstallChineseTranslations() { InstallTranslations(QLocale(QLocale::Chinese, QLocale::China)); }

}  // namespace program
