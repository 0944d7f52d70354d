#include "common/ui/translations.h"
#include "composer/UnitGlobalEdit.h"
#include "composer/about_options.h"
#include "composer/window/UnitFrmMain.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    if (const auto status = AnswerEditorAboutOptions(argc, argv)) return *status;
    QApplication app(argc, argv);
    TGlobal global(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    SetGlobal(&global);
    ui::InstallChineseTranslations();
    ApplySkin();

    TFrmMain form;
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    form.show();
    return QApplication::exec();
}
