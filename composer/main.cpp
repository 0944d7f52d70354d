/*
 * Answers the about options before a QApplication exists; otherwise runs the editor on the
 * remaining arguments.
 */
#include "composer/about_options.h"
#include "composer/window/UnitFrmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (const auto status = AnswerEditorAboutOptions(argc, argv)) return *status;
    QApplication app(argc, argv);
    return RunEditor(QCoreApplication::arguments().mid(1));
}
