// Holds a working folder as a running editor does, until it is killed:
//   hold_working_folder ROOT
// prints the folder it holds on one line, then waits.
#include "composer/working_folder.h"

#include <unistd.h>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hold_working_folder ROOT\n");
        return 2;
    }
    WorkingFolder folder(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", folder.Path().toLocal8Bit().constData());
    std::fflush(stdout);
    for (;;) pause();
}
