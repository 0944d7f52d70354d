// The package assembler: one window; no arguments but --help and --version, no settings.
#include "common/program/program_options.h"
#include "common/program/translations.h"
#include "packer/Unit1.h"

#include <QApplication>

int main(int argc, char** argv) {
    const program::About about{"packer",
                               QStringLiteral("用法: packer\n"
                                              "tms保存器: 在窗口中选择至多十个文件, 保存为一个 .tms 彩信包.\n"
                                              "  -h, --help    显示本说明\n"
                                              "  --version     显示版本号\n"),
                               0};
    // An engaged optional ends the program even when the status it holds is 0, and does so before
    // QApplication, which needs a display, is built.
    if (const auto status = program::AnswerAboutOptions(argc, argv, about)) return *status;
    // Held in an optional so that its life spans just the QApplication constructor: reset() ends
    // it there, not at the end of main.
    std::optional<program::DisplayRequired> display(std::in_place, "packer");
    QApplication app(argc, argv);
    display.reset();
    program::InstallChineseTranslations();
    // Declared after app, so destroyed before it: widgets must not outlive the QApplication.
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
