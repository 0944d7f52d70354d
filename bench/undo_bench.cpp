// Undo and redo at 100 and at 1,000 frames, through the window's own commands: the median cost
// of taking back and doing again one appended frame, one deleted frame and one typed text, each
// as wall time and as the process's CPU time, and the ratio of 1,000 frames to 100 (10 would be
// linear). The two messages are built in turn, 100 then 1,000, as many pairs as asked; each
// figure is the median over the pairs, each ratio the median of the pairs' ratios.
// It works in a temporary program folder of its own.
//   cmake --build build-rel --target bench_undo
//   QT_QPA_PLATFORM=offscreen build-rel/bin/bench_undo [pairs, default 7]
// Measure a Release build without sanitizers; nothing here is a test.

#include "bench/window_bench.h"
#include "composer/window/UnitFrmMain.h"

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Figures {
    Cost undoAppend, redoAppend, undoDelete, redoDelete, undoTyping, redoTyping;
};

void expectFrames(const TFrmMain& form, int frames) {
    if (form.FrameX.size() == frames) return;
    std::fprintf(stderr, "the strip has %d tiles, not %d\n", int(form.FrameX.size()), frames);
    std::exit(1);
}

Figures measure(int frames, int repeats) {
    auto form = std::make_unique<TFrmMain>();
    form->show();
    QCoreApplication::processEvents();
    for (int i = 0; i < frames; ++i) form->BtnAppendFrame->click();
    QCoreApplication::processEvents();
    expectFrames(*form, frames);

    std::vector<Cost> undoAppend, redoAppend, undoDelete, redoDelete, undoTyping, redoTyping;
    for (int r = 0; r < repeats; ++r) {
        form->BtnAppendFrame->click();
        undoAppend.push_back(MeasureCommand([&] { form->ActUndo->trigger(); }));
        redoAppend.push_back(MeasureCommand([&] { form->ActRedo->trigger(); }));
        form->ActUndo->trigger();

        form->GroupXClick(form->FrameX[frames / 2]);
        form->BtnDelFrame->click();
        undoDelete.push_back(MeasureCommand([&] { form->ActUndo->trigger(); }));
        redoDelete.push_back(MeasureCommand([&] { form->ActRedo->trigger(); }));
        form->ActUndo->trigger();

        form->Session.SealTyping();
        // Keys typed, then released.
        form->MemoE1->insertPlainText(QStringLiteral("abc"));
        form->MemoE1KeyUp();
        undoTyping.push_back(MeasureCommand([&] { form->ActUndo->trigger(); }));
        redoTyping.push_back(MeasureCommand([&] { form->ActRedo->trigger(); }));
        form->ActUndo->trigger();
    }
    expectFrames(*form, frames);
    form->Session.MarkSaved(QString());
    return {Median(undoAppend), Median(redoAppend), Median(undoDelete),
            Median(redoDelete), Median(undoTyping), Median(redoTyping)};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int repeats = 9;
    BenchEditor editor;

    const Pairs<Figures> pairs(count, [&](int frames) { return measure(frames, repeats); });
    std::printf("pairs %d\n", count);
    pairs.print("undo append", "at 100", "at 1,000", &Figures::undoAppend);
    pairs.print("redo append", "at 100", "at 1,000", &Figures::redoAppend);
    pairs.print("undo delete", "at 100", "at 1,000", &Figures::undoDelete);
    pairs.print("redo delete", "at 100", "at 1,000", &Figures::redoDelete);
    pairs.print("undo typing", "at 100", "at 1,000", &Figures::undoTyping);
    pairs.print("redo typing", "at 100", "at 1,000", &Figures::redoTyping);
    return 0;
}
