// Frame commands at 100 and at 1,000 frames, through the window's own buttons and tiles: the time
// to build each strip with "追加帧" from an empty message and their ratio (10 would be linear), and
// the median cost of one append, one delete and one tile click on each strip, each as wall time
// and as the process's CPU time. The two strips are built in turn, 100 then 1,000, as many pairs
// as asked; each figure is the median over the pairs, each ratio the median of the pairs' ratios.
// It works in a temporary program folder of its own.
//   cmake --build build-rel --target bench_frames
//   QT_QPA_PLATFORM=offscreen build-rel/bin/bench_frames [pairs, default 7]
// Measure a Release build without sanitizers; nothing here is a test.

#include "bench/window_bench.h"
#include "composer/window/UnitFrmMain.h"

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Strip {
    Cost build;  // all frames, from the empty message
    Cost append, remove, click;
};

void clickTile(TFrmMain& form, int index) {
    QWidget* picture = form.FrameX.at(index)->findChild<TImage*>(QString(), Qt::FindDirectChildrenOnly);
    const QPointF at(picture->width() / 2.0, picture->height() / 2.0);
    const QPointF global = picture->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &event);
    }
}

Strip measure(int frames, int repeats) {
    auto form = std::make_unique<TFrmMain>();
    form->show();
    QCoreApplication::processEvents();
    Strip s{};
    s.build = MeasureCommand([&] {
        for (int i = 0; i < frames; ++i) {
            form->BtnAppendFrame->click();
            QCoreApplication::processEvents();
        }
    });
    if (form->FrameX.size() != frames) {
        std::fprintf(stderr, "the strip has %d tiles, not %d\n", int(form->FrameX.size()), frames);
        std::exit(1);
    }
    std::vector<Cost> append, remove, click;
    for (int r = 0; r < repeats; ++r) {
        // A far tile, so that the strip scrolls as it would for the user.
        click.push_back(MeasureCommand([&] { clickTile(*form, r % 2 ? 0 : frames - 1); }));
        clickTile(*form, frames - 1);
        append.push_back(MeasureCommand([&] { form->BtnAppendFrame->click(); }));
        remove.push_back(MeasureCommand([&] { form->BtnDelFrame->click(); }));
    }
    s.append = Median(append);
    s.remove = Median(remove);
    s.click = Median(click);
    form->Session.MarkSaved(QString());
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int repeats = 15;
    BenchEditor editor;

    const Pairs<Strip> pairs(count, [&](int frames) { return measure(frames, repeats); });
    std::printf("pairs %d\n", count);
    pairs.print("build", "100 frames", "1,000 frames", &Strip::build);
    pairs.print("append", "at 100", "at 1,000", &Strip::append);
    pairs.print("delete", "at 100", "at 1,000", &Strip::remove);
    pairs.print("tile click", "at 100", "at 1,000", &Strip::click);
    return 0;
}
