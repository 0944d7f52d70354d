// Choosing audio clips again and again as a whole process, for choose_clip.sh to set its peak
// memory against a run that does the same but for the choices:
//   bench_choose_clip COUNT [MiB, default 8]
// starts the editor headless with a player that plays nothing, makes a frame of the text layout,
// then COUNT times writes a clip of that size with content of its own, chooses it through
// "插入/更改音频" and removes it, so that every choice replaces the clip before it.
//   bench_choose_clip --reference COUNT [MiB]
// writes and removes the same clips without choosing them. Nothing here is a test.

#include "bench/bench_answers.h"
#include "common/ui/modal.h"
#include "composer/UnitGlobalEdit.h"
#include "composer/window/UnitFrmMain.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Playing is no part of what is measured.
class SilentPlayer : public MediaBackend {
    void Open(const QString&) override {}
    void Play() override {}
    void Pause() override {}
    void Stop() override {}
    void Close() override {}
    void SetDisplay(QWidget*) override {}
    void SetDisplayRect(const QRect&) override {}
};

// An AMR clip of `bytes` bytes whose content no other clip of the run has.
void writeClip(const QString& path, int n, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QByteArray piece(1 << 20, char(n));
    piece.replace(0, 6, "#!AMR\n");
    for (qint64 written = 0; written < bytes; written += piece.size()) {
        file.write(piece.constData(), std::min<qint64>(piece.size(), bytes - written));
        piece[6] = char(piece[6] + 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool reference = argc > 1 && qstrcmp(argv[1], "--reference") == 0;
    const int first = reference ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: bench_choose_clip [--reference] COUNT [MiB]\n");
        return 2;
    }
    const int count = std::atoi(argv[first]);
    const qint64 bytes = qint64(argc > first + 1 ? std::atoi(argv[first + 1]) : 8) << 20;
    QTemporaryDir dir;
    const QString appPath = dir.path() + u'/';
    QFile::copy(QStringLiteral(RESOURCES_DIR "/smil.tpl"), appPath + QStringLiteral("smil.tpl"));
    TGlobal global(appPath + QStringLiteral("composer"), QStringList());
    SetGlobal(&global);
    BenchAnswers answers("bench_choose_clip", appPath + QStringLiteral("clip.amr"));
    ui::setModal(&answers);
    {
        TFrmMain form;
        form.MediaPlayer1->SetBackend(std::make_unique<SilentPlayer>());
        // Clips within the limit are taken as they are, with no conversion offered.
        form.Limit.bytes = bytes * 2;
        form.CurImg = form.ImgText;
        form.BtnAppendFrame->click();
        for (int i = 0; i < count; ++i) {
            writeClip(answers.file, i, bytes);
            if (!reference) form.BtnAudio->click();
            QCoreApplication::processEvents();
            QFile::remove(answers.file);
        }
        if (!reference && form.Session.UndoSteps() == 0) {
            std::fprintf(stderr, "bench_choose_clip: no choice became a step\n");
            answers.failed = true;
        }
        form.Session.MarkSaved(QString());
    }
    ui::setModal(nullptr);
    return answers.failed ? 1 : 0;
}
