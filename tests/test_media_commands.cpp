/*
 * Drives the editor's video and audio commands as a person would, by double-click and button, and
 * checks what each leaves behind. A test makes a frame, queues the answers for the dialogs,
 * triggers the command, then compares the document in memory, the SMIL tab, the files in the
 * working folder and the calls the player received. The dialog and player records grow through a
 * test, so they are cleared just before the step under test. The last tests look at the libraries
 * mapped into the process, and so depend on nothing having loaded them earlier.
 */
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "tests/support/failing_disk.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>

namespace {

// The box is expected to hold this note, a line break as \r\n, then the player's own reason.
const QString kVideoNote = QStringLiteral("以下错误仅供参考,有的视频格式本编辑器不支持，但手机支持，如rm");
const QString kAudioNote = QStringLiteral("以下错误仅供参考,有的音频格式本编辑器不支持，但手机支持");

// The marks a chosen clip must start with to be taken as video or audio.
const QByteArray kVideoMark("\0\0\0\x14" "ftyp3gp4", 12);
// No length is given, as this mark has no zero byte. The video mark starts with zeros and would
// come out empty without its 12.
const QByteArray kAudioMark("#!AMR\n");

// A clip's mark, then bytes no player makes sense of, different for every seed; `size` in all.
QByteArray noise(int size, quint32 seed, const QByteArray& mark = kVideoMark) {
    // The same seed gives the same bytes on every run, so a copy can be compared with what was
    // picked.
    QRandomGenerator random(seed);
    // The mark counts towards `size`, which must not be smaller: 300 with the 12-byte video mark
    // leaves 288 random bytes.
    QByteArray bytes(size - mark.size(), '\0');
    for (char& b : bytes) b = char(random.bounded(256));
    return mark + bytes;
}

class MediaCommandsTest : public FrameTest {
protected:
    // A file the person picks, outside the working folder.
    QString pick(const QString& name, const QByteArray& bytes) {
        // The folder name has a space and Chinese characters, so every picked file also tests such
        // paths.
        const QString folder = appPath() + QStringLiteral("我的 片段/");
        // `name` may bring a folder of its own, as "folder.d/clip" does, so the parent of the
        // whole path is created.
        QDir().mkpath(QFileInfo(folder + name).path());
        WriteFile(folder + name, bytes);
        return folder + name;
    }
    // Makes frame `index` current as a click on its tile does.
    void show(int index) { form->GroupXClick(form->FrameX[index]); }
    // Looked up anew on each call, so it follows the current frame after makeFrame or show. Frames
    // count from 0.
    pugi::xml_node currentPar() { return GetParNode(form->xdoc, form->Session.CurrentFrame); }
    QString src(const char* element) { return GetAttrText(currentPar().child(element), "src"); }

    // Picks `path` (nullopt: cancels); `box` when the command is to show one box after the dialog.
    void chooseVideo(const std::optional<QString>& path, bool box = false) {
        // Answers are queued before the double-click because the dialogs come up while it is being
        // handled: first the file dialog, then the box.
        modal->expectOpenFile(path);
        if (box) modal->expectInformation();
        QTest::mouseDClick(form->PanelVideo, Qt::LeftButton);
    }
    void chooseAudio(const std::optional<QString>& path, bool box = false) {
        modal->expectOpenFile(path);
        if (box) modal->expectInformation();
        // click() does nothing on a disabled button, so this works only where the audio command is
        // enabled for the current frame.
        form->BtnAudio->click();
    }

    // The document in memory, in the SMIL tab and on disk, to show that nothing changed.
    QStringList documentNow() {
        // The disk file is taken as hex, so a change in any byte shows, even one that decoding to
        // text would hide.
        return {SerializeDocument(form->xdoc), form->Memo1->Text(),
                QString::fromLatin1(workFile(QStringLiteral("smil.smil")).toHex())};
    }
};

TEST_F(MediaCommandsTest, VideoThePlayerCannotPlayIsCopiedNamedAndReported) {
    makeFrame(form->ImgVideo);
    // Marked saved once the frame exists, so that HasSave() being false at the end is due to the
    // chosen video alone.
    form->Session.MarkSaved(QString());
    const QByteArray clip = noise(5000, 1);
    const QString chosen = pick(QStringLiteral("clip.rm"), clip);
    media->calls.clear();
    // The player's open fails with this reason, so the calls expected below end at open, with no
    // play.
    media->failOpenWith = QStringLiteral("无法识别的视频格式");
    chooseVideo(chosen, true);

    // Entry 0 is the file dialog, recorded with its filter as text, and entry 1 is the box.
    // ASSERT, because both are indexed next.
    ASSERT_EQ(modal->shown.size(), 2u);
    EXPECT_EQ(modal->shown[0].text, QStringLiteral("所有文件(*.*)|*.*"));
    EXPECT_EQ(modal->shown[1].caption, QStringLiteral("信息"));
    EXPECT_EQ(modal->shown[1].text, kVideoNote + QStringLiteral("\r\n无法识别的视频格式"));
    // The clip is copied and named in the document although the player refused it; a failed open
    // does not undo the insert.
    EXPECT_EQ(workFile(QStringLiteral("id1_video.rm")), clip);
    EXPECT_EQ(src("video"), QStringLiteral("id1_video.rm"));
    // Committed: the SMIL tab and the file on disk name the copy.
    EXPECT_TRUE(form->Memo1->Text().contains(QStringLiteral("src=\"id1_video.rm\"")));
    EXPECT_EQ(QString::fromUtf8(workFile(QStringLiteral("smil.smil"))), form->Memo1->Text());
    // The chosen file, not the copy, goes to the player, shown in the video panel.
    EXPECT_EQ(media->calls, (QStringList{"close", "display", "rect 0,0,240,320", "open " + chosen}));
    EXPECT_EQ(media->display, form->PanelVideo);
    EXPECT_FALSE(form->MediaPlayer1->isHidden());
    EXPECT_FALSE(form->HasSave()) << "a chosen video is a change to save";
}

// The copy's name is the frame's id, "_video" and the part of the file name from its last dot:
// clip.tar.gz gives id1_video.gz, and a name without a dot gives id1_video.
TEST_F(MediaCommandsTest, VideoCopyTakesTheExtensionOfTheChosenFileName) {
    makeFrame(form->ImgVideo);
    const struct {
        const char* chosen;
        const char* copy;
    } cases[] = {
        {"clip.3gp", "id1_video.3gp"}, {"clip.tar.gz", "id1_video.gz"},
        {"clip", "id1_video"},         {"folder.d/clip", "id1_video"},  // a dot in the folder is no extension
        {"片段.MP4", "id1_video.MP4"},
    };
    quint32 seed = 10;
    for (const auto& c : cases) {
        // Seeds run from 11 to 15, so each case has its own bytes. It matters for "clip" and
        // "folder.d/clip", which share the copy id1_video: the second must replace the first one's
        // content.
        const QByteArray bytes = noise(300, ++seed);
        media->calls.clear();
        chooseVideo(pick(QString::fromUtf8(c.chosen), bytes));
        EXPECT_EQ(src("video"), QString::fromUtf8(c.copy)) << c.chosen;
        EXPECT_EQ(workFile(QString::fromUtf8(c.copy)), bytes) << c.chosen;
        EXPECT_EQ(media->calls.last(), QStringLiteral("play")) << c.chosen;
    }
    EXPECT_TRUE(modal->messages().isEmpty());
}

// The two clips differ in extension, so their copies have different names and the first stays on
// disk while the frame names only the second.
TEST_F(MediaCommandsTest, SecondVideoLeavesTheFirstCopyUnreferenced) {
    makeFrame(form->ImgVideoText);
    const QByteArray first = noise(400, 2), second = noise(700, 3);
    chooseVideo(pick(QStringLiteral("a.3gp"), first));
    chooseVideo(pick(QStringLiteral("b.mp4"), second));
    EXPECT_EQ(src("video"), QStringLiteral("id1_video.mp4"));
    EXPECT_EQ(workFile(QStringLiteral("id1_video.mp4")), second);
    EXPECT_EQ(workFile(QStringLiteral("id1_video.3gp")), first);
    EXPECT_FALSE(form->Memo1->Text().contains(QStringLiteral("id1_video.3gp")));
    EXPECT_EQ(currentPar().select_nodes("video").size(), 1u);
}

TEST_F(MediaCommandsTest, AudioIsAddedOnceAfterTheVisualItemsThenOnlyChanged) {
    makeFrame(form->ImgText);
    form->Session.MarkSaved(QString());
    const QByteArray song = noise(900, 4, kAudioMark), other = noise(600, 5, kAudioMark);
    const QString chosen = pick(QStringLiteral("song.amr"), song);
    media->calls.clear();
    chooseAudio(chosen);

    EXPECT_EQ(modal->shown[0].text, QStringLiteral("所有文件(*.*)|*.*"));
    EXPECT_EQ(NodeMarkup(currentPar().last_child()), QStringLiteral("<audio src=\"id1_text_audio.amr\"/>"));
    // name() is a plain char pointer; wrapped in QLatin1String, the text is compared and not the
    // address.
    EXPECT_EQ(QLatin1String(currentPar().last_child().previous_sibling().name()), QLatin1String("text"));
    EXPECT_EQ(workFile(QStringLiteral("id1_text_audio.amr")), song);
    EXPECT_TRUE(form->Memo1->Text().contains(QStringLiteral("<audio src=\"id1_text_audio.amr\"/>")));
    // Sound gets no display or rect call, unlike a video, and play follows because this open
    // succeeds.
    EXPECT_EQ(media->calls, (QStringList{"close", "open " + chosen, "play"}));
    EXPECT_FALSE(form->MediaPlayer1->isHidden());

    // The second insert reuses the item: only its src and the copy change.
    const QString before = NodeMarkup(currentPar());
    media->failOpenWith = QStringLiteral("不支持的格式");
    chooseAudio(pick(QStringLiteral("song 2.wav"), other), true);
    QString expected = before;
    // Built from the markup before the command with just the file name replaced, so any other
    // change to the frame fails the comparison.
    expected.replace(QStringLiteral("id1_text_audio.amr"), QStringLiteral("id1_text_audio.wav"));
    EXPECT_EQ(NodeMarkup(currentPar()), expected);
    EXPECT_EQ(workFile(QStringLiteral("id1_text_audio.wav")), other);
    // messages() holds the boxes only; the file dialogs appear in `shown` alone.
    EXPECT_EQ(modal->messages(), QStringList{kAudioNote + QStringLiteral("\r\n不支持的格式")});
    EXPECT_FALSE(form->HasSave()) << "a chosen audio is a change to save";
}

// The second frame's first item is an image, id2_img1, so the sound becomes id2_img1_audio.wav.
TEST_F(MediaCommandsTest, AudioIsNamedAfterTheFramesFirstItem) {
    makeFrame(form->ImgText);
    makeFrame(form->ImgMTM);
    // The length is needed because of the zero bytes: 4 for RIFF, 4 zeros and 4 for WAVE.
    const QByteArray wave("RIFF\0\0\0\0WAVE", 12);
    chooseAudio(pick(QStringLiteral("a.wav"), wave));
    EXPECT_EQ(src("audio"), QStringLiteral("id2_img1_audio.wav"));
    EXPECT_EQ(workFile(QStringLiteral("id2_img1_audio.wav")), wave);
}

TEST_F(MediaCommandsTest, ClearAudioRemovesTheItemAndStopsThePlayer) {
    makeFrame(form->ImgText);
    chooseAudio(pick(QStringLiteral("song.amr"), "#!AMR\n"));
    const QString withAudio = NodeMarkup(currentPar());
    media->calls.clear();
    form->BtnAudioClear->click();

    EXPECT_FALSE(currentPar().child("audio"));
    EXPECT_FALSE(form->Memo1->Text().contains(QStringLiteral("audio")));
    EXPECT_EQ(QString::fromUtf8(workFile(QStringLiteral("smil.smil"))), form->Memo1->Text());
    EXPECT_EQ(media->calls, QStringList{"close"});
    EXPECT_TRUE(form->MediaPlayer1->isHidden());
    EXPECT_TRUE(form->MediaPlayer1->FileName.isEmpty());
    // Clearing takes the item out of the document but leaves the copied file in the working
    // folder.
    EXPECT_EQ(workFile(QStringLiteral("id1_text_audio.amr")), QByteArray("#!AMR\n"));
    EXPECT_NE(NodeMarkup(currentPar()), withAudio);
}

TEST_F(MediaCommandsTest, ClearAudioWithoutAudioChangesNothingAndPlaybackGoesOn) {
    makeFrame(form->ImgVideoText);
    const QString chosen = pick(QStringLiteral("clip.3gp"), kVideoMark);
    chooseVideo(chosen);
    const QStringList before = documentNow();
    media->calls.clear();
    // Called directly, as click() on a disabled button would never reach the handler.
    form->BtnAudioClearClick();  // the button is disabled here; the handler must not rely on it
    EXPECT_EQ(documentNow(), before);
    EXPECT_TRUE(media->calls.isEmpty());
    EXPECT_FALSE(form->MediaPlayer1->isHidden());
    EXPECT_EQ(form->MediaPlayer1->FileName, chosen);
}

TEST_F(MediaCommandsTest, CancelledDialogChangesNothingAndKeepsPlaying) {
    makeFrame(form->ImgVideo);
    chooseVideo(pick(QStringLiteral("clip.3gp"), kVideoMark));
    makeFrame(form->ImgText);
    chooseAudio(pick(QStringLiteral("a.amr"), kAudioMark));
    const QStringList before = documentNow();
    const QStringList files = workFiles();
    media->calls.clear();

    chooseAudio(std::nullopt);
    EXPECT_TRUE(media->calls.isEmpty());
    show(0);
    // Changing frames may itself reach the player, so the record is emptied again and only the
    // cancelled dialog counts.
    media->calls.clear();
    chooseVideo(std::nullopt);
    EXPECT_TRUE(media->calls.isEmpty());
    EXPECT_FALSE(form->MediaPlayer1->isHidden());
    // The snapshot was taken with the second frame current, so this also shows that switching
    // frames leaves the document as it was.
    EXPECT_EQ(documentNow(), before);
    EXPECT_EQ(workFiles(), files);
    EXPECT_TRUE(modal->messages().isEmpty());
}

TEST_F(MediaCommandsTest, FailedCopyNamesTheFileAndLeavesDocumentAndOldCopyAlone) {
    makeFrame(form->ImgVideo);
    // Copied as id1_video.3gp, the very name large.3gp would get in the same frame, so the failed
    // copy has an older one to spare.
    const QByteArray good = noise(2000, 6);
    chooseVideo(pick(QStringLiteral("good.3gp"), good));
    makeFrame(form->ImgText);

    const QString missing = appPath() + QStringLiteral("我的 片段/不在.3gp");
    // Four times the 50000-byte limit set below, so the copy stops part of the way through.
    const QString large = pick(QStringLiteral("large.3gp"), noise(200000, 7));
    // Not an .amr: the link below lies under that copy's name.
    const QString largeAudio = pick(QStringLiteral("large.mid"), noise(200000, 9, "MThd"));
    // A link planted where the audio copy goes must not be written through.
    const QString victim = pick(QStringLiteral("victim.txt"), "keep");
    // The second frame's audio copy of an .amr file would be id2_text_audio.amr, so the link sits
    // exactly where clip.amr is to go.
    ASSERT_TRUE(QFile::link(victim, workPath() + QStringLiteral("id2_text_audio.amr")));
    const QString amr = pick(QStringLiteral("clip.amr"), "#!AMR\n");
    const struct {
        const char* name;
        int frame;
        bool audio;
        QString chosen;
        QString reason;
        // A function and not a ready limit, so that the limit starts only when its case runs; the
        // picked files themselves are larger than it allows.
        std::function<std::unique_ptr<FileSizeLimit>()> arrange;
    } cases[] = {
        {"video source gone", 0, false, missing, QString::fromLocal8Bit(std::strerror(ENOENT)), nullptr},
        {"audio source gone", 1, true, missing, QString::fromLocal8Bit(std::strerror(ENOENT)), nullptr},
        {"video onto a full disk", 0, false, large, StopReason(Stop::FileSizeLimit),
         [] { return std::make_unique<FileSizeLimit>(50000); }},
        {"audio onto a full disk", 1, true, largeAudio, StopReason(Stop::FileSizeLimit),
         [] { return std::make_unique<FileSizeLimit>(50000); }},
        {"audio onto a planted link", 1, true, amr, QStringLiteral("这是一个符号链接"), nullptr},
    };
    for (const auto& c : cases) {
        show(c.frame);
        const QStringList before = documentNow();
        const QStringList files = workFiles();
        modal->shown.clear();
        media->calls.clear();
        {
            // The limit lives to the end of this block, so it covers the command but not the
            // checks or the next case.
            auto limit = c.arrange ? c.arrange() : nullptr;
            if (c.audio)
                chooseAudio(c.chosen, true);
            else
                chooseVideo(c.chosen, true);
        }
        ASSERT_EQ(modal->messages().size(), 1) << c.name;
        const QString message = modal->messages()[0];
        EXPECT_TRUE(message.contains(c.chosen)) << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << c.name << ": " << message.toStdString();
        EXPECT_EQ(documentNow(), before) << c.name;
        EXPECT_EQ(workFiles(), files) << c.name;  // no half copy left behind
        // Only play is ruled out; other calls to the player are left open here.
        EXPECT_FALSE(media->calls.contains(QStringLiteral("play"))) << c.name;
    }
    EXPECT_EQ(workFile(QStringLiteral("id1_video.3gp")), good);
    EXPECT_FALSE(GetParNode(form->xdoc, 1).child("audio"));
    // Read through the link's target: a copy that followed the link would have replaced "keep".
    EXPECT_EQ(ReadAll(victim), QByteArray("keep"));
}

TEST_F(MediaCommandsTest, ChoosingTheCopyItselfKeepsItWhole) {
    makeFrame(form->ImgVideo);
    const QByteArray clip = noise(3000, 8);
    // pick also creates the folder that the second path below passes through before going back up.
    chooseVideo(pick(QStringLiteral("clip.3gp"), clip));
    const QStringList files = workFiles();

    // By its own path and by a way round through the program folder.
    for (const QString& path : {workPath() + QStringLiteral("id1_video.3gp"),
                                appPath() + QStringLiteral("我的 片段/../Editor/id1_video.3gp")}) {
        chooseVideo(path);
        // Opening the copy for writing before reading it would empty the source, as both are one
        // file. The second path is spelled differently, so comparing the path texts would not
        // notice that.
        EXPECT_EQ(workFile(QStringLiteral("id1_video.3gp")), clip) << path.toStdString();
        EXPECT_EQ(src("video"), QStringLiteral("id1_video.3gp"));
        EXPECT_EQ(workFiles(), files);
        EXPECT_EQ(media->calls.last(), QStringLiteral("play"));
    }
    EXPECT_TRUE(modal->messages().isEmpty());
}

}  // namespace

namespace {

// Searches the process's own memory map for a part of a library's path. It is also false if the
// map cannot be read, which the checks for true in both tests below would reveal.
bool mapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}
bool multimediaLoaded() { return mapped("libQt6Multimedia"); }

using ModulesTest = EditorTest;

// The editor's window comes up without Qt Multimedia and libheif; each loads with its first use,
// and the player's buttons have their icons once it is shown.
TEST_F(ModulesTest, WindowStartsWithoutTheModulesLibraries) {
    StartEditor();
    form->show();
    // Handles the events show() has queued, so that a library loaded while the window comes up is
    // counted too.
    QApplication::processEvents();
    EXPECT_FALSE(multimediaLoaded());
    EXPECT_FALSE(mapped("libheif"));
    // Asking for the picture filter is the first use that loads libheif, so the check that it is
    // absent must come before.
    EXPECT_FALSE(form->PictureFilter().isEmpty());
    EXPECT_TRUE(mapped("libheif"));

    form->MediaPlayer1->show();
    const QList<QToolButton*> buttons = form->MediaPlayer1->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 3);
    for (QToolButton* b : buttons) EXPECT_FALSE(b->icon().isNull());
}

// Qt Multimedia comes with the first media file the real player opens, not with the window; the
// player's own reasons still reach the editor through it.
TEST(MediaModule, LoadsWithTheFirstFileTheRealPlayerOpens) {
    // Fails at once if something earlier in the same process has loaded the library, since the
    // later checks would then prove nothing.
    ASSERT_FALSE(multimediaLoaded());
    TMediaPlayer player(nullptr);
    EXPECT_FALSE(multimediaLoaded());
    // Play and Close with no file set must neither fail nor load the library.
    player.Play();
    player.Close();
    EXPECT_FALSE(multimediaLoaded());

    player.FileName = QStringLiteral("/nonexistent/片段.3gp");
    try {
        player.Open();
        FAIL() << "a missing file opened";
    } catch (const EMediaError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(player.FileName)) << e.what();
    }
    // Loaded although the open failed: the attempt is enough, and the missing file is reported
    // after it.
    EXPECT_TRUE(multimediaLoaded());
}

}  // namespace
