// Video and audio in the editor against the size limit: the conversion offered for a chosen clip
// no phone plays, "压缩到限额" converting clips as one step that undoes to the very bytes, the
// progress box's 取消, and 检查's reasons per content class. Clips are made by ffmpeg and sox here.

#include "common/message/check.h"
#include "common/picture/fit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/window/budget_windows.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/media_tools.h"
#include "tests/support/test_files.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <map>

namespace {

const QStringList kPicture = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25"};
const QStringList kTone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"};

class EditorMedia : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe", "sox"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/deps installs it)";
    }

    // A clip the person picks, made by ffmpeg outside the working folder.
    QString clip(const QString& name, const QStringList& arguments) {
        const QString folder = appPath() + QStringLiteral("我的 片段/");
        QDir().mkpath(folder);
        Ffmpeg(arguments + QStringList{folder + name});
        return folder + name;
    }
    // Three seconds of H.264 and AAC in MP4, as phones film today.
    QString mp4() {
        return clip(QStringLiteral("片.mp4"), kPicture + kTone +
                                                  QStringList{"-t", "3", "-c:v", "libx264", "-pix_fmt",
                                                              "yuv420p", "-c:a", "aac", "-shortest"});
    }
    QString mp3() {
        return clip(QStringLiteral("歌.mp3"), kTone + QStringList{"-t", "3", "-c:a", "libmp3lame"});
    }

    void show(int index) { form->GroupXClick(form->FrameX[index]); }
    QString src(int frame, const char* element) {
        return GetAttrText(GetParNode(form->xdoc, frame).child(element), "src");
    }
    // Chooses `file` for the video of frame `frame` (its audio when `audio`), answering the
    // conversion question with `answer` (0: no question is expected).
    void choose(int frame, const QString& file, bool audio, int answer) {
        show(frame);
        modal->expectOpenFile(file);
        if (answer) modal->expectQuestion(answer);
        if (audio)
            form->BtnAudio->click();
        else
            QTest::mouseDClick(form->PanelVideo, Qt::LeftButton);
        ASSERT_TRUE(modal->done());
    }
    void chooseLimitK(int k) {
        form->SizeMeter->click();
        auto* dialog = form->findChild<TFrmLimit*>();
        ASSERT_NE(dialog, nullptr);
        dialog->CmbLimit->setCurrentIndex(dialog->CmbLimit->findData(Preferences::kCustomLimit));
        dialog->EdCustom->setValue(k);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCoreApplication::processEvents();
    }
    // Clicks 取消 on the progress box titled `title` as soon as there is one.
    void cancelWhenShown(const QString& title) {
        auto* timer = new QTimer(form.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, title] {
            for (QProgressDialog* box : form->findChildren<QProgressDialog*>(QStringLiteral("FitProgress")))
                if (box->windowTitle() == title) {
                    box->findChild<QPushButton*>()->click();
                    timer->stop();
                }
        });
        timer->start();
    }

    // Everything a step could change: the document, every file of the working folder, the history.
    struct State {
        QString document;
        std::map<QString, QByteArray> files;
        size_t steps;
        bool operator==(const State& o) const {
            return document == o.document && files == o.files && steps == o.steps;
        }
    };
    State state() {
        State s{form->Memo1->Text(), {}, form->Session.UndoSteps()};
        for (const QString& name : workFiles()) s.files[name] = workFile(name);
        return s;
    }
    // The package a save writes now, which the meter must equal.
    qint64 savedBytes() {
        const QString path = appPath() + QStringLiteral("量.tms");
        QFile::remove(path);
        EXPECT_TRUE(form->SavePackage(path, false));
        return QFileInfo(path).size();
    }
};

// A chosen clip no phone plays, or alone over the limit, is offered a conversion: Yes writes the
// phone format into the working folder as one step, No takes the file as it is, Cancel takes
// nothing; a phone format within the limit is taken without a question.
TEST_F(EditorMedia, ChosenClipIsOfferedAConversion) {
    const QString video = mp4(), song = mp3();
    const QString amr = appPath() + QStringLiteral("我的 片段/声.amr");
    // At 12.2 kbit/s: within the carriers' limit, over one of 3K.
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-C", "7", "-t", "amr-nb", amr, "synth", "3",
                              "sine", "440"})
                  .status,
              0);
    // Ten seconds of H.263 at 256 kbit/s: a phone format, but over a limit of 100K.
    const QString h263 =
        clip(QStringLiteral("大.3gp"), kPicture + QStringList{"-t", "10", "-s", "176x144", "-r", "15", "-c:v",
                                                              "h263", "-b:v", "256k", "-f", "3gp"});
    const auto kb = [](const QString& file) { return mms::KilobytesUp(QFileInfo(file).size()); };
    makeFrame(form->ImgVideo);
    makeFrame(form->ImgText);
    const struct {
        const char* name;
        QString file;
        bool audio;
        int limitK;        // 0: the carriers' 300K
        QString question;  // empty: none is asked
        int answer;
        const char* src;     // after; empty: nothing taken
        QStringList codecs;  // of the file taken, as ffprobe names them; empty: the chosen bytes
        QSize size;
    } cases[] = {
        {"MP4, Yes",
         video,
         false,
         0,
         QStringLiteral("视频不是手机格式 (H.264 320×240, %1 KB), 转换为 3GP (MPEG-4 176×144)?")
             .arg(kb(video)),
         6,
         "id1_video.3gp",
         {"mpeg4", "amr_nb"},
         {176, 144}},
        {"MP4 under a limit of Video Basic, Yes",
         video,
         false,
         100,
         QStringLiteral("视频不是手机格式 (H.264 320×240, %1 KB), 转换为 3GP (H.263 176×144)?")
             .arg(kb(video)),
         6,
         "id1_video.3gp",
         {"h263", "amr_nb"},
         {176, 144}},
        {"MP4, No",
         video,
         false,
         0,
         QStringLiteral("视频不是手机格式 (H.264 320×240, %1 KB), 转换为 3GP (MPEG-4 176×144)?")
             .arg(kb(video)),
         7,
         "id1_video.mp4",
         {},
         {}},
        {"MP4, Cancel",
         video,
         false,
         0,
         QStringLiteral("视频不是手机格式 (H.264 320×240, %1 KB), 转换为 3GP (MPEG-4 176×144)?")
             .arg(kb(video)),
         2,
         "",
         {},
         {}},
        {"H.263 over 100K, Yes",
         h263,
         false,
         100,
         // QCIF's pixels are 12:11: it shows 192 wide.
         QStringLiteral("视频大于限额 (H.263 192×144, %1 KB), 转换为 3GP (H.263 176×144)?").arg(kb(h263)),
         6,
         "id1_video.3gp",
         {"h263"},
         {176, 144}},
        {"MP3, Yes",
         song,
         true,
         0,
         QStringLiteral("音频不是手机格式 (MP3, %1 KB), 转换为 AMR (AMR-NB)?").arg(kb(song)),
         6,
         "id2_text_audio.amr",
         {"amr_nb"},
         {}},
        {"AMR", amr, true, 0, QString(), 0, "id2_text_audio.amr", {}, {}},
        {"AMR over 3K, Yes",
         amr,
         true,
         3,
         QStringLiteral("音频大于限额 (AMR-NB, %1 KB), 转换为 AMR (AMR-NB)?").arg(kb(amr)),
         6,
         "id2_text_audio.amr",
         {"amr_nb"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->Limit = {Preferences::kCustomLimit, (c.limitK ? c.limitK : 300) * 1024LL};
        const int frame = c.audio ? 1 : 0;
        const State before = state();
        choose(frame, c.file, c.audio, c.question.isEmpty() ? 0 : c.answer);
        if (!c.question.isEmpty()) EXPECT_EQ(modal->shown.back().text, c.question);
        const QString taken = src(frame, c.audio ? "audio" : "video");
        if (!*c.src) {
            EXPECT_TRUE(state() == before) << "cancelled: nothing changes";
            continue;
        }
        ASSERT_EQ(taken, QString::fromLatin1(c.src));
        EXPECT_EQ(form->Session.UndoSteps(), before.steps + 1);
        EXPECT_EQ(form->MediaPlayer1->FileName, c.codecs.isEmpty() ? c.file : workPath() + taken)
            << "a conversion plays as the phone gets it";
        if (c.codecs.isEmpty()) {
            EXPECT_EQ(workFile(taken), ReadAll(c.file));
        } else {
            const ClipFacts after = ProbeClip(workPath() + taken), source = ProbeClip(c.file);
            EXPECT_EQ(after.codecs, c.codecs);
            EXPECT_NEAR(after.duration, source.duration, 0.1);
            if (c.size.isValid()) EXPECT_EQ(after.size, c.size);
            if (c.audio) EXPECT_EQ(after.sampleRate, 8000);
            if (c.limitK) EXPECT_LE(workFile(taken).size(), c.limitK * 1024);
        }
        form->ActUndo->trigger();
        EXPECT_TRUE(state() == before) << "one undo takes the choice back";
    }
}

// "压缩到限额" converts the clips with the pictures in one step; undone, the document and every
// file are the very bytes they were, the originals never having been touched.
TEST_F(EditorMedia, FitConvertsClipsInOneStepThatUndoesToTheVeryBytes) {
    makeFrame(form->ImgVideo);
    choose(0, mp4(), false, 7);
    makeFrame(form->ImgText);
    choose(1, mp3(), true, 7);
    const State before = state();
    const QString video = workPath() + QStringLiteral("id1_video.mp4");

    modal->expectInformation();
    form->BtnFit->click();
    ASSERT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().back().contains(QStringLiteral("2 个视频或音频已转换或压缩")))
        << modal->messages().back().toStdString();
    EXPECT_EQ(form->Session.UndoSteps(), before.steps + 1);
    EXPECT_EQ(src(0, "video"), QStringLiteral("id1_video.3gp"));
    EXPECT_EQ(src(1, "audio"), QStringLiteral("id2_text_audio.amr"));
    EXPECT_EQ(ProbeClip(workPath() + QStringLiteral("id1_video.3gp")).codecs,
              QStringList({"mpeg4", "amr_nb"}));
    EXPECT_NEAR(ProbeClip(workPath() + QStringLiteral("id1_video.3gp")).duration, ProbeClip(video).duration,
                0.1);
    EXPECT_EQ(ProbeClip(workPath() + QStringLiteral("id2_text_audio.amr")).codecs, QStringList({"amr_nb"}));
    const qint64 after = form->Session.PackageBytes();
    EXPECT_LE(after, 300 * 1024);
    EXPECT_EQ(after, savedBytes());

    form->ActUndo->trigger();
    EXPECT_TRUE(state() == before);
    EXPECT_EQ(src(0, "video"), QStringLiteral("id1_video.mp4"));
    EXPECT_EQ(form->Session.PackageBytes(), savedBytes());
    form->ActRedo->trigger();
    EXPECT_EQ(src(0, "video"), QStringLiteral("id1_video.3gp"));
    EXPECT_EQ(form->Session.PackageBytes(), after);
}

// 取消 on the progress box of the fit or of a chosen clip's conversion leaves everything as it was.
TEST_F(EditorMedia, CancelLeavesEverythingAsItWas) {
    const QString video = mp4();
    makeFrame(form->ImgVideo);
    const struct {
        const char* box;
        std::function<void()> before, start;
    } cases[] = {
        {"转换视频", [] {},
         [&] {
             modal->expectOpenFile(video);
             modal->expectQuestion(6);
             QTest::mouseDClick(form->PanelVideo, Qt::LeftButton);
         }},
        {"压缩到限额", [&] { choose(0, video, false, 7); }, [&] { form->BtnFit->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        c.before();
        const State before = state();
        const qsizetype shown = modal->messages().size();
        cancelWhenShown(QString::fromUtf8(c.box));
        c.start();
        ASSERT_TRUE(modal->done());
        EXPECT_TRUE(state() == before);
        EXPECT_EQ(modal->messages().size(), shown) << modal->messages().join(u'\n').toStdString();
    }
}

// 检查 says why the message is outside each smaller content class, as tmstool check does.
TEST_F(EditorMedia, CheckGivesTheReasonsPerContentClass) {
    makeFrame(form->ImgVideo);
    choose(0, mp4(), false, 7);
    const auto reasons = [this] {
        form->BtnCheck->click();
        auto* check = form->findChild<TFrmCheck*>();
        std::map<QString, QString> byClass;
        for (int i = 0; check && i < check->ListFindings->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = check->ListFindings->topLevelItem(i);
            if (row->text(1) == QStringLiteral("不符合")) byClass[row->text(2)] = row->text(3);
        }
        return std::pair{byClass, check ? check->LblClass->text() : QString()};
    };
    const auto [outside, verdict] = reasons();
    EXPECT_EQ(verdict, QStringLiteral("不符合任何 MMS 内容类别"));
    ASSERT_EQ(outside.size(), mms::ContentClasses().size());
    // The core's words (the editor shows them from its Chinese catalogue).
    EXPECT_EQ(outside.at(QStringLiteral("Text")),
              QStringLiteral("id1_video.mp4 is video/mp4, which the class does not carry"));
    EXPECT_EQ(outside.at(QStringLiteral("Video Rich")),
              QStringLiteral("id1_video.mp4 holds H.264 video, which the class does not carry"));

    modal->expectInformation();
    form->BtnFit->click();
    ASSERT_TRUE(modal->done());
    const auto [smaller, fits] = reasons();
    EXPECT_EQ(fits, QStringLiteral("符合的内容类别: Video Rich (300K 以内)"));
    EXPECT_EQ(smaller.size(), 4u);
    EXPECT_EQ(smaller.at(QStringLiteral("Video Basic")),
              QStringLiteral("id1_video.3gp holds MPEG-4 Part 2 video, which the class does not carry"));
}

// The fit's progress hook hears of each file and how far its encoding is, and stops the fit.
TEST(FitProgress, NamesEachFileAndStopsTheFitWhenAsked) {
    QTemporaryDir dir;
    // Long enough for the conversion to be heard of while it runs.
    Ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30"} + kTone +
           QStringList{"-t", "20", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                       dir.filePath("v.mp4")});
    WriteFile(dir.filePath("smil.smil"),
              "<smil><head><layout><root-layout width=\"176\" height=\"144\"/>"
              "<region id=\"V\" left=\"0\" top=\"0\" width=\"176\" height=\"144\"/></layout></head>"
              "<body><par><video src=\"v.mp4\" region=\"V\"/></par></body></smil>");
    const mms::MessageSource source = mms::MessageSource::folder(dir.path(), {"smil.smil", "v.mp4"});
    const mms::Message message = mms::ReadMessage(source);
    mms::FitOptions options;
    options.media = true;
    QStringList files;
    int latest = -1;
    options.progress = [&](const QString& file, int percent) {
        files << file;
        EXPECT_TRUE(percent >= -1 && percent <= 100) << percent;
        latest = std::max(latest, percent);
        return true;
    };
    const mms::FitPlan plan = mms::FitToBudget(message, source, 200 * 1024, 100 * 1024, options);
    EXPECT_EQ(plan.files.count("v.mp4"), 1u);
    files.removeDuplicates();
    EXPECT_EQ(files, QStringList{"v.mp4"});
    EXPECT_GT(latest, 0);

    // Stopped once the conversion is under way: nothing is handed back, and the hook hears no more.
    int after = 0;
    bool stopped = false;
    options.progress = [&](const QString&, int percent) {
        after += stopped;
        stopped = stopped || percent >= 0;
        return !stopped;
    };
    EXPECT_THROW(mms::FitToBudget(message, source, 200 * 1024, 100 * 1024, options), media::Cancelled);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(after, 0);
}

}  // namespace
