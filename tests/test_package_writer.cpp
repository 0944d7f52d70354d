/*
 * Tests saving a message as a package file, from the stored entry bytes up to the dialogs the form
 * shows. A typical test starts the editor, loads a document, puts media into the working folder,
 * scripts the dialogs on modal and then saves; the script has to be ready first, because the boxes
 * come up during the save. The outcome is read from the returned flag, the messages, the bytes on
 * disk and HasSave. Many failure tests place an old package at the target and check that it stays
 * as it was.
 */
#include "composer/package/package_writer.h"
#include "tests/support/package_fixture.h"

#include "tests/support/failing_disk.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QGroupBox>
#include <csignal>
#include <cstdlib>
#include <optional>

namespace {

using WriterTest = PackageTest;

// Both frames refer to the same picture file, once as img and once as audio, to show how a
// repeated reference is stored. The line break sits between the par elements; between items inside
// one the save refuses it.
const QString kTwoFrames = QStringLiteral(
    "<par dur=\"5s\"><text src=\"id1_text.txt\" region=\"id1_text\"/><img src=\"图.jpg\" "
    "region=\"id1_img1\"/></par>\r\n"
    "<par dur=\"5s\"><text src=\"id2_text.txt\" region=\"id2_text\"/><audio src=\"图.jpg\"/></par>");

// Compares the whole entry list, so names, bytes, order and count have to match. smil.smil comes
// first, then the items frame by frame: 1 + 2 + 2 = 5 entries. The picture is stored twice, and
// the empty text file still gets an entry. No item refers to stray.txt or tmp.tms, so they are
// left out.
TEST_F(WriterTest, StoresTheCommittedDocumentThenEveryItemInDocumentOrder) {
    StartEditor();
    UseDocument(kTwoFrames);
    const QByteArray text1 = gbk(QStringLiteral("第一帧"));
    const QByteArray picture = Binary(3000);
    putWorkFile(QStringLiteral("id1_text.txt"), text1);
    putWorkFile(QStringLiteral("图.jpg"), picture);
    putWorkFile(QStringLiteral("id2_text.txt"), {});
    putWorkFile(QStringLiteral("stray.txt"), "not referenced");
    putWorkFile(QStringLiteral("tmp.tms"), "an earlier preview");
    // The writer saves the SMIL tab's text again, whatever the file holds now.
    putWorkFile(QStringLiteral("smil.smil"), "stale");
    // Restarts the session with the message counted as changed: tests whose save fails find
    // HasSave false after this same call. The true checked below therefore comes from the save.
    form->Session.Restart(true);

    modal->expectInformation();
    ASSERT_TRUE(form->SavePackage(outPath(QStringLiteral("msg.tms")), true));

    const QByteArray document = gbk(form->Memo1->Text());
    EXPECT_EQ(workFile(QStringLiteral("smil.smil")), document);
    const QByteArray saved = ReadAll(outPath(QStringLiteral("msg.tms")));
    const std::vector<RawEntry> expected = {{"smil.smil", document},
                                            {"id1_text.txt", text1},
                                            {"\xCD\xBC.jpg", picture},
                                            {"id2_text.txt", {}},
                                            {"\xCD\xBC.jpg", picture}};
    EXPECT_EQ(EntriesOf(saved), expected);
    EXPECT_TRUE(form->HasSave());
    ASSERT_EQ(modal->messages().size(), 1);
    EXPECT_TRUE(modal->messages()[0].startsWith(QStringLiteral("保存成功, 彩信大小:")));
    EXPECT_EQ(modal->shown[0].caption, QStringLiteral("信息"));
}

TEST_F(WriterTest, SizeReportRoundsUpToWholeKilobytes) {
    StartEditor();
    UseDocument(QStringLiteral("<par><text src=\"a.txt\"/></par>"));
    // The package's length is the sum of its entries, and 9 and 5 are the lengths of the names
    // smil.smil and a.txt. The text entry is measured without content, so the loop can fill a.txt
    // until the package has exactly the wanted size, such as 1025 bytes, one more than 1K.
    const qsizetype documentEntry =
        qsizetype(package::entrySize(9, std::size_t(gbk(form->Memo1->Text()).size())));
    const qsizetype textOverhead = qsizetype(package::entrySize(5, 0));
    const struct {
        qsizetype packageSize;
        const char* report;
    } cases[] = {
        {1024, "保存成功, 彩信大小:1K"}, {1025, "保存成功, 彩信大小:2K"}, {3072, "保存成功, 彩信大小:3K"}};
    for (const auto& c : cases) {
        putWorkFile(QStringLiteral("a.txt"), QByteArray(c.packageSize - documentEntry - textOverhead, 'x'));
        modal->expectInformation();
        ASSERT_TRUE(form->SavePackage(outPath(QStringLiteral("msg.tms")), true));
        // Confirms the size sum before the report is judged; a wrong sum would otherwise look like
        // a rounding error.
        ASSERT_EQ(QFileInfo(outPath(QStringLiteral("msg.tms"))).size(), c.packageSize);
        EXPECT_EQ(modal->messages().last(), QString::fromUtf8(c.report));
    }
}

// The second argument false asks for a quiet save: a package is written, but no size box appears
// and the message still counts as unsaved.
TEST_F(WriterTest, PreviewSaveReportsNothingAndLeavesTheMessageChanged) {
    StartEditor();
    UseDocument(QStringLiteral("<par><text src=\"a.txt\"/></par>"));
    putWorkFile(QStringLiteral("a.txt"), "Hi");
    putWorkFile(QStringLiteral("tmp.tms"), "an earlier preview");
    form->Session.Restart(true);
    // The preview package lies in the working folder and is replaced without a question.
    EXPECT_TRUE(form->SavePackage(workPath() + QStringLiteral("tmp.tms"), false));
    EXPECT_TRUE(modal->shown.empty());
    EXPECT_FALSE(form->HasSave()) << "the preview's package is no save of the person's";
    const std::vector<RawEntry> entries = EntriesOf(workFile(QStringLiteral("tmp.tms")));
    // The two entries are smil.smil and a.txt. The old tmp.tms lay in the same folder and is not
    // packed into its own replacement.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], RawEntry("a.txt", "Hi"));
    // Nothing of the replacement is left lying about.
    EXPECT_EQ(workFiles(),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("smil.smil"), QStringLiteral("tmp.tms")}));
}

// Without a frame the save stops before it commits the document, so smil.smil keeps its earlier
// bytes. The WriterFailure cases differ: there the document is written first. In both, the player
// is closed and not opened again.
TEST_F(WriterTest, DocumentWithoutFramesWritesNothing) {
    StartEditor();
    putWorkFile(QStringLiteral("smil.smil"), "on disk");
    form->Session.Restart(true);
    form->MediaPlayer1->show();
    modal->expectInformation();
    EXPECT_FALSE(form->SavePackage(outPath(QStringLiteral("msg.tms")), true));
    EXPECT_EQ(modal->messages(), QStringList{QStringLiteral("请输入内容")});
    EXPECT_FALSE(QFile::exists(outPath(QStringLiteral("msg.tms"))));
    EXPECT_EQ(workFile(QStringLiteral("smil.smil")), QByteArray("on disk"));
    EXPECT_FALSE(form->HasSave());
    EXPECT_EQ(media->calls, QStringList{QStringLiteral("close")});
}

// A message that cannot be packed: the save stops with a message, the old package stays as it was.
struct FailCase {
    // Also becomes the test's name, with spaces turned into underscores, so it has to be unique
    // and keep to letters, digits and spaces.
    const char* name;
    QString pars;                                       // %APP% stands for the program folder
    std::vector<std::pair<QString, QByteArray>> files;  // put into the working folder first
    QStringList said;                                   // the message names these
};

class WriterFailure : public PackageTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(WriterFailure, StopsWithAMessageAndLeavesTheOldPackage) {
    const FailCase& c = GetParam();
    StartEditor();
    // This file really exists, as does the folder sub made below. The cases that point outside the
    // working folder therefore fail because of the path itself, not because nothing is found
    // there.
    WriteFile(appPath() + QStringLiteral("outside.txt"), "secret");
    QDir().mkpath(workPath() + QStringLiteral("sub"));
    QString pars = c.pars;
    UseDocument(pars.replace(QStringLiteral("%APP%"), appPath()));
    putWorkFile(QStringLiteral("ok.txt"), "fine");
    for (const auto& [name, bytes] : c.files) putWorkFile(name, bytes);
    const QString path = outPath(QStringLiteral("msg.tms"));
    WriteFile(path, "the old package");
    form->Session.Restart(true);
    // A visible player with a file name is what a successful save reopens, so a reopening after
    // the failure would show up as a second call.
    form->MediaPlayer1->show();
    form->MediaPlayer1->FileName = QStringLiteral("clip.3gp");

    modal->expectInformation();
    EXPECT_FALSE(form->SavePackage(path, true));
    ASSERT_EQ(modal->messages().size(), 1);
    for (const QString& part : c.said)
        EXPECT_TRUE(modal->messages()[0].contains(part)) << modal->messages()[0].toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("the old package"));
    // Hidden files are listed too, because a named temporary starts with a dot and would go
    // unnoticed in a plain listing.
    EXPECT_EQ(QDir(appPath() + QStringLiteral("输出 包")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("msg.tms")});
    EXPECT_FALSE(form->HasSave());
    // The player is closed for the save and stays closed after a failure.
    EXPECT_EQ(media->calls, QStringList{QStringLiteral("close")});
    // The document was saved before the media were read.
    EXPECT_EQ(workFile(QStringLiteral("smil.smil")), gbk(form->Memo1->Text()));
}

// The messages count frames from 0 and items from 1. An empty src in the second par is reported as
// 第[1]帧; in the last case the children are text, line break and img, so the line break is 第2个. The
// files for the control character and code page cases are put in place first, so it is the name
// that is refused and not a missing file. The numeric entity in the former parses to a tab.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterFailure,
    ::testing::Values(
        FailCase{"empty video src",
                 "<par><text src=\"ok.txt\"/></par><par><video src=\"\" region=\"id2_video\"/></par>",
                 {},
                 {"第[1]帧", "video", "src"}},
        FailCase{"no src at all", "<par><text region=\"id1_text\"/></par>", {}, {"第[0]帧", "text", "src"}},
        FailCase{
            "missing file", "<par><text src=\"ok.txt\"/><img src=\"gone.jpg\"/></par>", {}, {"gone.jpg"}},
        FailCase{
            "parent folder", "<par><text src=\"../outside.txt\"/></par>", {}, {"../outside.txt", "路径"}},
        FailCase{"absolute path", "<par><text src=\"%APP%outside.txt\"/></par>", {}, {"outside.txt", "路径"}},
        FailCase{"backslash folder", "<par><text src=\"sub\\ok.txt\"/></par>", {}, {"sub\\ok.txt", "路径"}},
        FailCase{"dot dot", "<par><text src=\"..\"/></par>", {}, {"“..”"}},
        FailCase{
            "control character", "<par><text src=\"a&#9;b.txt\"/></par>", {{"a\tb.txt", "x"}}, {"控制字符"}},
        FailCase{"no code page 936 form",
                 "<par><text src=\"ok.txt\"/><img src=\"😀.jpg\"/></par>",
                 {{"😀.jpg", "x"}},
                 {"😀.jpg", "GBK"}},
        FailCase{"a folder", "<par><text src=\"sub\"/></par>", {}, {"sub"}},
        FailCase{"text between items",
                 "<par><text src=\"ok.txt\"/>\r\n<img src=\"ok.txt\"/></par>",
                 {},
                 {"第[0]帧", "第2个"}}),
    [](const ::testing::TestParamInfo<FailCase>& info) {
        QString n = QString::fromLatin1(info.param.name);
        return n.replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
    });

TEST_F(WriterTest, PackageThatCannotBeWrittenIsReportedByPath) {
    StartEditor();
    UseDocument(QStringLiteral("<par><text src=\"a.txt\"/></par>"));
    putWorkFile(QStringLiteral("a.txt"), "Hi");
    form->Session.Restart(true);
    const QString path = appPath() + QStringLiteral("没有的目录/msg.tms");
    modal->expectInformation();
    EXPECT_FALSE(form->SavePackage(path, true));
    ASSERT_EQ(modal->messages().size(), 1);
    EXPECT_TRUE(modal->messages()[0].contains(path));
    EXPECT_FALSE(form->HasSave());
}

// The package needs more than 64 KiB and the limit is 16 KiB, so the write gets under way before
// it is refused. The old bytes survive only if the new ones are kept elsewhere until complete.
TEST_F(WriterTest, WriteFailingHalfwayLeavesTheOldPackageByteForByte) {
    StartEditor();
    UseDocument(QStringLiteral("<par><img src=\"big.jpg\"/></par>"));
    putWorkFile(QStringLiteral("big.jpg"), Binary(64 * 1024));
    const QString path = outPath(QStringLiteral("msg.tms"));
    WriteFile(path, "the old package");
    form->Session.Restart(true);

    // A file size limit below the package's makes the write itself fail, as a full disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write returns an error instead and the save can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit and keeps the hard one, so the old value can be set again without
    // special rights.
    rlimit small = old;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    modal->expectInformation();
    const bool saved = form->SavePackage(path, true);
    // Limit and handler go back before the first check: a failing ASSERT leaves the test at once,
    // and the limit would then apply to later tests in this process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    ASSERT_EQ(modal->messages().size(), 1);
    EXPECT_TRUE(modal->messages()[0].contains(path)) << modal->messages()[0].toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("the old package"));
    EXPECT_EQ(QDir(appPath() + QStringLiteral("输出 包")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("msg.tms")});
    EXPECT_FALSE(form->HasSave());
}

// Writes that stop part-way give the system's reason and the package's name; the old package stays
// whole and no partial file is left beside it.
TEST_F(WriterTest, WriteStoppingPartWayGivesTheReasonAndKeepsTheOldPackage) {
    StartEditor();
    UseDocument(QStringLiteral("<par><img src=\"big.jpg\"/></par>"));
    putWorkFile(QStringLiteral("big.jpg"), Binary(200 * 1024));
    // Each way of running out gets a folder named after its enum value, so the second round does
    // not start with files from the first.
    for (Stop stop : {Stop::FileSizeLimit, Stop::FullDisk}) {
        SCOPED_TRACE(StopName(stop));
        const QString folder = appPath() + QStringLiteral("out%1").arg(int(stop));
        SmallDisk disk(folder);
        if (stop == Stop::FullDisk && !disk.mounted()) continue;  // not allowed here: the limit alone
        const QString path = folder + QStringLiteral("/msg.tms");
        WriteFile(path, "the old package");
        form->Session.Restart(true);
        modal->shown.clear();
        modal->expectInformation();
        bool saved;
        {
            // The optional lets the same call run with or without the limit, and the inner scope
            // ends it before the checks run.
            std::optional<FileSizeLimit> limit;
            if (stop == Stop::FileSizeLimit) limit.emplace(16 * 1024);
            saved = form->SavePackage(path, true);
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(modal->messages().size(), 1);
        EXPECT_TRUE(modal->messages()[0].contains(path)) << modal->messages()[0].toStdString();
        EXPECT_TRUE(modal->messages()[0].contains(StopReason(stop))) << modal->messages()[0].toStdString();
        EXPECT_EQ(ReadAll(path), QByteArray("the old package"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("msg.tms")});
        EXPECT_FALSE(form->HasSave());
    }
}

// A save killed part-way (by the file-size-limit signal here, as by kill -9) leaves the old package
// and nothing beside it. Where the filesystem has no unnamed files, the temporary it leaves is
// removed by the next save into that folder; a running save's temporary and the person's own files
// stay.
TEST_F(WriterTest, SaveKilledPartWayLeavesNothingBesideTheOldPackage) {
    StartEditor();
    UseDocument(QStringLiteral("<par><img src=\"big.jpg\"/></par>"));
    putWorkFile(QStringLiteral("big.jpg"), Binary(200 * 1024));
    // Both names look like a temporary for msg.tms. The first carries the id of this live process
    // and so stands for a save still running; the second merely begins the same way and has to be
    // kept as well.
    const QString running = QStringLiteral(".msg.tms.save-%1-Ab12Cd").arg(::getpid());
    const QString persons = QStringLiteral(".msg.tms.save-1-x");
    const struct {
        const char* name;
        bool unnamed;
    } cases[] = {{"unnamed file", true}, {"named temporary", false}};
    // Runs the scene once for each way of holding unfinished bytes. The switch in SaveFile is
    // static and outlasts the test, so it is set back to true after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package::SaveFile::useUnnamedFiles(c.unnamed);
        const QString folder = appPath() + QStringLiteral("killed %1/").arg(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("msg.tms");
        WriteFile(path, "the old package");
        WriteFile(folder + running, "a save of this process");
        WriteFile(folder + persons, "the person's");
        // In a child process: the save is ended by the signal once 16 KiB are written.
        const auto killedSave = [&] {
            // The default action of SIGXFSZ also dumps core, so that is switched off. These
            // settings are made in the child and do not reach the test process.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // Restores the default action in case the signal was inherited as ignored; the write
            // would then merely fail, and the save would not be killed.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small{};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 16 * 1024;
            setrlimit(RLIMIT_FSIZE, &small);
            WriteMessagePackage(form->xdoc, workPath(), path);
            // Reached only if the signal did not come. Exit code 0 then fails the KilledBySignal
            // check, and _Exit skips the exit handlers copied from the parent.
            std::_Exit(0);
        };
        // The save runs in a child with its own process id. Once that child is dead, its temporary
        // counts as abandoned for the next save, while the file named by running still belongs to
        // a live process.
        EXPECT_EXIT(killedSave(), ::testing::KilledBySignal(SIGXFSZ), "");
        EXPECT_EQ(ReadAll(path), QByteArray("the old package"));
        // Takes away the three files placed here, so what remains was left by the killed save. An
        // unnamed file vanishes with its process because no folder entry points to it; a named
        // temporary stays as one extra file.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("msg.tms"));
        left.removeAll(running);
        left.removeAll(persons);
        if (c.unnamed) {
            EXPECT_EQ(left, QStringList());
        } else {
            ASSERT_EQ(left.size(), 1);
            EXPECT_TRUE(left[0].startsWith(QStringLiteral(".msg.tms.save-"))) << left[0].toStdString();
        }

        WriteMessagePackage(form->xdoc, workPath(), path);
        EXPECT_TRUE(ReadAll(path).contains(Binary(200 * 1024)));
        // The order follows from the names: a dot sorts before m, and save-1- comes before a
        // longer process id because a hyphen sorts before digits.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{persons, running, QStringLiteral("msg.tms")}));
        EXPECT_EQ(ReadAll(folder + running), QByteArray("a save of this process"));
    }
    package::SaveFile::useUnnamedFiles(true);
}

// A device or a pipe chosen as the package is refused before anything is written, and stays.
TEST_F(WriterTest, SaveTargetThatIsNoRegularFileIsLeftAlone) {
    StartEditor();
    UseDocument(QStringLiteral("<par><text src=\"a.txt\"/></par>"));
    putWorkFile(QStringLiteral("a.txt"), "Hi");
    const QString pipe = outPath(QStringLiteral("pipe.tms"));
    // Nothing reads from this pipe, and opening such a pipe for writing normally blocks, so a save
    // that tried it would hang here rather than fail.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& target : {QStringLiteral("/dev/null"), pipe}) {
        SCOPED_TRACE(target.toStdString());
        // The node is compared, not just the path: a replacement by rename would leave a different
        // file under the same name.
        const NodeIdentity before = NodeOf(target);
        modal->shown.clear();
        modal->expectInformation();
        EXPECT_FALSE(form->SavePackage(target, true));
        ASSERT_EQ(modal->messages().size(), 1);
        EXPECT_TRUE(modal->messages()[0].contains(target)) << modal->messages()[0].toStdString();
        EXPECT_TRUE(modal->messages()[0].contains(QStringLiteral("不是普通文件")));
        EXPECT_TRUE(NodeOf(target) == before);
    }
    // QDir counts a pipe as a system entry, so QDir::System is needed to see it in the list.
    EXPECT_EQ(QDir(appPath() + QStringLiteral("输出 包"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pipe.tms")});
}

// A link planted in the working folder after start-up, pointing outside, is neither written
// through by a commit nor packed by a Save; the message names it and the outside file stays.
TEST_F(WriterTest, LinksPlantedInTheWorkingFolderAreNotFollowed) {
    // In the first three cases the link stands in for a file that belongs to the message. In the
    // last it is itself the path to save to.
    const struct {
        const char* what;
        const char* link;
        bool save;  // Save, or a step that changes the document
    } cases[] = {
        {"document, step", "smil.smil", false},
        {"document, save", "smil.smil", true},
        {"media file, save", "id1_img1.jpg", true},
        {"preview package, save", "tmp.tms", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartEditor();
        UseDocument(QStringLiteral("<par><text src=\"a.txt\"/><img src=\"id1_img1.jpg\"/></par>"));
        putWorkFile(QStringLiteral("a.txt"), "Hi");
        putWorkFile(QStringLiteral("id1_img1.jpg"), "picture");
        const QString outside = appPath() + QStringLiteral("outside.txt");
        WriteFile(outside, "secret");
        const QString link = workPath() + QLatin1String(c.link);
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(outside, link));
        // In the preview case path is the link, so no old package is prepared there: a plain write
        // through the link would overwrite the outside file before the save even starts.
        const bool preview = QLatin1String(c.link) == QLatin1String("tmp.tms");
        const QString path = preview ? link : outPath(QStringLiteral("msg.tms"));
        if (!preview) WriteFile(path, "the old package");

        QString message;
        if (c.save) {
            modal->shown.clear();
            modal->expectInformation();
            EXPECT_FALSE(form->SavePackage(path, true));
            message = modal->messages().value(0);
        } else {
            // This step reports by exception, not by a box. If nothing is thrown, message stays
            // empty and the first check below fails.
            try {
                // A step that changes the document writes it.
                form->Session.ApplyGlobals({QSize(300, 400), Look()});
            } catch (const std::exception& e) {
                message = QString::fromUtf8(e.what());
            }
        }
        EXPECT_TRUE(message.contains(link)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("符号链接"))) << message.toStdString();
        EXPECT_EQ(ReadAll(outside), QByteArray("secret"));
        // The link itself has to remain too; replacing it with a regular file would leave the
        // outside file intact and go unnoticed without this check.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        if (!preview) {
            EXPECT_EQ(ReadAll(path), QByteArray("the old package"));
        }
    }
}

TEST_F(WriterTest, VisiblePlayerIsClosedForTheSaveAndOpenedAgain) {
    StartEditor();
    UseDocument(QStringLiteral("<par><text src=\"a.txt\"/></par>"));
    putWorkFile(QStringLiteral("a.txt"), "Hi");
    form->MediaPlayer1->show();
    form->MediaPlayer1->FileName = appPath() + QStringLiteral("clip.3gp");
    EXPECT_TRUE(form->SavePackage(outPath(QStringLiteral("msg.tms")), false));
    EXPECT_EQ(media->calls, (QStringList{QStringLiteral("close"),
                                         QStringLiteral("open ") + appPath() + QStringLiteral("clip.3gp")}));

    // The player's own failure is no failure of the save.
    media->calls.clear();
    media->failOpenWith = QStringLiteral("cannot play");
    EXPECT_TRUE(form->SavePackage(outPath(QStringLiteral("msg.tms")), false));
    EXPECT_EQ(media->calls.size(), 2);
    EXPECT_TRUE(modal->shown.empty());

    // A hidden player is left alone.
    media->calls.clear();
    form->MediaPlayer1->hide();
    EXPECT_TRUE(form->SavePackage(outPath(QStringLiteral("msg.tms")), false));
    EXPECT_TRUE(media->calls.isEmpty());
}

TEST_F(WriterTest, SaveAsksForAPathAndReplacesAnExistingPackage) {
    StartEditor();
    UseDocument(QStringLiteral("<par><text src=\"a.txt\"/></par>"));
    putWorkFile(QStringLiteral("a.txt"), "Hi");
    const QString path = outPath(QStringLiteral("msg.tms"));

    // nullopt stands for a cancelled dialog, after which BtnSave stops without creating a file.
    modal->expectSaveFile(std::nullopt);
    form->BtnSave->click();
    EXPECT_EQ(modal->shown.back().text, QStringLiteral("TMS(*.tms)|*.tms"));
    EXPECT_EQ(modal->lastDefaultExt, QStringLiteral("tms"));
    EXPECT_FALSE(QFile::exists(path));

    WriteFile(path, "the old package");
    modal->expectSaveFile(path).expectInformation();
    form->BtnSave->click();
    EXPECT_EQ(EntriesOf(ReadAll(path)).size(), 2u);
    EXPECT_TRUE(modal->messages().last().startsWith(QStringLiteral("保存成功")));

    // A package chosen in the working folder would replace one of the message's own files.
    modal->expectSaveFile(workPath() + QStringLiteral("a.txt")).expectInformation();
    form->BtnSave->click();
    EXPECT_TRUE(modal->messages().last().startsWith(QStringLiteral("不能保存到编辑文件夹")));
    EXPECT_EQ(ReadAll(workPath() + QStringLiteral("a.txt")), "Hi");
}

// The size report: a box for 保存 and for the first save of a message, the status line for a Ctrl+S
// to the package the message already belongs to.
TEST_F(WriterTest, CtrlSToTheMessagesOwnPackageReportsInTheStatusLine) {
    StartEditor();
    UseDocument(QStringLiteral("<par><text src=\"a.txt\"/></par>"));
    putWorkFile(QStringLiteral("a.txt"), "Hi");
    const QString path = outPath(QStringLiteral("信.tms"));

    // The first Ctrl+S of a new message asks for a name and shows the box.
    modal->expectSaveFile(path).expectInformation();
    // The message has no package yet, so a path is asked for. The one chosen here is what the next
    // call saves to without asking.
    form->SaveToSameFile();
    ASSERT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().last().startsWith(QStringLiteral("保存成功")));
    EXPECT_TRUE(form->LblStatus->text().isEmpty());

    // Again to the same package: no box (the script would fail on one), the same words below.
    putWorkFile(QStringLiteral("a.txt"), QByteArray(3000, 'x'));
    // Counts the message as changed again but keeps its package path, so the next call still knows
    // where to save.
    form->Session.Restart(true);
    const size_t shown = modal->shown.size();
    form->SaveToSameFile();
    EXPECT_EQ(modal->shown.size(), shown);
    EXPECT_EQ(form->LblStatus->text(), SizeReport(std::uint64_t(QFileInfo(path).size())));
    EXPECT_EQ(EntriesOf(ReadAll(path)).back().second, QByteArray(3000, 'x'));
    EXPECT_TRUE(form->HasSave());
    EXPECT_TRUE(form->StatusTimer.isActive()) << "said for a few seconds, not for good";

    // 保存 to that same package still asks and shows the box.
    modal->expectSaveFile(path).expectInformation();
    form->BtnSave->click();
    EXPECT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().last().startsWith(QStringLiteral("保存成功")));

    // A failed Ctrl+S says why in a box, and the status line does not claim a save.
    form->LblStatus->clear();
    // With a.txt gone the document refers to a file that cannot be read, so the save fails. The
    // label was emptied first so that the previous report cannot pass for a new one.
    QFile::remove(workPath() + QStringLiteral("a.txt"));
    modal->expectInformation();
    form->SaveToSameFile();
    EXPECT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().last().contains(QStringLiteral("a.txt")))
        << modal->messages().last().toStdString();
    EXPECT_TRUE(form->LblStatus->text().isEmpty());
}

// New with unsaved frames: every answer to the save question, and what it leaves.
// The save question before New and before Open: every command with every answer.
TEST_F(WriterTest, SaveQuestionBeforeNewAndOpenKeepsOrDiscardsTheMessage) {
    // The command goes on after No or after a save that worked. Cancel, a cancelled save dialog
    // and a failed save keep the message, because going on would lose unsaved work. Five cases for
    // two commands make ten rounds.
    const struct {
        const char* name;
        int answer;
        bool dialog;     // the save dialog is shown
        bool chosen;     // and a path chosen in it
        bool saveFails;  // the chosen path cannot be written
        bool discarded;  // the command went on
    } cases[] = {
        {"cancel", ui::Cancel, false, false, false, false},
        {"no", ui::No, false, false, false, true},
        {"yes, dialog cancelled", ui::Yes, true, false, false, false},
        {"yes, save fails", ui::Yes, true, true, true, false},
        {"yes, saved", ui::Yes, true, true, false, true},
    };
    for (const bool open : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(open ? "Open, " : "New, ") + c.name);
            StartEditor();
            UseDocument(QStringLiteral("<par><text src=\"a.txt\"/></par>"));
            putWorkFile(QStringLiteral("a.txt"), "Hi");
            const QString document = form->Memo1->Text();
            // One tile stands in for the frame shown in the editor. ScrFrame is its parent and
            // owns it; FrameX merely refers to it.
            auto* tile = new QGroupBox(form->ScrFrame);
            form->FrameX.push_back(tile);
            form->Session.CurrentFrame = 0;
            form->Session.Restart(true);
            const QString target = c.saveFails ? appPath() + QStringLiteral("没有的目录/msg.tms")
                                               : outPath(QStringLiteral("new.tms"));
            QFile::remove(target);

            // The script follows the order in which the boxes come up: question, save dialog,
            // result of the save, then Open's own dialog. A failed save shows an information box
            // too.
            modal->expectQuestion(c.answer);
            if (c.dialog) modal->expectSaveFile(c.chosen ? std::optional<QString>(target) : std::nullopt);
            if (c.chosen) modal->expectInformation();
            // Open goes on to its own dialog, cancelled here: nothing opened, the message stays shown.
            if (open && c.discarded) modal->expectOpenFile(std::nullopt);
            (open ? form->BtnOpen : form->BtnNew)->click();
            EXPECT_TRUE(modal->done());
            EXPECT_EQ(modal->shown.front().text, QStringLiteral("你要保存文件吗"));
            EXPECT_EQ(modal->shown.front().caption, QStringLiteral("信息"));

            EXPECT_EQ(QFile::exists(target), c.chosen && !c.saveFails);
            if (c.discarded) {
                if (open) {
                    EXPECT_EQ(form->FrameX, QVector<QGroupBox*>{tile});
                    EXPECT_EQ(form->CurrentTile(), tile);
                    // Among the discarded cases, chosen is true just for the one that saved. After
                    // No the message is still there and still unsaved, because Open was cancelled.
                    EXPECT_EQ(form->HasSave(), c.chosen);
                    EXPECT_EQ(form->Memo1->Text(), document);
                    EXPECT_EQ(workFile(QStringLiteral("a.txt")), QByteArray("Hi"));
                } else {
                    EXPECT_TRUE(form->FrameX.isEmpty());
                    EXPECT_EQ(form->CurrentTile(), nullptr);
                    // An emptied message has nothing to lose, so it counts as saved. Its par node
                    // and media file are gone, and smil.smil is the one file left.
                    EXPECT_TRUE(form->HasSave());
                    EXPECT_FALSE(GetParNode(form->xdoc, 0));
                    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")});
                }
            } else {
                EXPECT_EQ(form->FrameX, QVector<QGroupBox*>{tile});
                EXPECT_EQ(form->CurrentTile(), tile);
                EXPECT_FALSE(form->HasSave());
                EXPECT_EQ(form->Memo1->Text(), document);
                EXPECT_EQ(workFile(QStringLiteral("a.txt")), QByteArray("Hi"));
            }
            modal->shown.clear();
        }
    }
}

// Zero bytes stay 0K, with no minimum of 1K. The last size is 51200 full kilobytes and one byte,
// which rounds up to 51201K, so large sizes are neither capped nor shown in another unit.
TEST(SizeReport, IsTheCeilingOfKilobytes) {
    const struct {
        std::size_t bytes;
        const char* report;
    } cases[] = {{0, "0K"}, {1, "1K"}, {1024, "1K"}, {1025, "2K"}, {50u * 1024 * 1024 + 1, "51201K"}};
    for (const auto& c : cases)
        EXPECT_EQ(SizeReport(c.bytes), QStringLiteral("保存成功, 彩信大小:") + QLatin1String(c.report))
            << c.bytes;
}

}  // namespace
