// The package assembler: one window; no arguments, no settings.
#include "common/ui/translations.h"
#include "packer/Unit1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::InstallChineseTranslations();
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
