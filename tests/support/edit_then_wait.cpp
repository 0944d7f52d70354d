// An editor that makes two frames and types into the second, then waits until it is killed:
//   edit_then_wait APP_PATH
// prints "ready" once the work is in its working folder.
#include "composer/UnitGlobalEdit.h"
#include "composer/window/UnitFrmMain.h"

#include <unistd.h>
#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: edit_then_wait APP_PATH\n");
        return 2;
    }
    const QString appPath = QString::fromLocal8Bit(argv[1]);
    TGlobal global(appPath + QStringLiteral("composer"), {});
    global.SettingsFile = appPath + QStringLiteral("settings.ini");
    SetGlobal(&global);
    TFrmMain form;
    form.BtnAppendFrame->click();
    form.BtnAppendFrame->click();
    form.MemoE1->insertPlainText(QStringLiteral("killed "));
    form.MemoE1KeyUp();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
