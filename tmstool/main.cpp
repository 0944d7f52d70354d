// tmstool: packages on the command line, and messages exported for MMS gateways.
#include "common/program/program_options.h"
#include "common/program/translations.h"
#include "tmstool/tool.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // Must exist before app.arguments() is called.
    QCoreApplication app(argc, argv);
    program::InstallTranslations(QLocale::system(), "tmstool");
    if (const auto status = program::AnswerAboutOptions(argc, argv, {"tmstool", tmstool::Usage()}))
        return *status;
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = tmstool::Run(app.arguments().mid(1), out, err);
    // Flushed by hand to put remaining output before errors: the destructors run in reverse order
    // and would flush `err` first.
    out.flush();
    err.flush();
    return status;
}
