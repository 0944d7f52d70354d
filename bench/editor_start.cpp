// The editor's start as a whole process: the same steps as the editor's main up to its window
// being shown, then it quits, as bench_empty_window does for a bare Qt window.

#include "common/ui/translations.h"
#include "composer/UnitGlobalEdit.h"
#include "composer/window/UnitFrmMain.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TGlobal global(QCoreApplication::applicationFilePath(), {});
    SetGlobal(&global);
    ui::InstallChineseTranslations();
    ApplySkin();

    TFrmMain form;
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    form.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
