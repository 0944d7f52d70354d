#include "common/codepage/codepage.h"
#include "common/presentation/renderer.h"
#include "common/program/translations.h"
#include "tests/support/media_tools.h"
#include "tests/support/message_fixture.h"
#include "tests/support/package_entries.h"
#include "tests/support/received_fixture.h"
#include "tests/support/scripted_modal.h"
#include "tests/support/signal_run.h"
#include "viewer/command_line.h"
#include "viewer/package_source.h"
#include "viewer/viewer_window.h"

#include <QAction>
#include <QBuffer>
#include <QColorSpace>
#include <QDirIterator>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTest>
#include <QToolButton>

// The fuzz target's entry; replayed here on every kept input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The viewer as a Chinese user sees it: its texts are compared in Chinese here. That English is
// shown otherwise is the install test's to check, on the installed programs.
class ChineseViewer : public ::testing::Environment {
public:
    void SetUp() override {
        program::InstallTranslations(QLocale(QLocale::Chinese, QLocale::China), "viewer");
    }
};
// The variable exists so that the registration runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment, so nothing here deletes it, and SetUp runs
// once ahead of the first test.
const auto* const chinese = ::testing::AddGlobalTestEnvironment(new ChineseViewer);

// Records what the window asks of the media.
class FakeMedia : public FrameMedia {
public:
    // Only a reference is kept, so the list must outlive the fake and the window that owns it.
    explicit FakeMedia(QStringList& calls) : calls_(calls) {}
    // Logs the duration as the document spells it, not in milliseconds: the second frame of the
    // timed message gives "start 1500ms play".
    void start(const mms::Frame& frame, bool play) override {
        calls_ << QStringLiteral("start %1 %2").arg(frame.dur, play ? "play" : "paused");
    }
    void pause() override { calls_ << "pause"; }
    void resume() override { calls_ << "resume"; }
    // Leaves no trace, so the call lists the tests compare hold no entry for a stop.
    void stop() override {}

private:
    QStringList& calls_;
};

// A package folder and a separate parent for the viewer's private folders; nothing may appear
// anywhere else, and the private folders must be gone once the package is closed.
class Viewer : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folders.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(packages()));
        ASSERT_TRUE(QDir().mkpath(temp()));
    }
    // Ends in a slash while temp() does not; strays() and the places that append a file name rely
    // on that difference. The space and the Chinese characters take every package path through
    // non-ASCII handling.
    QString packages() const { return root_.path() + "/包 文件夹/"; }
    QString temp() const { return root_.path() + "/tmp"; }
    QString package(const QString& name = "m.tms") const { return packages() + name; }

    // Everything under the root but the two folders and the packages.
    QStringList strays() const {
        QStringList out;
        // Hidden and system entries are included and subfolders are entered, so a leftover cannot
        // escape by its name or its depth.
        QDirIterator it(root_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Only the two folders themselves are excused, not what they hold: a private folder
            // left in temp() is reported, and so is each file in it.
            if (path + u'/' == packages() || path == temp()) continue;
            // Just the .tms entries directly in the package folder are excused. A test that puts a
            // .png or .mms there must remove it before it expects an empty list.
            if (QFileInfo(path).absolutePath() + u'/' == packages() && path.endsWith(".tms")) continue;
            out << path.mid(root_.path().size());
        }
        return out;
    }
    // The message OpenPackage fails with; empty when it opens.
    QString openError(const QString& path) {
        try {
            // The opened package lives only inside this block, so its private folder should
            // already be gone when the caller asks for strays(). Any exception other than
            // ViewerError goes through and fails the test.
            OpenedPackage opened = OpenPackage(path, temp());
            EXPECT_TRUE(opened.mediaFolder().startsWith(temp() + "/Lumaret-"));
            return {};
        } catch (const ViewerError& e) {
            return QString::fromUtf8(e.what());
        }
    }
    // A three-frame message of 2 s, 1.5 s and 5 s.
    void packTimedMessage() {
        EditorMessage m;
        m.addFrame("ImgText", "2s");
        m.addFrame("ImgTextImg", "1500ms");
        m.addFrame("ImgImg", "5s");
        m.pack(package());
    }
    // Each call starts with empty strings and replaces what the caller passed, so a check sees the
    // output of the latest run only. The parent for private folders is temp(), where strays()
    // would notice a leftover.
    int headless(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        QTextStream os(&o), es(&e);
        const int code = RunHeadless(args, os, es, temp());
        if (out) *out = o;
        if (err) *err = e;
        return code;
    }

    QStringList calls_;

private:
    // Removes the whole tree when destroyed. Members of a derived fixture go first, so a window
    // still holding a package is closed before its folder's parent disappears.
    QTemporaryDir root_;
};

TEST_F(Viewer, TheDocumentIsTheFirstSmilEntry) {
    // The duration serves as a marker: each candidate entry gets a different one, so the duration
    // of the only frame tells which entry was read. The template is copied for each use because
    // replace() changes the array in place.
    const QByteArray doc = "<smil><body><par dur=\"%1\"/></body></smil>";
    // In the second case x.txt is passed over, B.SMIL counts despite its capitals and wins over
    // the later a.smil, so "3s" is expected.
    const struct {
        const char* name;
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        const char* dur;
    } cases[] = {
        // In package order, as every program takes it: smil.smil has no precedence.
        {"smil.smil after another",
         {{"a.smil", QByteArray(doc).replace("%1", "1s")},
          {"smil.smil", QByteArray(doc).replace("%1", "2s")}},
         "1s"},
        {"first of two",
         {{"x.txt", "x"},
          {"B.SMIL", QByteArray(doc).replace("%1", "3s")},
          {"a.smil", QByteArray(doc).replace("%1", "4s")}},
         "3s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package::Writer writer;
        for (const auto& [name, bytes] : c.entries) writer.add(name.toStdString(), bytes.toStdString());
        package::writePackageFile(package(), writer.bytes());
        const OpenedPackage opened = OpenPackage(package(), temp());
        ASSERT_EQ(opened.message.frames.size(), 1);
        EXPECT_EQ(opened.message.frames[0].dur, c.dur);
    }
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
}

TEST_F(Viewer, BadInputIsAMessageNamingTheFileAndTheReason) {
    const QString prefix = "无法播放“" + package() + "”: ";
    const struct {
        const char* name;
        QByteArray bytes;
        QString said;
    } cases[] = {
        {"empty package", {}, "没有可以播放的帧"},
        {"nothing to show", RawEntryBytes("a.bin", QByteArray(8, '\0')), "没有可以播放的帧"},
        {"not a package", "<smil></smil>", "不是完好的彩信包"},
        {"document that does not parse", RawEntryBytes("smil.smil", "<smil><body>"),
         "没有可以播放的帧: 条目 smil.smil: 文档不是 XML"},
        {"document without elements", RawEntryBytes("smil.smil", "just text"),
         "没有可以播放的帧: 条目 smil.smil: 文档不是 XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(package(), c.bytes);
        const QString error = openError(package());
        EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.said)) << error.toStdString();
    }
    EXPECT_EQ(openError(package("missing.tms")), "无法播放“" + package("missing.tms") + "”: 文件不存在");
    // A folder is no package file.
    EXPECT_TRUE(openError(packages()).contains("不是普通文件"));
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
}

// A received message, a PDU or a MIME message whatever its name, plays as its import: its frames,
// texts and picture, the subject as the window's title; cut short, it is a message naming it.
TEST_F(Viewer, ReceivedMessagesPlayWithTheirSubjectAsTitle) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"received.mms", received::Pdu()},
                 {"received.eml", received::Eml()},
                 {"pdu named as a package.tms", received::Pdu()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = packages() + c.name;
        WriteFile(path, c.bytes);
        OpenedPackage opened = OpenPackage(path, temp());
        EXPECT_EQ(opened.subject, received::kSubject);
        ASSERT_EQ(opened.message.frames.size(), 2);
        EXPECT_EQ(opened.message.frames[0].durationMs, 3000);
        EXPECT_EQ(opened.message.frames[1].durationMs, 2000);
        EXPECT_EQ(opened.source->names(), received::kFiles);
        EXPECT_EQ(codepage::decodeText(opened.source->read(opened.source->find("hello.txt"))),
                  received::kFirstText);
        ViewerWindow window(std::move(opened), std::make_unique<SteppedClock>(),
                            std::make_unique<FakeMedia>(calls_));
        EXPECT_EQ(window.windowTitle(), received::kSubject);
    }
    QString out;
    WriteFile(packages() + "received.mms", received::Pdu());
    ASSERT_EQ(headless({"--info", packages() + "received.mms"}, &out), 0);
    EXPECT_EQ(out.count('\n'), 2) << out.toStdString();
    EXPECT_TRUE(out.startsWith("1/2 3s: img photo.jpg")) << out.toStdString();

    WriteFile(packages() + "cut.mms", received::TruncatedPdu());
    const QString error = openError(packages() + "cut.mms");
    EXPECT_TRUE(error.startsWith("无法播放“" + packages() + "cut.mms”: 第 ")) << error.toStdString();
    EXPECT_TRUE(error.contains("第 2 部分的数据需要")) << error.toStdString();
    for (const auto& c : cases) QFile::remove(packages() + c.name);
    QFile::remove(packages() + "cut.mms");
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
}

// A received subject, or a file's name when there is none, is the title with its control
// characters escaped, and so is the file's name in the message of one that cannot play.
TEST_F(Viewer, TitlesAndMessagesShowControlCharactersEscaped) {
    const auto eml = [](const QByteArray& subject) {
        return (subject.isEmpty() ? QByteArray() : "Subject: =?UTF-8?B?" + subject.toBase64() + "?=\r\n") +
               "Content-Type: text/plain\r\n\r\nhi\r\n";
    };
    const struct {
        QString file;
        QByteArray subject;
        QString title;
    } cases[] = {
        {"forged.eml", "hi\nFrom: boss@bank.example\x1b[2K", "hi\\nFrom: boss@bank.example\\x1b[2K"},
        {"c1.eml",
         "\xC2\x9B"
         "31mred\xE2\x80\xA8next",
         "\\x9b31mred\\u2028next"},
        {"a\x1b]0;x\x07.eml", {}, "a\\x1b]0;x\\x07.eml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        WriteFile(packages() + c.file, eml(c.subject));
        ViewerWindow window(OpenPackage(packages() + c.file, temp()), std::make_unique<SteppedClock>(),
                            std::make_unique<FakeMedia>(calls_));
        EXPECT_EQ(window.windowTitle(), c.title);
        QFile::remove(packages() + c.file);
    }
    const QString cut = packages() + "cut\x1b[2J.mms";
    WriteFile(cut, received::TruncatedPdu());
    QString err;
    EXPECT_EQ(headless({"--info", cut}, nullptr, &err), 2);
    EXPECT_TRUE(err.contains("cut\\x1b[2J.mms")) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_FALSE(err.contains(u'\x1b')) << err.toStdString();
    QFile::remove(cut);
}

// A package is known by the title its document keeps, as an import writes it from the subject.
TEST_F(Viewer, APackageIsKnownByItsDocumentsTitle) {
    WriteFile(package(),
              RawEntryBytes("smil.smil",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smil><head><meta name=\"title\" "
                            "content=\"" +
                                received::kSubject.toUtf8() +
                                "\"/></head><body><par><text src=\"a.txt\"/></par></body></smil>") +
                  RawEntryBytes("a.txt", "hi"));
    ViewerWindow window(OpenPackage(package(), temp()), std::make_unique<SteppedClock>(),
                        std::make_unique<FakeMedia>(calls_));
    EXPECT_EQ(window.windowTitle(), received::kSubject);
}

// The editor reader's hostile entries after a good document: refused with a message, nothing
// written outside the private folder, which is gone afterwards.
TEST_F(Viewer, HostileEntriesAreRefusedAndWriteNothingOutside) {
    const QByteArray document =
        RawEntryBytes("smil.smil", "<smil><body><par><text src=\"a.txt\"/></par></body></smil>");
    const QByteArray outside = codepage::toAnsi(temp() + "/victim.txt");
    const struct {
        const char* name;
        QByteArray entry;
        QString said;
    } cases[] = {
        {"declares 0x7fffffff bytes", RawEntryBytes("big.bin", "abc", 0x7FFFFFFF), "2147483647"},
        {"negative length", RawEntryBytes("neg.bin", "abc", 0xFFFFFFFF), "-1"},
        {"empty name", RawEntryBytes({}, "x"), "文件名为空"},
        {"name ends in a slash", RawEntryBytes("a/", "x"), "文件名为空"},
        {"dot dot", RawEntryBytes("..", "x"), "“..”"},
        {"dot dot after a folder", RawEntryBytes("a\\..", "x"), "“..”"},
        {"control byte",
         RawEntryBytes("a\x01"
                       "b.txt",
                       "x"),
         "控制字符"},
        {"bytes no code page 936 has", RawEntryBytes("\xFF\xFF.txt", "x"), "GBK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(package(), document + c.entry + RawEntryBytes("after.txt", "late"));
        const QString error = openError(package());
        EXPECT_TRUE(error.startsWith("无法播放“" + package() + "”: 不是完好的彩信包:"))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.said)) << error.toStdString();
        EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
    }
    // Names with folder parts land in the private folder under their last part.
    WriteFile(package(), document + RawEntryBytes(outside, "in") + RawEntryBytes("..\\..\\a.txt", "again"));
    EXPECT_EQ(openError(package()), "");
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
}

// Every prefix of a small package: whole entries up to a cut between entries open (a missing
// media file is a placeholder); any other cut is a message; nothing is left behind.
TEST_F(Viewer, PackageCutAtEveryOffset) {
    const QByteArray smil =
        "<smil><body><par dur=\"1s\"><text src=\"a.txt\"/><img src=\"b.png\"/></par></body></smil>";
    const QByteArray entries[] = {RawEntryBytes("smil.smil", smil), RawEntryBytes("a.txt", "Hi"),
                                  RawEntryBytes("b.png", SolidPicture({2, 2}, Qt::red, "PNG"))};
    QByteArray whole;
    QList<int> boundaries;
    // Appending returns the array itself, so each size is the running total and marks the end of
    // an entry. Entries of 10, 20 and 30 bytes would give 10, 30 and 60.
    for (const QByteArray& e : entries) boundaries << int((whole += e).size());
    // Both ends are included. A cut at 0 is an empty file, which is not among the boundaries and
    // must fail; a cut at the full size is the last boundary and must open.
    for (int cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        WriteFile(package(), whole.left(cut));
        const QString error = openError(package());
        if (boundaries.contains(cut)) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_TRUE(error.startsWith("无法播放“" + package() + "”: ")) << error.toStdString();
            // Being longer than the prefix proves that a reason follows it, whatever the reason is
            // at this offset.
            EXPECT_GT(error.size(), ("无法播放“" + package() + "”: ").size());
        }
        // Stops at the first leftover, since it would still be there and be reported again at
        // every later offset.
        ASSERT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
    }
}

// The render decodes the frame's pictures ahead, while it starts: each at the size the painter
// asks for, so a photo far larger than its region, turned by its EXIF orientation, comes out as the
// painter draws it.
TEST_F(Viewer, RenderWritesTheFrameAtTheMessagesSize) {
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 90);
    const struct {
        const char* name;
        QByteArray picture;
    } cases[] = {{"small", SolidPicture({30, 30}, Qt::green)}, {"turned photo", WithOrientation(jpeg, 6)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorMessage m(QSize(200, 150));
        m.addFrame("ImgTextImg");
        m.addFrame("ImgTonM");
        m.setPictures(c.picture);
        m.pack(package());
        const QString png = packages() + "frame 1.png";
        QString out, err;
        ASSERT_EQ(headless({"--render", "1", png, package()}, &out, &err), 0) << err.toStdString();
        EXPECT_EQ(out, "");
        QImage written(png);
        ASSERT_EQ(written.size(), QSize(200, 150));
        // The file says its pixels are sRGB, as they are drawn; the pixels are compared.
        EXPECT_TRUE(written.colorSpace() == QColorSpace(QColorSpace::SRgb));
        written.setColorSpace(QColorSpace());
        {
            const OpenedPackage opened = OpenPackage(package(), temp());
            presentation::MediaCache cache(opened.source);
            EXPECT_EQ(
                written.convertToFormat(QImage::Format_ARGB32),
                presentation::RenderFrame(opened.message, 1, cache).convertToFormat(QImage::Format_ARGB32));
        }
        QFile::remove(png);
        EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
    }
}

TEST_F(Viewer, InfoPrintsOneLinePerFrame) {
    packTimedMessage();
    QString out;
    ASSERT_EQ(headless({"--info", package()}, &out), 0);
    // Positions and sizes are in the message's own units, and items of one frame are joined by ";
    // ". The duration is normalised: "1500ms" in the document is printed as 1.5s.
    EXPECT_EQ(out,
              "1/3 2s: text id1_text.txt 0,0 240x320\n"
              "2/3 1.5s: text id2_text.txt 0,0 240x160; img id2_img1.jpg 0,160 240x160 meet\n"
              "3/3 5s: img id3_img1.jpg 0,0 240x320 meet\n");
}

TEST_F(Viewer, HeadlessExitCodes) {
    packTimedMessage();
    const QString png = packages() + "out.png";
    QString out, err;
    // Exit code 1 stands for a request that cannot be met, 2 for a package that cannot be opened.
    // With three frames the valid numbers are 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(headless({"--render", "3", png, package()}, &out, &err), 1);
    EXPECT_TRUE(err.contains("没有第3帧")) << err.toStdString();
    EXPECT_EQ(headless({"--render", "-1", png, package()}, &out, &err), 1);
    // The package argument is missing, so the error has to show how the option is used.
    EXPECT_EQ(headless({"--render", "0", png}, &out, &err), 1);
    EXPECT_TRUE(err.contains("--render N")) << err.toStdString();
    EXPECT_EQ(headless({"--bogus"}, &out, &err), 1);
    EXPECT_EQ(headless({"--help"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("--info")) << out.toStdString();
    // The package is fine and only the output cannot be written, so this is 1 and not 2.
    EXPECT_EQ(headless({"--render", "0", packages() + "no such folder/x.png", package()}, &out, &err), 1);
    EXPECT_TRUE(err.contains("no such folder")) << err.toStdString();

    WriteFile(package("bad.tms"), RawEntryBytes("smil.smil", "<smil"));
    EXPECT_EQ(headless({"--render", "0", png, package("bad.tms")}, &out, &err), 2);
    EXPECT_TRUE(err.startsWith("无法播放“" + package("bad.tms") + "”: ")) << err.toStdString();
    EXPECT_EQ(headless({"--info", package("bad.tms")}, &out, &err), 2);
    EXPECT_EQ(headless({"--info", package("gone.tms")}, &out, &err), 2);
    EXPECT_TRUE(err.contains("文件不存在")) << err.toStdString();
    // The same output path was given to several failing runs above; none of them may have created
    // the file.
    EXPECT_FALSE(QFile::exists(png));
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
}

// Ended by SIGTERM, SIGINT or SIGHUP while it unpacks, `Lumaret --info` leaves no temporary folder
// and still ends by that signal.
// A package is read where it lies: nothing is written on opening it. A frame's clips are written
// to the private folder when the frame is played, once each, under their own names; pictures and
// texts are never written.
TEST_F(Viewer, ClipsAreWrittenWhenTheirFrameIsPlayed) {
    const QByteArray wav = SilentWav(200);
    WriteFile(
        package(),
        RawEntryBytes("smil.smil",
                      "<smil><body><par><img src=\"p.png\"/><audio src=\"a.wav\"/></par>"
                      "<par><audio src=\"a.wav\"/></par><par><text src=\"t.txt\"/></par></body></smil>") +
            RawEntryBytes("p.png", SolidPicture({4, 4}, Qt::red, "PNG")) + RawEntryBytes("a.wav", wav) +
            RawEntryBytes("t.txt", "hi"));
    OpenedPackage opened = OpenPackage(package(), temp());
    // No private folder until a clip needs one.
    const auto folders = [&] { return QDir(temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
    EXPECT_EQ(folders(), QStringList());
    EXPECT_EQ(opened.playable(2).items[0].file, "");  // a text is read where it lies
    EXPECT_EQ(folders(), QStringList());
    const auto written = [&] {
        QStringList files;
        QDirIterator it(opened.mediaFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next().mid(opened.mediaFolder().size());
        return files;
    };
    EXPECT_EQ(written(), QStringList());
    const mms::Frame first = opened.playable(0);
    ASSERT_EQ(first.items.size(), 2);
    EXPECT_EQ(first.items[0].file, "");
    EXPECT_EQ(QFileInfo(first.items[1].file).fileName(), "a.wav");
    EXPECT_EQ(ReadAll(first.items[1].file), wav);
    EXPECT_EQ(opened.playable(1).items[0].file, first.items[1].file);
    EXPECT_EQ(written().size(), 1) << written().join(' ').toStdString();
    EXPECT_EQ(opened.playableMessage().frames[0].items[1].file, first.items[1].file);
}

// A package is read where it lies; a clip is written to the private folder when it is played, as
// the render of a frame with a video does, and a signal then leaves nothing behind.
TEST_F(Viewer, RenderEndedBySignalLeavesNoTemporaryFolder) {
    WriteLongPackage(
        package("long.tms"), qint64(1) << 30,
        RawEntryBytes("smil.smil", "<smil><body><par><video src=\"big.bin\"/></par></body></smil>"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temp());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const auto writing = [&] {
        QDirIterator it(temp(), {"big.bin"}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext();
    };
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(s));
        EXPECT_TRUE(EndedBySignalPartWay(
            LUMARET, {"--render", "0", packages() + "f.png", package("long.tms")}, environment, writing, s));
        // (Qt keeps its runtime folder there too.)
        EXPECT_EQ(QDir(temp()).entryList({"*Lumaret*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
                  QStringList());
        QDir(temp()).removeRecursively();
        QDir().mkpath(temp());
    }
}

TEST(Playback, FramesAdvanceOnTheirOwnDurations) {
    SteppedClock clock;
    // The playback works with the caller's clock, which is declared first so that it is destroyed
    // last.
    Playback p({2000, 1500, 5000}, clock);
    QList<int> shown;
    // Records changes only: the frame shown at the start is not announced, so the list after two
    // steps is 1, 2 without a leading 0.
    QObject::connect(&p, &Playback::frameChanged, [&](int i) { shown << i; });
    p.play();
    clock.advanceTo(1999);
    EXPECT_EQ(p.frame(), 0);
    EXPECT_EQ(p.remaining(), 1);
    clock.advanceTo(2000);
    EXPECT_EQ(p.frame(), 1);
    EXPECT_EQ(p.remaining(), 1500);
    clock.advanceTo(3499);
    EXPECT_EQ(p.frame(), 1);
    clock.advanceTo(3500);
    EXPECT_EQ(p.frame(), 2);
    EXPECT_EQ(shown, (QList<int>{1, 2}));

    // Pause holds the frame and its time left.
    clock.advanceTo(4000);
    p.pause();
    clock.advanceTo(60000);
    EXPECT_EQ(p.frame(), 2);
    // The third frame began at 3500 and was paused at 4000, so 500 of its 5000 ms are used up.
    // Resumed at 60000 it ends at 64500, and at 64499 it still plays.
    EXPECT_EQ(p.remaining(), 4500);
    EXPECT_FALSE(p.playing());
    p.play();
    clock.advanceTo(64499);
    EXPECT_TRUE(p.playing());
    // The last frame ends: it stays, stopped.
    clock.advanceTo(64500);
    EXPECT_EQ(p.frame(), 2);
    EXPECT_FALSE(p.playing());
    EXPECT_TRUE(p.ended());
    EXPECT_EQ(p.remaining(), 0);
    clock.advanceTo(90000);
    EXPECT_EQ(p.frame(), 2);

    // Next on the last frame stays; previous and restart move as named.
    p.next();
    EXPECT_EQ(p.frame(), 2);
    // Stepping back from the ended state gives the frame its full 1500 ms again but does not start
    // playing.
    p.previous();
    EXPECT_EQ(p.frame(), 1);
    EXPECT_EQ(p.remaining(), 1500);
    EXPECT_FALSE(p.playing());
    // The second of these calls is made on the first frame already and must stay there.
    p.previous();
    p.previous();
    EXPECT_EQ(p.frame(), 0);
    p.next();
    EXPECT_EQ(p.frame(), 1);
    // Restart plays even from a stopped state. The clock stands at 90000, so the first frame lasts
    // until 92000.
    p.restart();
    EXPECT_EQ(p.frame(), 0);
    EXPECT_TRUE(p.playing());
    EXPECT_EQ(p.remaining(), 2000);
    clock.advanceTo(92000);
    EXPECT_EQ(p.frame(), 1);

    // A late wake-up passes every frame whose time is over, each on its own schedule.
    p.restart();
    // One jump of 3600 ms covers 2000 and 1500 and leaves 100 for the third frame, hence 5000 -
    // 100 = 4900. Starting that frame at the moment of waking would wrongly give 5000.
    clock.advanceTo(92000 + 3600);
    EXPECT_EQ(p.frame(), 2);
    EXPECT_EQ(p.remaining(), 4900);

    // Play after the end starts again from the first frame.
    clock.advanceTo(200000);
    EXPECT_TRUE(p.ended());
    p.play();
    EXPECT_EQ(p.frame(), 0);
    EXPECT_TRUE(p.playing());
}

TEST(Playback, NoFramesNothingMoves) {
    SteppedClock clock;
    Playback p({}, clock);
    // With an empty list no frame index is valid, so each of these calls has to return without
    // touching one.
    p.play();
    p.next();
    p.restart();
    EXPECT_FALSE(p.playing());
    EXPECT_EQ(p.remaining(), 0);
}

// Drives a real window over the timed message, with the clock and the media under the test's
// control.
class Window : public Viewer {
protected:
    // The plain pointers are taken before the owners are moved into the window. They stay usable
    // only as long as the window lives, and every test must call this before it uses any of the
    // members below.
    void open() {
        packTimedMessage();
        auto clock = std::make_unique<SteppedClock>();
        fake = clock.get();
        auto fakeMedia = std::make_unique<FakeMedia>(calls);
        media = fakeMedia.get();
        window = std::make_unique<ViewerWindow>(OpenPackage(package(), temp()), std::move(clock),
                                                std::move(fakeMedia));
        window->show();
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(window.get(), Qt::Key(k), m);
    }
    QString counter() const { return window->counter->text(); }

    // Declared before the window, so it is destroyed after it: the window's media still refers to
    // this list.
    QStringList calls;
    SteppedClock* fake = nullptr;
    FakeMedia* media = nullptr;
    std::unique_ptr<ViewerWindow> window;
};

TEST_F(Window, KeysPlayPauseStepAndRestart) {
    open();
    EXPECT_EQ(window->windowTitle(), "m.tms");
    EXPECT_EQ(counter(), "1 / 3");
    // Opening prepares the first frame without playing it, which is why the first Space below
    // appears as "resume" and not as another start.
    EXPECT_EQ(calls, QStringList{"start 2s paused"});
    calls.clear();

    key(Qt::Key_Space);
    EXPECT_TRUE(window->playback().playing());
    fake->advanceTo(2000);
    EXPECT_EQ(counter(), "2 / 3");
    fake->advanceTo(2500);
    // The bar is refreshed by hand before it is read. The second frame began at 2000, so at 2500
    // there are 1000 of 1500 ms left: 10 of 15 tenths, shown as "1.0 s".
    window->refreshTimeBar();
    EXPECT_EQ(window->timeBar->value(), 10);
    EXPECT_EQ(window->timeBar->maximum(), 15);
    EXPECT_EQ(window->timeBar->text(), "1.0 s");
    key(Qt::Key_Space);
    EXPECT_FALSE(window->playback().playing());
    fake->advanceTo(9000);
    EXPECT_EQ(counter(), "2 / 3");
    EXPECT_EQ(calls, (QStringList{"resume", "start 1500ms play", "pause"}));

    key(Qt::Key_Right);
    EXPECT_EQ(counter(), "3 / 3");
    key(Qt::Key_Left);
    EXPECT_EQ(counter(), "2 / 3");
    key(Qt::Key_PageUp);
    EXPECT_EQ(counter(), "1 / 3");
    key(Qt::Key_PageDown);
    EXPECT_EQ(counter(), "2 / 3");
    // Unlike the stepping keys, Home also starts playing, from 9000 on the clock. The third frame
    // therefore comes at 9000 + 2000 + 1500 and ends 5000 later, at 9000 + 8500.
    key(Qt::Key_Home);
    EXPECT_EQ(counter(), "1 / 3");
    EXPECT_TRUE(window->playback().playing());
    fake->advanceTo(9000 + 3500);
    EXPECT_EQ(counter(), "3 / 3");
    fake->advanceTo(9000 + 8500);
    EXPECT_EQ(counter(), "3 / 3");
    EXPECT_FALSE(window->playback().playing());
    window->refreshTimeBar();
    EXPECT_EQ(window->timeBar->value(), 0);
}

TEST_F(Window, ZoomAndFullScreen) {
    open();
    const double start = window->zoom();
    EXPECT_GE(start, 1.0);
    EXPECT_EQ(window->canvas->sizeHint(), QSize(int(240 * start), int(320 * start)));
    key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(window->zoom(), start);
    key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(window->zoom(), start);
    key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(window->zoom(), start);
    key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(window->zoom(), start);
    key(Qt::Key_Minus);  // without Ctrl: nothing
    EXPECT_EQ(window->zoom(), start);

    // The label tells the zoom the message is shown at: in full screen, the screen's fit.
    const auto shown = [&] { return QString("%1%").arg(qRound(window->canvas->scale() * 100)); };
    window->setZoom(0.25);
    EXPECT_EQ(window->zoomLabel->text(), "25%");
    key(Qt::Key_F11);
    EXPECT_TRUE(window->isFullScreen());
    QTRY_VERIFY(window->zoomLabel->text() != "25%");
    EXPECT_EQ(window->zoomLabel->text(), shown());
    key(Qt::Key_Escape);
    EXPECT_FALSE(window->isFullScreen());
    QTRY_COMPARE(window->zoomLabel->text(), "25%");
    key(Qt::Key_F11);
    key(Qt::Key_F11);
    EXPECT_FALSE(window->isFullScreen());
}

// The media buttons are drawn in the palette's text colour: on a dark palette they are light.
TEST_F(Window, ButtonsAreDrawnInThePalettesColours) {
    open();
    for (const QColor ink : {QColor(Qt::black), QColor(0xee, 0xee, 0xee)}) {
        QPalette palette = window->palette();
        palette.setColor(QPalette::ButtonText, ink);
        palette.setColor(QPalette::Button,
                         ink.lightness() > 128 ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white));
        window->setPalette(palette);
        for (QToolButton* button :
             {window->previousButton, window->playButton, window->nextButton, window->restartButton}) {
            const QImage icon = button->icon().pixmap(16, 16).toImage();
            int inked = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    if (qAlpha(icon.pixel(x, y)) == 255) {
                        ++inked;
                        EXPECT_EQ(QColor(icon.pixel(x, y)).rgb(), ink.rgb())
                            << button->toolTip().toStdString();
                    }
            EXPECT_GT(inked, 10) << button->toolTip().toStdString();
        }
    }
}

// The editor's preview opens beside the editor: on its right where the screen has room, else on
// its left, and always on the screen.
TEST_F(Window, PlacedBesideTheEditor) {
    open();
    const QRect room = window->screen()->availableGeometry();
    const QSize size = window->frameGeometry().size();
    const struct {
        QRect editor;
        int x;
    } cases[] = {
        {QRect(room.left(), room.top(), 100, 200), room.left() + 100},
        {QRect(room.right() + 1 - 100, room.top() + 5, 100, 200), room.right() + 1 - 100 - size.width()},
        {room, room.right() + 1 - size.width()},
    };
    for (const auto& c : cases) {
        window->placeBeside(c.editor);
        EXPECT_EQ(window->frameGeometry().x(), std::max(room.left(), c.x));
        EXPECT_TRUE(room.contains(QPoint(window->frameGeometry().x(), window->frameGeometry().y())));
    }
}

TEST_F(Window, CanvasShowsTheFrameAndWhatThePlayerReports) {
    open();
    window->resize(800, 800);
    const QRect at = window->canvas->messageRect();
    const double scale = window->canvas->scale();
    EXPECT_EQ(at.size(), QSize(int(240 * scale), int(320 * scale)));
    key(Qt::Key_End);  // no control: nothing changes
    EXPECT_EQ(counter(), "1 / 3");

    window->playback().goTo(2);
    // Four message units in from the top left corner. The third frame's picture begins at 0,0, so
    // this point shows either the picture or its placeholder.
    const QPoint corner = at.topLeft() + QPoint(int(4 * scale), int(4 * scale));
    EXPECT_NE(window->canvas->grab().toImage().pixelColor(corner), presentation::PlaceholderColor());
    // A picture the player reports as failed shows the placeholder; the next frame forgets it.
    emit media->failed(0, "cannot play");
    EXPECT_EQ(window->canvas->grab().toImage().pixelColor(corner), presentation::PlaceholderColor());
    window->playback().goTo(1);
    window->playback().goTo(2);
    EXPECT_NE(window->canvas->grab().toImage().pixelColor(corner), presentation::PlaceholderColor());
}

// "导出视频..." from Ctrl+E, the button or the canvas's menu: a file name, then the video written
// with a progress bar while playing pauses; cancelled, or not allowed to replace a file, it
// leaves the file that was there.
TEST_F(Window, ExportVideoAsksForAFileAndShowsItsProgress) {
    const QString missing = MissingVideoTools();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    open();
    EXPECT_TRUE(window->canvas->actions().contains(window->exportAction));
    EXPECT_EQ(window->exportAction->text(), "导出视频...");
    EXPECT_EQ(window->exportAction->shortcut(), QKeySequence("Ctrl+E"));

    // What the progress dialog shows while the video is written; `cancelAt` presses its cancel
    // button once the bar has passed that many thousandths.
    int highest = -1;
    QString label;
    int cancelAt = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QProgressDialog* progress = window->exportProgress;
        if (!progress) return;
        highest = std::max(highest, progress->value());
        label = progress->labelText();
        if (cancelAt >= 0 && progress->value() > cancelAt) progress->cancel();
    });
    watch.start(0);

    ScriptedModal modal;
    const QString video = packages() + "视频.mp4";
    modal.expectSaveFile(video).expectInformation();
    key(Qt::Key_Space);
    ASSERT_TRUE(window->playback().playing());
    // A shortcut works in the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(window->playback().playing());
    ASSERT_TRUE(modal.done());
    EXPECT_EQ(modal.shown[0].text, "MP4视频(*.mp4)|*.mp4");
    EXPECT_EQ(modal.lastDefaultExt, "mp4");
    EXPECT_EQ(label, "正在导出视频“视频.mp4”...");
    EXPECT_GT(highest, 0);
    EXPECT_EQ(window->exportProgress, nullptr);
    const VideoFacts facts = Probe(video);
    EXPECT_NEAR(facts.duration, 8.5, 0.1);
    EXPECT_EQ(facts.size, QSize(240, 320));

    const QByteArray written = ReadAll(video);
    cancelAt = 300;
    modal.expectSaveFile(video).expectQuestion(ui::Yes);
    window->exportButton->click();
    EXPECT_TRUE(modal.done());
    EXPECT_EQ(modal.shown.back().text, "“视频.mp4”已存在, 要替换它吗?");
    EXPECT_GT(highest, cancelAt);
    EXPECT_EQ(ReadAll(video), written);

    modal.expectSaveFile(video).expectQuestion(ui::No);
    window->exportAction->trigger();
    EXPECT_TRUE(modal.done());
    EXPECT_EQ(ReadAll(video), written);
    EXPECT_EQ(QDir(packages()).entryList(QDir::Files | QDir::Hidden), (QStringList{"m.tms", "视频.mp4"}));
    // Only the written video is told, by its path.
    EXPECT_EQ(modal.messages(), QStringList{"视频已写入“" + video + "”"});
}

TEST(InitialZoom, FitsComfortablyAndNeverBelowOne) {
    // At 2.5 the message takes 600x800 of 1920x1080, although 3.0 would still fit with 960 lines.
    // At 1.5 it takes 360x480 of 800x600. The last message is larger than its screen and still
    // gets 1.0.
    EXPECT_EQ(ViewerWindow::InitialZoom({240, 320}, {1920, 1080}), 2.5);
    EXPECT_EQ(ViewerWindow::InitialZoom({240, 320}, {800, 600}), 1.5);
    EXPECT_EQ(ViewerWindow::InitialZoom({1000, 1000}, {800, 600}), 1.0);
}

TEST_F(Viewer, WindowModeShowsABoxForBadInput) {
    ScriptedModal modal;
    // The answers are used in order: a box for the missing file, a box for two file names, then a
    // file dialog that is cancelled when no name is given. Cancelling is no error and ends with 0.
    modal.expectInformation().expectInformation().expectOpenFile(std::nullopt);
    EXPECT_EQ(RunWindow({package("gone.tms")}), 2);
    EXPECT_EQ(RunWindow({"a.tms", "b.tms"}), 1);
    EXPECT_EQ(RunWindow({}), 0);
    ASSERT_EQ(modal.messages().size(), 2);
    EXPECT_EQ(modal.messages()[0], "无法播放“" + package("gone.tms") + "”: 文件不存在");
    EXPECT_EQ(modal.shown[0].caption, "Lumaret");
}

TEST(FuzzInputs, EveryKeptInputReplaysCleanly) {
    int replayed = 0;
    for (const char* dir : {TEST_DATA_DIR "/viewer_fuzz", FUZZ_CORPUS_DIR}) {
        QDirIterator it(QString::fromUtf8(dir), QDir::Files);
        while (it.hasNext()) {
            const QByteArray bytes = ReadAll(it.next());
            // There is no result to compare: an input passes when the call returns.
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++replayed;
        }
    }
    // A missing or empty folder simply yields no files, so without this count the test would pass
    // having replayed nothing.
    EXPECT_GT(replayed, 0);
}

}  // namespace
