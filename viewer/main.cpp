// Lumaret: plays a message package, or renders and describes it without a window.
#include "common/program/program_options.h"
#include "common/program/translations.h"
#include "viewer/command_line.h"
#include "viewer/viewer_window.h"

#include <fontconfig/fontconfig.h>
#include <QApplication>
#include <QGuiApplication>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    if (IsHeadless(arguments)) {
        // Reading fontconfig's configuration and caches is the longest step before a frame's text
        // can be drawn; it runs while the application starts and the message is read.
        std::thread fonts;
        if (arguments.first() == u"--render" || arguments.first() == u"--video") fonts = std::thread(FcInit);
        const auto fontsRead = [&fonts] {
            if (fonts.joinable()) fonts.join();
        };
        // Scripts have no display; nothing here is shown.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        program::InstallTranslations(QLocale::system(), "viewer");
        if (const auto status = program::AnswerAboutOptions(argc, argv, {"Lumaret", ViewerUsage()})) {
            fontsRead();
            return *status;
        }
        QTextStream out(stdout), err(stderr);
        const int code = RunHeadless(arguments, out, err, QDir::tempPath(), fontsRead);
        fontsRead();
        // All is written and the private folder is gone: the process ends without taking the
        // application and the font caches apart, which takes longer than a small render.
        std::fflush(nullptr);
        std::_Exit(code);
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
