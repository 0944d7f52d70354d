/*
 * Prepares the editor for benchmarks and turns paired timings into one printed line. PrintRatio
 * divides the runs pair by pair, then summarises them through Median and Middle. The BenchEditor
 * constructor registers its global object, and the destructor clears that registration again.
 */
#include "bench/window_bench.h"

#include "common/program/translations.h"
#include "composer/window/UnitFrmMain.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>

double CpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Sorts its own copy, so the caller's order and iterators stay intact. Needs at least one value;
// an even count averages the middle two: 1, 2, 4, 9 gives 3.
double Middle(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Wall and CPU medians are taken separately, so they may come from different runs.
Cost Median(const std::vector<Cost>& costs) {
    std::vector<double> wall, cpu;
    for (const Cost& c : costs) {
        wall.push_back(c.wall);
        cpu.push_back(c.cpu);
    }
    return {Middle(wall), Middle(cpu)};
}

BenchEditor::BenchEditor() {
    const QString program = folder_.path() + u'/';
    QFile::copy(QStringLiteral(RESOURCES_DIR "/smil.tpl"), program + QStringLiteral("smil.tpl"));
    global_ = std::make_unique<TGlobal>(program + QStringLiteral("composer"), QStringList());
    SetGlobal(global_.get());
    program::InstallChineseTranslations();
    ApplySkin();
}

// Clears the pointer before the members go: global_ is destroyed first, then folder_ with its
// directory.
BenchEditor::~BenchEditor() { SetGlobal(nullptr); }

void PrintRatio(const char* name, const char* atSmall, const char* atLarge, const std::vector<Cost>& small,
                const std::vector<Cost>& large) {
    std::vector<double> wallRatio, cpuRatio;
    for (size_t p = 0; p < small.size() && p < large.size(); ++p) {
        wallRatio.push_back(large[p].wall / small[p].wall);
        cpuRatio.push_back(large[p].cpu / small[p].cpu);
    }
    // Without a pair there is no median or extreme to take.
    if (wallRatio.empty()) return;
    const auto [wallMin, wallMax] = std::minmax_element(wallRatio.begin(), wallRatio.end());
    const auto [cpuMin, cpuMax] = std::minmax_element(cpuRatio.begin(), cpuRatio.end());
    const Cost s = Median(small), l = Median(large);
    std::printf(
        "%-12s %s %8.2f ms, %s %8.2f ms  ratio %5.2fx (%.2f-%.2f)   cpu %8.2f ms, %8.2f ms  ratio %5.2fx "
        "(%.2f-%.2f)\n",
        name, atSmall, s.wall, atLarge, l.wall, Middle(wallRatio), *wallMin, *wallMax, s.cpu, l.cpu,
        Middle(cpuRatio), *cpuMin, *cpuMax);
}
