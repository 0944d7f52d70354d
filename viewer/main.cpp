// Lumaret: plays a message package, or renders and describes it without a window.
#include "common/program/program_options.h"
#include "common/program/translations.h"
#include "viewer/command_line.h"
#include "viewer/viewer_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleFactory>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    if (IsHeadless(arguments)) {
        // Scripts have no display; nothing here is shown.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        program::InstallTranslations(QLocale::system(), "viewer");
        if (const auto status = program::AnswerAboutOptions(argc, argv, {"Lumaret", ViewerUsage()}))
            return *status;
        QTextStream out(stdout), err(stderr);
        return RunHeadless(arguments, out, err);
    }

    std::optional<program::DisplayRequired> display(std::in_place, "Lumaret");
    QApplication app(argc, argv);
    display.reset();
    program::InstallTranslations(QLocale::system(), "viewer");
    QApplication::setApplicationDisplayName(QStringLiteral("Lumaret"));
    QApplication::setDesktopFileName(QStringLiteral("mms-lumaret"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QuitOnTerminationSignals();
    return RunWindow(arguments);
}
