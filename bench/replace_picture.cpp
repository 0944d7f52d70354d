// Replacing a picture as a whole process, for timing against ImageMagick's convert:
//   bench_replace_picture <photo.jpg> <copy of the result.jpg>
// starts the editor headless, makes a frame of the picture layout with its region cut to
// 240×160, double-clicks the picture, picks <photo.jpg>, answers Yes to the shrink question and
// copies the stored JPEG to the second path. bench/replace_picture.sh runs it against convert.
//   bench_replace_picture --start-only <photo.jpg> <result.jpg>
// does the same but for the double click and the copy: the editor's start and the frame, so that
// the replacing can be timed apart from them.

#include "bench/bench_answers.h"
#include "common/ui/modal.h"
#include "composer/UnitGlobalEdit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/window/UnitFrmMain.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool startOnly = argc == 4 && qstrcmp(argv[1], "--start-only") == 0;
    if (argc != 3 && !startOnly) {
        std::fprintf(stderr, "usage: bench_replace_picture [--start-only] <photo.jpg> <result.jpg>\n");
        return 2;
    }
    const QString photo = QString::fromLocal8Bit(argv[argc - 2]),
                  result = QString::fromLocal8Bit(argv[argc - 1]);
    QTemporaryDir dir;
    const QString appPath = dir.path() + u'/';
    QFile::copy(QStringLiteral(RESOURCES_DIR "/smil.tpl"), appPath + QStringLiteral("smil.tpl"));
    TGlobal global(appPath + QStringLiteral("composer"), QStringList());
    SetGlobal(&global);
    BenchAnswers answers("bench_replace_picture", photo);
    ui::setModal(&answers);
    {
        TFrmMain form;
        form.CurImg = form.ImgImg;
        form.BtnAppendFrame->click();
        SetAttrText(FindRegion(form.xdoc, QStringLiteral("id1_img1")), "height", QStringLiteral("50%"));
        form.ResetEditors();
        form.ShowCurrentFrame();
        if (!startOnly) {
            form.ImageE1DblClick(form.ImageE1);
            QFile::remove(result);
            QFile::copy(form.spath + QStringLiteral("id1_img1.jpg"), result);
        }
    }
    ui::setModal(nullptr);
    return answers.failed ? 1 : 0;
}
