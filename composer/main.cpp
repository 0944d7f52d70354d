/*
 * Options that yield a status end the program before QApplication exists; otherwise the editor
 * gets the arguments without the program name.
 */
#include "common/program/program_options.h"
#include "composer/about_options.h"
#include "composer/window/UnitFrmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (const auto status = AnswerEditorAboutOptions(argc, argv)) return *status;
    std::optional<program::DisplayRequired> display(std::in_place, "composer");
    QApplication app(argc, argv);
    display.reset();
    return RunEditor(QCoreApplication::arguments().mid(1));
}
