#pragma once
// What the editor window's benchmarks share: the editor set up as the program sets it up, the cost
// of one command with the painting it causes, and the line that sets 100 frames against 1,000.

#include "composer/UnitGlobalEdit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// Wall time and the process's CPU time of one stretch, in milliseconds. The wall time also holds
// the waits for the disk; the CPU time is the editor's own work.
struct Cost {
    double wall = 0;
    double cpu = 0;
};

double CpuMillis();

// Runs `command`, then the painting it causes, as a user would wait for it.
template <typename Command>
Cost MeasureCommand(Command command) {
    QElapsedTimer timer;
    const double cpu = CpuMillis();
    timer.start();
    command();
    QCoreApplication::processEvents();
    return {double(timer.nsecsElapsed()) / 1e6, CpuMillis() - cpu};
}

// The median of each figure.
double Middle(std::vector<double> values);
Cost Median(const std::vector<Cost>& costs);

// The editor's globals, translations and skin, as the program starts them, in the QApplication
// already made. The program folder is a temporary one holding the template, so that a benchmark
// never empties the build folder's working folder, nor waits for an answer about the work an
// editor that was killed there left behind.
class BenchEditor {
public:
    BenchEditor();
    ~BenchEditor();

private:
    QTemporaryDir folder_;
    std::unique_ptr<TGlobal> global_;
};

// One line: the median wall time over the pairs at 100 (`small`) and at 1,000 frames (`large`),
// the median of the pairs' ratios (10 would be linear) with the least and the greatest, then the
// same for CPU time.
void PrintRatio(const char* name, const char* atSmall, const char* atLarge, const std::vector<Cost>& small,
                const std::vector<Cost>& large);

// The figures of `measure(frames)` at 100 and at 1,000 frames, taken alternately `count` times so
// that a drift of the machine's speed falls on both.
template <typename Figures>
class Pairs {
public:
    template <typename Measure>
    Pairs(int count, Measure measure) {
        for (int p = 0; p < count; ++p) {
            small_.push_back(measure(100));
            large_.push_back(measure(1000));
        }
    }
    // PrintRatio of one figure.
    void print(const char* name, const char* atSmall, const char* atLarge, Cost Figures::*figure) const {
        std::vector<Cost> x, y;
        for (std::size_t p = 0; p < small_.size(); ++p) {
            x.push_back(small_[p].*figure);
            y.push_back(large_[p].*figure);
        }
        PrintRatio(name, atSmall, atLarge, x, y);
    }

private:
    std::vector<Figures> small_, large_;
};
