// Showing a frame whose picture is a 4000×3000 JPEG drawn "meet" into a 240×160 region, against
// decoding the same file at full size, in the same process:
//   bench_canvas                  time of both (Google Benchmark; compare the two medians)
//   bench_canvas --peak show|full the growth of the peak resident memory over one of them
// Measure in a Release build without sanitizers.

#include "composer/UnitGlobalEdit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/window/UnitFrmMain.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Made once by a child process, so that drawing it never counts in this process's peak memory.
const QString kPhoto = QStringLiteral("/tmp/bench_canvas_4000x3000.jpg");

void makePhoto(int argc, char** argv) {
    if (QFile::exists(kPhoto)) return;
    const pid_t child = fork();
    if (child == 0) {
        QGuiApplication app(argc, argv);
        QImage big(4000, 3000, QImage::Format_RGB32);
        QPainter p(&big);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, Qt::darkBlue);
        g.setColorAt(1, Qt::yellow);
        p.fillRect(big.rect(), g);
        p.end();
        _exit(big.save(kPhoto, "JPEG", 90) ? 0 : 1);
    }
    waitpid(child, nullptr, 0);
}

// An editor in a temporary program folder showing one frame of the picture layout.
struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<TGlobal> global;
    std::unique_ptr<TFrmMain> form;
    QString photo;

    Setup() {
        const QString app = dir.path() + u'/';
        QFile::copy(QStringLiteral(RESOURCES_DIR "/smil.tpl"), app + QStringLiteral("smil.tpl"));
        global = std::make_unique<TGlobal>(app + QStringLiteral("composer"), QStringList());
        SetGlobal(global.get());
        form = std::make_unique<TFrmMain>();
        // A frame of the picture layout, its region cut to half height: 240×160 on 240×320.
        form->CurImg = form->ImgImg;
        form->BtnAppendFrame->click();
        photo = form->spath + QStringLiteral("id1_img1.jpg");
        SetAttrText(FindRegion(form->xdoc, QStringLiteral("id1_img1")), "height", QStringLiteral("50%"));
        QFile::remove(photo);
        QFile::copy(kPhoto, photo);
    }
    void show() {
        form->ResetEditors();
        form->ShowCurrentFrame();
    }
};

Setup* setup = nullptr;

void BM_ShowFrameWithLargePicture(benchmark::State& state) {
    for (auto _ : state) setup->show();
}
BENCHMARK(BM_ShowFrameWithLargePicture)->Unit(benchmark::kMillisecond);

void BM_FullDecodeOfThePicture(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(QImage(setup->photo).width());
}
BENCHMARK(BM_FullDecodeOfThePicture)->Unit(benchmark::kMillisecond);

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    makePhoto(argc, argv);
    QApplication app(argc, argv);
    Setup s;
    setup = &s;
    if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
        const long before = peakKiB();
        if (std::strcmp(argv[2], "show") == 0)
            s.show();
        else
            benchmark::DoNotOptimize(QImage(s.photo).width());
        std::printf("%s: peak grew by %ld KiB\n", argv[2], peakKiB() - before);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
