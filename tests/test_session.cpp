// The edit session on its own, with no window: its commands, their undo and redo, and the history
// that keeps the files its steps replaced on disk, bounded by steps and by bytes.

#include "common/codepage/codepage.h"
#include "common/message/title.h"
#include "common/package/package_format.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/editing/edit_session.h"
#include "tests/support/package_entries.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>

namespace {

// An AMR clip of `size` bytes whose content says `n`.
QByteArray Clip(int n, int size = 4096) {
    QByteArray bytes = "#!AMR\n" + QByteArray::number(n) + ' ';
    bytes += QByteArray(size - bytes.size(), char('a' + n % 26));
    return bytes;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        folder = root_.path() + QStringLiteral("/Editor/");
        session.reset();
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        session = std::make_unique<EditSession>();
        session->Folder = folder;
        LoadDocument(session->Document, QStringLiteral(RESOURCES_DIR "/smil.tpl"));
        session->Restart();
    }

    // A frame of the palette's layout `name` appended, numbered as the window numbers it.
    void addFrame(const char* name) {
        const FrameLayout* layout = FindFrameLayout(QString::fromLatin1(name));
        ASSERT_NE(layout, nullptr);
        session->AddFrame(*layout, QStringLiteral("5s"), -1, StartingMedia{folder, placeholder(), {}});
    }
    static QByteArray placeholder() { return ReadAll(QStringLiteral(RESOURCES_DIR "/pictures/nopic.jpg")); }
    // A clip file outside the working folder to choose.
    QString clipFile(int n, int size = 4096) {
        const QString path = root_.path() + QStringLiteral("/clip %1.amr").arg(n);
        WriteFile(path, Clip(n, size));
        return path;
    }
    std::map<QString, QByteArray> files() const {
        std::map<QString, QByteArray> out;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) out[name] = ReadAll(folder + name);
        return out;
    }
    // Bytes of the files the history folder holds.
    qint64 historyBytes() const {
        qint64 bytes = 0;
        for (const QFileInfo& f : QDir(EditSession::HistoryFolder(folder)).entryInfoList(QDir::Files))
            bytes += f.size();
        return bytes;
    }

    QString folder;
    std::unique_ptr<EditSession> session;

private:
    QTemporaryDir root_;
};

// A replaced clip waits on disk beside the working folder, not in memory, each content once; undo
// and redo bring each state back, and the history's folder goes with the session.
TEST_F(SessionTest, ReplacedFilesAreKeptOnDiskBesideTheFolder) {
    addFrame("ImgText");
    const qint64 text = session->KeptBytes();  // the new frame's text file
    const QString name = session->ChooseAudio(0, clipFile(1));
    session->ChooseAudio(0, clipFile(2));
    session->ChooseAudio(0, clipFile(1));
    EXPECT_EQ(ReadAll(folder + name), Clip(1));
    // Clips 1 and 2 once each, whatever the steps holding them, and nothing inside the working folder.
    EXPECT_EQ(session->KeptBytes(), text + 2 * 4096);
    EXPECT_EQ(historyBytes(), session->KeptBytes());
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("1")).exists());

    session->Undo();
    EXPECT_EQ(ReadAll(folder + name), Clip(2));
    session->Undo();
    EXPECT_EQ(ReadAll(folder + name), Clip(1));
    session->Undo();
    EXPECT_FALSE(QFile::exists(folder + name));
    session->Redo();
    session->Redo();
    EXPECT_EQ(ReadAll(folder + name), Clip(2));

    session.reset();
    EXPECT_FALSE(QFileInfo::exists(EditSession::HistoryFolder(folder)));
}

// Past the byte bound the oldest steps go, never the one just done; the working folder and the
// document stay as they are, and what is left still undoes.
TEST_F(SessionTest, HistoryDropsItsOldestStepsPastItsBytes) {
    addFrame("ImgText");
    const int size = 64 * 1024;
    session->KeptLimit = 5 * size;
    QString name;
    for (int i = 1; i <= 12; ++i) {
        name = session->ChooseAudio(0, clipFile(i, size));
        EXPECT_LE(session->KeptBytes(), session->KeptLimit) << i;
    }
    const std::map<QString, QByteArray> now = files();
    const QString document = session->Text();
    EXPECT_EQ(ReadAll(folder + name), Clip(12, size));
    EXPECT_EQ(historyBytes(), session->KeptBytes());
    // Each choice keeps the clip it replaced and the one it put: five contents hold four steps.
    ASSERT_EQ(session->UndoSteps(), 4u);
    EXPECT_EQ(files(), now);
    EXPECT_EQ(session->Text(), document);
    for (int i = 11; i >= 8; --i) {
        session->Undo();
        EXPECT_EQ(ReadAll(folder + name), Clip(i, size));
    }
    EXPECT_FALSE(session->CanUndo());
    EXPECT_TRUE(session->Modified()) << "the saved state fell out of the history";

    // One step larger than the bound alone is still kept, and undoes.
    session->KeptLimit = size / 2;
    session->ChooseAudio(0, clipFile(20, size));
    EXPECT_EQ(session->UndoSteps(), 1u);
    session->Undo();
    EXPECT_EQ(ReadAll(folder + name), Clip(8, size));
}

// What a session shows of the message: its text (and the document file holding it), the working
// folder's files, the current frame, the message size and the package's size.
struct State {
    QString text;
    std::map<QString, QByteArray> files;
    int frame = -1;
    QSize size;
    qint64 packageBytes = 0;
    bool operator==(const State& o) const {
        return text == o.text && files == o.files && frame == o.frame && size == o.size &&
               packageBytes == o.packageBytes;
    }
    bool operator!=(const State& o) const { return !(*this == o); }
};

void PrintTo(const State& s, std::ostream* os) {
    *os << "frame " << s.frame << ", " << s.size.width() << "x" << s.size.height() << ", " << s.packageBytes
        << " bytes, files:";
    for (const auto& [name, bytes] : s.files) *os << ' ' << name.toStdString() << '(' << bytes.size() << ')';
    *os << "\n" << s.text.toStdString();
}

class SessionCommandTest : public SessionTest {
protected:
    State state() const {
        State s{session->Text(), files(), session->CurrentFrame, session->Size, session->PackageBytes()};
        // The working folder's document is the text, as a save would pack it.
        EXPECT_EQ(s.files.at(QStringLiteral("smil.smil")), codepage::toAnsi(s.text));
        return s;
    }
    // A 3GP header, as the message core tells video by content.
    QString videoFile() {
        const QString path = folder + QStringLiteral("../film.3gp");
        WriteFile(path, QByteArray("\0\0\0\x14"
                                   "ftyp3gp4",
                                   12) +
                            QByteArray(500, 'v'));
        return path;
    }
};

// Every command is one step: undo gives back the document, the files, the current frame, the size
// and the package's size as they were, redo as the command left them. The frame commands move the
// current frame as the strip shows it.
TEST_F(SessionCommandTest, EveryCommandIsUndoneAndRedoneWhole) {
    const FrameLayout& pictureLayout = *FindFrameLayout(QStringLiteral("ImgImg"));
    Look red;
    red.background = 0x0000FF;
    red.family = QStringLiteral("宋体");
    red.points = 12;
    red.bold = true;
    const auto current = [&](int frame) { return [this, frame] { session->CurrentFrame = frame; }; };
    const struct {
        const char* name;
        std::function<void()> setup;
        std::function<void()> command;
        int current;  // the current frame the command leaves
    } cases[] = {
        {"append a frame",
         {},
         [&] {
             EXPECT_EQ(session->AddFrame(pictureLayout, QStringLiteral("3s"), -1,
                                         StartingMedia{folder, QByteArray("jpeg"), QStringLiteral("fill")}),
                       2);
         },
         2},
        {"insert a frame first", current(1),
         [&] {
             session->AddFrame(pictureLayout, QStringLiteral("5s"), 0,
                               StartingMedia{folder, QByteArray("jpeg"), {}});
         },
         0},
        {"add a frame past the end",
         {},
         [&] {
             session->AddFrame(pictureLayout, QStringLiteral("5s"), 9,
                               StartingMedia{folder, QByteArray("jpeg"), {}});
         },
         2},
        {"delete the first frame", {}, [&] { session->DeleteFrame(0); }, 0},
        {"delete the last frame", current(1), [&] { session->DeleteFrame(1); }, 0},
        {"delete both frames", [&] { session->DeleteFrame(1); }, [&] { session->DeleteFrame(0); }, -1},
        {"move the current frame", {}, [&] { EXPECT_TRUE(session->MoveFrame(0, 1)); }, 1},
        {"move the current frame back", current(1), [&] { EXPECT_TRUE(session->MoveFrame(0, 1)); }, 0},
        {"type a text",
         {},
         [&] { session->TypeText(QStringLiteral("id1_text.txt"), QStringLiteral("新写的字")); },
         0},
        {"replace a picture",
         {},
         [&] { session->WriteMedia(QStringLiteral("id1_img1.jpg"), QByteArray("another picture")); },
         0},
        {"choose a video", {}, [&] { session->ChooseVideo(1, QStringLiteral("id2_video"), videoFile()); }, 0},
        {"choose an audio clip", {}, [&] { session->ChooseAudio(0, clipFile(1)); }, 0},
        {"choose another audio clip", [&] { session->ChooseAudio(0, clipFile(1)); },
         [&] { session->ChooseAudio(0, clipFile(2)); }, 0},
        {"clear the audio clip", [&] { session->ChooseAudio(0, clipFile(1)); },
         [&] { EXPECT_TRUE(session->ClearAudio(0)); }, 0},
        {"apply a new size and look",
         {},
         [&] {
             session->ApplyGlobals({QSize(320, 480), red});
         },
         0},
        {"apply the same size, another look",
         {},
         [&] {
             session->ApplyGlobals({QSize(240, 320), red});
         },
         0},
        {"apply a text's place, look and duration",
         {},
         [&] {
             ElementProperties p;
             p.sides = {QStringLiteral("10"), std::nullopt, QStringLiteral("50"), std::nullopt};
             p.look = red;
             p.duration = QStringLiteral("8");
             EXPECT_TRUE(session->ApplyElement(0, QStringLiteral("id1_text"), "text", p));
         },
         0},
        {"apply a picture's fit",
         {},
         [&] {
             ElementProperties p;
             p.fit = QStringLiteral("fill");
             p.duration = QStringLiteral("-5");  // refused: the frame keeps its duration
             EXPECT_TRUE(session->ApplyElement(0, QStringLiteral("id1_img1"), "img", p));
         },
         0},
        {"set the subject", {}, [&] { session->SetSubject(QStringLiteral("新年快乐 & <好>")); }, 0},
        {"change the subject", [&] { session->SetSubject(QStringLiteral("旧的")); },
         [&] { session->SetSubject(QStringLiteral("新的主题")); }, 0},
        {"remove the subject", [&] { session->SetSubject(QStringLiteral("旧的")); },
         [&] { session->SetSubject(QString()); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addFrame("ImgTextImg");
        addFrame("ImgVideo");
        session->CurrentFrame = 0;
        if (c.setup) c.setup();
        const size_t steps = session->UndoSteps();
        const State before = state();
        c.command();
        EXPECT_EQ(session->UndoSteps(), steps + 1) << "one command, one step";
        const State after = state();
        EXPECT_NE(after, before);
        EXPECT_EQ(after.frame, c.current);
        session->Undo();
        EXPECT_EQ(state(), before);
        session->Redo();
        EXPECT_EQ(state(), after);
    }
}

// The subject is the document's title as every reader takes it, counted in the package's size as
// a save writes it; the same subject again is no step, and one the document's code page cannot
// hold is refused with nothing changed.
TEST_F(SessionCommandTest, SubjectIsTheTitleCountedAsSaved) {
    addFrame("ImgText");
    session->SetSubject(QStringLiteral("周末特价"));
    EXPECT_EQ(session->Subject(), QStringLiteral("周末特价"));
    EXPECT_EQ(mms::DocumentTitle(session->Document), QStringLiteral("周末特价"));
    const qint64 text = ReadAll(folder + QStringLiteral("id1_text.txt")).size();
    EXPECT_EQ(
        session->PackageBytes(),
        qint64(package::entrySize(9, std::size_t(ReadAll(folder + QStringLiteral("smil.smil")).size())) +
               package::entrySize(12, std::size_t(text))));
    const size_t steps = session->UndoSteps();
    session->SetSubject(QStringLiteral("周末特价"));
    EXPECT_EQ(session->UndoSteps(), steps);

    const State before = state();
    try {
        session->SetSubject(QStringLiteral("特价😀"));
        ADD_FAILURE() << "an emoji cannot be written in the document's code page";
    } catch (const EDocumentError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("主题中的“😀”无法保存在彩信中"));
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(session->UndoSteps(), steps);
}

// The frame commands, their undo and their redo keep every frame they did not change as it was,
// node and stamp, so that what is known of a frame holds; a frame they make is stamped anew, and
// a step that changes the document otherwise stamps nothing until the frames are outlined again.
TEST_F(SessionCommandTest, FrameCommandsKeepTheFramesTheyDoNotChange) {
    const FrameLayout& layout = *FindFrameLayout(QStringLiteral("ImgText"));
    const StartingMedia media{folder, QByteArray("jpeg"), {}};
    const struct {
        const char* name;
        std::function<void()> command;
        std::vector<int> kept;  // frames of the three before that stay, as the command leaves them
    } cases[] = {
        {"append", [&] { session->AddFrame(layout, QStringLiteral("5s"), -1, media); }, {0, 1, 2, -1}},
        {"insert", [&] { session->AddFrame(layout, QStringLiteral("5s"), 1, media); }, {0, -1, 1, 2}},
        {"delete", [&] { session->DeleteFrame(1); }, {0, 2}},
        {"move", [&] { session->MoveFrame(0, 1); }, {-1, -1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int i = 0; i < 3; ++i) addFrame("ImgText");
        // An outline is taken by the first frame command: stamps hold from then on.
        const auto stamps = [&] {
            std::vector<quint64> out;
            for (const EditSession::Stamped& child : session->Stamps(FindBody(session->Document)))
                if (child.first.name() == std::string("par")) out.push_back(child.second);
            return out;
        };
        const std::vector<quint64> before = stamps();
        for (quint64 stamp : before) EXPECT_NE(stamp, 0u);
        const unsigned long long loads = session->Document.loads;
        const QString start = session->Text();
        c.command();
        const std::vector<quint64> after = stamps();
        ASSERT_EQ(after.size(), c.kept.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_NE(after[i], 0u);
            if (c.kept[i] >= 0)
                EXPECT_EQ(after[i], before[size_t(c.kept[i])]) << i;
            else
                EXPECT_EQ(std::count(before.begin(), before.end(), after[i]), 0) << i;
        }
        session->Undo();
        const std::vector<quint64> undone = stamps();
        ASSERT_EQ(undone.size(), before.size());
        for (size_t i = 0; i < c.kept.size(); ++i)
            if (c.kept[i] >= 0) EXPECT_EQ(undone[size_t(c.kept[i])], before[size_t(c.kept[i])]);
        session->Redo();
        EXPECT_EQ(stamps().size(), after.size());
        EXPECT_EQ(session->Document.loads, loads) << "the document was read anew";

        // Another change stamps nothing; taking it back and the frame command too reads the text
        // anew and outlines it again.
        session->ApplyGlobals({QSize(320, 480), Look()});
        EXPECT_TRUE(session->Stamps(FindBody(session->Document)).empty());
        const QString text = session->Text();
        session->Undo();
        session->Undo();
        EXPECT_EQ(state().text, start);
        EXPECT_EQ(session->Frames(), 3);
        session->Redo();
        EXPECT_EQ(session->Frames(), int(after.size()));
        session->Redo();
        EXPECT_EQ(session->Text(), text);
    }
}

// The property commands write plain values as the readers take them; what no reader takes is not
// written, and an item or region that is missing gets nothing written at all.
TEST_F(SessionCommandTest, PropertyCommandsWriteWhatTheReadersTake) {
    addFrame("ImgTextImg");
    ElementProperties p;
    p.sides = {QStringLiteral("$10"), QStringLiteral("abc"), QStringLiteral(" 50"), QStringLiteral("-10")};
    p.duration = QStringLiteral("0x10");
    ASSERT_TRUE(session->ApplyElement(0, QStringLiteral("id1_text"), "text", p));
    const pugi::xml_node region = FindRegion(session->Document, QStringLiteral("id1_text"));
    // The sides to the panel's whole-number syntax, as typed.
    EXPECT_EQ(GetAttrText(region, "left"), QStringLiteral("$10%"));
    EXPECT_EQ(GetAttrText(region, "top"), QStringLiteral("0%"));
    EXPECT_EQ(GetAttrText(region, "width"), QStringLiteral(" 50%"));
    EXPECT_EQ(GetAttrText(region, "height"), QStringLiteral("-10%"));
    EXPECT_EQ(GetAttrText(GetParNode(session->Document, 0), "dur"), QStringLiteral("5s"));
    EXPECT_EQ(GetAttrText(region, "font-family"), QStringLiteral("Tahoma"));
    EXPECT_FALSE(region.attribute("fit"));

    const QString text = session->Text();
    const size_t steps = session->UndoSteps();
    EXPECT_FALSE(session->ApplyElement(0, QStringLiteral("id9_text"), "text", p));
    EXPECT_FALSE(session->ApplyElement(0, QStringLiteral("id1_text"), "img", p));
    EXPECT_FALSE(session->ApplyElement(5, QStringLiteral("id1_text"), "text", p));
    EXPECT_EQ(session->Text(), text);
    EXPECT_EQ(session->UndoSteps(), steps);

    // A new size turns percent into pixels of it; applying it again moves nothing.
    session->ApplyGlobals({QSize(480, 640), Look()});
    EXPECT_EQ(session->Size, QSize(480, 640));
    const pugi::xml_node img = FindRegion(session->Document, QStringLiteral("id1_img1"));
    const QStringList placed{GetAttrText(img, "left"), GetAttrText(img, "top"), GetAttrText(img, "width"),
                             GetAttrText(img, "height")};
    EXPECT_EQ(placed, (QStringList{"0", "320", "480", "320"}));
    const QString applied = session->Text();
    session->ApplyGlobals({QSize(480, 640), Look()});
    EXPECT_EQ(session->Text(), applied);
}

// Save packs the document as the session holds it, whatever the folder's file says by then; Open
// unpacks it into another folder and loads the same text and files. The preview's package leaves
// the changed state alone, and a failed save leaves the old package whole and the message changed.
TEST_F(SessionCommandTest, SaveWritesTheSessionsDocumentAndOpenReadsItBack) {
    addFrame("ImgTextImg");
    addFrame("ImgText");
    session->TypeText(QStringLiteral("id1_text.txt"), QStringLiteral("你好"));
    // The look Open writes back, so that the reopened text is the saved one.
    session->ApplyGlobals({QSize(240, 320), Look()});
    const QString package = folder + QStringLiteral("../saved.tms");
    WriteFile(folder + QStringLiteral("smil.smil"), "<smil/>");
    const std::uint64_t size = session->Save(package);
    EXPECT_EQ(qint64(size), QFileInfo(package).size());
    EXPECT_EQ(qint64(size), session->PackageBytes());
    EXPECT_FALSE(session->Modified());
    EXPECT_EQ(session->PackagePath, package);
    const std::vector<RawEntry> entries = EntriesOf(ReadAll(package));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], RawEntry("smil.smil", codepage::toAnsi(session->Text())));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("smil.smil")), codepage::toAnsi(session->Text()));

    const std::map<QString, QByteArray> saved = files();
    session->DeleteFrame(1);
    session->Save(folder + QStringLiteral("tmp.tms"), false);
    EXPECT_TRUE(session->Modified()) << "a preview is no save";
    EXPECT_THROW(session->Save(folder + QStringLiteral("../none/x.tms")), std::exception);
    EXPECT_TRUE(session->Modified());
    EXPECT_EQ(EntriesOf(ReadAll(package)), entries);

    EditSession opened;
    opened.Folder = folder + QStringLiteral("../Opened/");
    ASSERT_TRUE(QDir().mkpath(opened.Folder));
    const UnpackResult unpacked = opened.Unpack(package, false);
    ASSERT_TRUE(unpacked) << unpacked.error.toStdString();
    const QString document = opened.DocumentFile(unpacked.files);
    EXPECT_EQ(document, QStringLiteral("smil.smil"));
    for (const QString& name : unpacked.files)
        EXPECT_EQ(ReadAll(opened.Folder + name), saved.at(name)) << name.toStdString();
    opened.Load(opened.Folder + document, false, [] { return GlobalProperties{QSize(240, 320), Look()}; });
    EXPECT_EQ(opened.Text(), codepage::decodeText(saved.at(QStringLiteral("smil.smil"))));
    EXPECT_EQ(opened.Frames(), 2);
    EXPECT_EQ(opened.CurrentFrame, 0);
}

// A package without a document, as phones send texts and pictures, becomes the editor's document
// and saves like any other, the picture byte for byte; a received message that cannot be read
// leaves the folder as it was.
TEST_F(SessionCommandTest, OpenMakesADocumentForFilesWithoutOne) {
    const QByteArray jpeg = placeholder();
    const QString package = folder + QStringLiteral("../phone.tms");
    WriteFile(package, RawEntryBytes("a.txt", codepage::encodeText(QStringLiteral("你好"))) +
                           RawEntryBytes("b.jpg", jpeg));
    const UnpackResult unpacked = session->Unpack(package, false);
    ASSERT_TRUE(unpacked);
    const QString document = session->DocumentFile(unpacked.files);
    ASSERT_EQ(document, QStringLiteral("smil.smil"));
    session->Load(folder + document, false, [&] {
        return GlobalProperties{AppliedSize(session->Document), Look()};
    });
    ASSERT_GE(session->Frames(), 1);
    session->Save(folder + QStringLiteral("../again.tms"));
    bool picture = false;
    for (const RawEntry& entry : EntriesOf(ReadAll(folder + QStringLiteral("../again.tms"))))
        if (entry.first == "b.jpg") picture = entry.second == jpeg;
    EXPECT_TRUE(picture);

    // A received message without a document keeps its subject in the one made of its files.
    const QString received = folder + QStringLiteral("../received.eml");
    WriteFile(received,
              "From: a@example.com\r\nSubject: =?UTF-8?B?5L2g5aW9?=\r\nMIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n\r\nhello\r\n");
    const UnpackResult mail = session->Unpack(received, true);
    ASSERT_TRUE(mail) << mail.error.toStdString();
    ASSERT_EQ(session->DocumentFile(mail.files), QStringLiteral("smil.smil"));
    session->Load(folder + QStringLiteral("smil.smil"), true,
                  [&] { return GlobalProperties{AppliedSize(session->Document), Look()}; });
    EXPECT_EQ(session->Subject(), QStringLiteral("你好"));

    const std::map<QString, QByteArray> before = files();
    const QString garbage = folder + QStringLiteral("../garbage.mms");
    WriteFile(garbage, "\x8c\x84garbage");
    EXPECT_FALSE(session->Unpack(garbage, true));
    EXPECT_EQ(files(), before);
}

}  // namespace
