// The edit session on its own, with no window: its commands, their undo and redo, and the history
// that keeps the files its steps replaced on disk, bounded by steps and by bytes.

#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/editing/edit_session.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
        session->AddFrame(
            *layout, QStringLiteral("5s"), -1, session->FreeFrameNumber(1),
            StartingMedia{folder, ReadAll(QStringLiteral(RESOURCES_DIR "/pictures/nopic.jpg")), {}});
        session->CurrentFrame = int(SelectFrames(session->Document).size()) - 1;
    }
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

}  // namespace
