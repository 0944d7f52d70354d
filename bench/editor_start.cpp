// The editor's start as a whole process: the editor's own start-up up to its window being shown,
// then it quits, as bench_empty_window does for a bare Qt window.

#include "composer/window/UnitFrmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return RunEditor({}, true);
}
