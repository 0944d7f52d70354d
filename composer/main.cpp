#include "composer/UnitGlobalEdit.h"
#include "composer/window/UnitFrmMain.h"

#include <QApplication>
#include <QScreen>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TGlobal global(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    SetGlobal(&global);
    QApplication::setApplicationDisplayName(QStringLiteral("彩信编辑器"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    TFrmMain form;
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    form.show();
    return QApplication::exec();
}
