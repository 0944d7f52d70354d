// The editor opening the package named on its command line, as a whole process, up to every tile in
// view showing its frame; then it quits, printing on standard error the longest time the event
// loop did not answer meanwhile and how many tiles show a picture. photos.sh times it against the empty
// editor's start.
//   bench_editor_open PACKAGE.tms FRAMES

#include "composer/window/UnitFrmMain.h"
#include "composer/window/controls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const int frames = args.value(1).toInt();
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* form = qobject_cast<TFrmMain*>(w);
            if (!form || !form->isVisible()) continue;
            if (since.isValid())
                longest = std::max(longest, since.restart());
            else
                since.start();
            if (form->FrameX.size() == frames && form->TilesDrawn()) {
                // What was drawn, so that a run that quit early shows as one.
                int drawn = 0;
                for (QGroupBox* tile : form->FrameX)
                    drawn +=
                        !tile->findChild<TImage*>(QString(), Qt::FindDirectChildrenOnly)->Picture().isNull();
                std::fprintf(stderr, "%d tiles drawn; event loop unanswered at most %lld ms\n", drawn,
                             qlonglong(longest));
                QCoreApplication::quit();
            }
        }
    });
    poll.start(1);
    return RunEditor({args.value(0)});
}
