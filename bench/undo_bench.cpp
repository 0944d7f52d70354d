// Undo and redo at 100 and at 1,000 frames, through the window's own commands: the median cost
// of taking back and doing again one appended frame, one deleted frame and one typed text, each
// as wall time and as the process's CPU time, and the ratio of 1,000 frames to 100 (10 would be
// linear). The two messages are built in turn, 100 then 1,000, as many pairs as asked; each
// figure is the median over the pairs, each ratio the median of the pairs' ratios.
// Its working folder is the build folder's "Editor".
//   cmake --build build-rel --target bench_undo
//   QT_QPA_PLATFORM=offscreen build-rel/bin/bench_undo [pairs, default 5]
// Measure a Release build without sanitizers; nothing here is a test.

#include "common/program/translations.h"
#include "composer/UnitGlobalEdit.h"
#include "composer/window/UnitFrmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

struct Cost {
    double wall = 0;
    double cpu = 0;
};

double cpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Each command is followed by the painting it causes, as a user would wait for it.
template <typename Command>
Cost measureCommand(Command command) {
    QElapsedTimer timer;
    const double cpu = cpuMillis();
    timer.start();
    command();
    QCoreApplication::processEvents();
    return {double(timer.nsecsElapsed()) / 1e6, cpuMillis() - cpu};
}

double middle(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Cost median(const std::vector<Cost>& costs) {
    std::vector<double> wall, cpu;
    for (const Cost& c : costs) {
        wall.push_back(c.wall);
        cpu.push_back(c.cpu);
    }
    return {middle(wall), middle(cpu)};
}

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
        undoAppend.push_back(measureCommand([&] { form->ActUndo->trigger(); }));
        redoAppend.push_back(measureCommand([&] { form->ActRedo->trigger(); }));
        form->ActUndo->trigger();

        form->GroupXClick(form->FrameX[frames / 2]);
        form->BtnDelFrame->click();
        undoDelete.push_back(measureCommand([&] { form->ActUndo->trigger(); }));
        redoDelete.push_back(measureCommand([&] { form->ActRedo->trigger(); }));
        form->ActUndo->trigger();

        form->Session.SealTyping();
        // Keys typed, then released.
        form->MemoE1->insertPlainText(QStringLiteral("abc"));
        form->MemoE1KeyUp();
        undoTyping.push_back(measureCommand([&] { form->ActUndo->trigger(); }));
        redoTyping.push_back(measureCommand([&] { form->ActRedo->trigger(); }));
        form->ActUndo->trigger();
    }
    expectFrames(*form, frames);
    form->Session.MarkSaved(QString());
    return {median(undoAppend), median(redoAppend), median(undoDelete),
            median(redoDelete), median(undoTyping), median(redoTyping)};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int repeats = 9;
    TGlobal global(QCoreApplication::applicationFilePath(), {});
    SetGlobal(&global);
    program::InstallChineseTranslations();
    ApplySkin();

    std::vector<Figures> small, large;
    for (int p = 0; p < pairs; ++p) {
        small.push_back(measure(100, repeats));
        large.push_back(measure(1000, repeats));
    }
    std::printf("pairs %d\n", pairs);
    // Each line: wall time at 100 and at 1,000 frames, then CPU time; medians over the pairs.
    const auto row = [&](const char* name, Cost Figures::*figure) {
        std::vector<Cost> x, y;
        std::vector<double> wallRatio, cpuRatio;
        for (int p = 0; p < pairs; ++p) {
            x.push_back(small[p].*figure);
            y.push_back(large[p].*figure);
            wallRatio.push_back(y.back().wall / x.back().wall);
            cpuRatio.push_back(y.back().cpu / x.back().cpu);
        }
        const Cost mx = median(x), my = median(y);
        std::printf(
            "%-12s at 100 %8.2f ms, at 1,000 %8.2f ms   ratio %5.2fx   cpu %8.2f ms, %8.2f ms   ratio "
            "%5.2fx\n",
            name, mx.wall, my.wall, middle(wallRatio), mx.cpu, my.cpu, middle(cpuRatio));
    };
    row("undo append", &Figures::undoAppend);
    row("redo append", &Figures::redoAppend);
    row("undo delete", &Figures::undoDelete);
    row("redo delete", &Figures::redoDelete);
    row("undo typing", &Figures::undoTyping);
    row("redo typing", &Figures::redoTyping);
    return 0;
}
