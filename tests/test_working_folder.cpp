// Where the editor keeps the message it edits: beside the program in the build folder, in the
// user's data folder when installed; a link in its place; several editors at once.
#include "common/program/program_data.h"
#include "composer/working_folder.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/frame_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

namespace {

// One editor program as main starts it: its globals, then its window.
struct Program {
    std::unique_ptr<TGlobal> global;
    std::unique_ptr<TFrmMain> form;
};

class WorkingFolderTest : public EditorTest {
protected:
    Program StartProgram(const QString& programFolder) {
        Program p;
        p.global = std::make_unique<TGlobal>(programFolder + QStringLiteral("composer"), QStringList());
        SetGlobal(p.global.get());
        p.form = std::make_unique<TFrmMain>();
        return p;
    }
    Program StartProgram() { return StartProgram(appPath()); }

    QString folder(const QString& name) const { return appPath() + name + u'/'; }
    static QStringList filesIn(const QString& path) {
        QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }
    static qint64 lockHolder(const QString& lockPath) {
        qint64 pid = 0;
        QString host, app;
        QLockFile lock(lockPath);
        return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
    }
};

TEST_F(WorkingFolderTest, InstalledEditorReadsItsTemplateBesideItAndWorksInTheUserDataFolder) {
    // An install prefix the test may write to, as root may write to /usr: it still gets no Editor.
    const QString installed = appPath() + QStringLiteral("prefix/lib/mms-composer/");
    ASSERT_TRUE(QDir().mkpath(installed));
    ASSERT_TRUE(QFile::copy(appPath() + QStringLiteral("smil.tpl"), installed + QStringLiteral("smil.tpl")));
    const QString data = appPath() + QStringLiteral("用户 数据");
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());

    Program p = StartProgram(installed);
    const QString work = data + u'/' + QCoreApplication::applicationName() + QStringLiteral("/Editor/");
    EXPECT_EQ(p.form->spath, work);
    EXPECT_EQ(filesIn(work), QStringList{QStringLiteral("smil.smil")});
    EXPECT_TRUE(ReadAll(work + QStringLiteral("smil.smil")).contains("root-layout"));
    EXPECT_EQ(p.form->TW, 240);
    EXPECT_EQ(QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("smil.tpl")});
    EXPECT_TRUE(modal->shown.empty());

    p.form.reset();
    if (savedDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
}

TEST(WorkingFolderRoot, BesideTheProgramOnlyInAWritableBuildFolder) {
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/';
    const struct {
        const char* place;
        QString appPath;
        bool writable;
        QString root;
    } cases[] = {
        {"build folder", QStringLiteral("/home/我/mms/build/bin/"), true,
         QStringLiteral("/home/我/mms/build/bin/")},
        {"build folder nobody may write", QStringLiteral("/home/我/mms/build/bin/"), false, user},
        // Root may write anywhere; an installed program still keeps out of its prefix.
        {"installed, writable", QStringLiteral("/usr/lib/mms-composer/"), true, user},
        {"installed", QStringLiteral("/opt/程序/lib/mms-composer/"), false, user},
        {"installed, path not clean", QStringLiteral("/usr/bin/../lib/mms-composer//"), true, user},
        {"a build folder of another name", QStringLiteral("/usr/lib/mms-composer-build/"), true,
         QStringLiteral("/usr/lib/mms-composer-build/")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkingFolderRoot(c.appPath, program::IsInstalled(c.appPath), c.writable), c.root)
            << c.place;
}

TEST_F(WorkingFolderTest, LinkInThePlaceOfTheWorkingFolderIsReplacedAndItsTargetUntouched) {
    const QString docs = appPath() + QStringLiteral("我的 文档/");
    ASSERT_TRUE(QDir().mkpath(docs));
    WriteFile(docs + QStringLiteral("letter.txt"), "my letter");
    WriteFile(docs + QStringLiteral("smil.smil"), "my own smil");
    const struct {
        const char* name;
        QString target;
    } cases[] = {{"link to a folder of documents", docs.chopped(1)},
                 {"dangling link", appPath() + QStringLiteral("gone")}};
    for (const auto& c : cases) {
        QDir(workPath()).removeRecursively();
        ASSERT_TRUE(QFile::link(c.target, workPath().chopped(1))) << c.name;
        modal->expectInformation();
        StartEditor();
        EXPECT_TRUE(modal->done()) << c.name;
        ASSERT_EQ(modal->messages().size(), 1) << c.name;
        EXPECT_EQ(modal->shown.front().caption, QStringLiteral("信息"));
        EXPECT_TRUE(modal->messages().front().contains(c.target)) << c.name;

        const QFileInfo place(workPath().chopped(1));
        EXPECT_FALSE(place.isSymLink()) << c.name;
        EXPECT_TRUE(place.isDir()) << c.name;
        EXPECT_EQ(form->spath, workPath()) << c.name;
        EXPECT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")}) << c.name;
        EXPECT_EQ(ReadAll(docs + QStringLiteral("letter.txt")), "my letter") << c.name;
        EXPECT_EQ(ReadAll(docs + QStringLiteral("smil.smil")), "my own smil") << c.name;
        EXPECT_FALSE(QFileInfo::exists(appPath() + QStringLiteral("gone"))) << c.name;

        // Said once: started again, the editor finds its own folder and says nothing.
        modal->shown.clear();
        StartEditor();
        EXPECT_TRUE(modal->shown.empty()) << c.name;
        EXPECT_EQ(filesIn(docs), (QStringList{QStringLiteral("letter.txt"), QStringLiteral("smil.smil")}));
    }
}

// A running editor whose folder is swapped for a link to the person's documents between two
// commands: no command reads, writes or deletes through the link, and each says the folder has gone.
// Once the folder is back (moved back, or made again empty), the editor works in it again.
class SwappedFolderTest : public FrameTest {};

TEST_F(SwappedFolderTest, FolderSwappedForALinkBetweenTwoCommandsIsNeverFollowed) {
    const QString docs = appPath() + QStringLiteral("我的 文档/");
    const QString moved = appPath() + QStringLiteral("Editor.old/");
    const QString package = appPath() + QStringLiteral("彩信.tms");
    const QString again = appPath() + QStringLiteral("again.tms");
    const std::map<QString, QByteArray> mine{{QStringLiteral("letter.txt"), "my letter"},
                                             {QStringLiteral("smil.smil"), "my own smil"},
                                             {QStringLiteral("tmp.tms"), "my own package"}};
    const auto filesOf = [](const QString& folder) {
        std::map<QString, QByteArray> out;
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) out[name] = ReadAll(folder + name);
        return out;
    };
    const QString place = workPath().chopped(1);
    // How the folder leaves its place, and how it comes back.
    const struct {
        const char* name;
        std::function<bool()> swap, restore;
        bool comesBackEmpty;
    } swaps[] = {
        {"moved away",
         [&] { return QDir().rename(place, moved.chopped(1)) && QFile::link(docs.chopped(1), place); },
         [&] { return QFile::remove(place) && QDir().rename(moved.chopped(1), place); }, false},
        {"removed",
         [&] { return QDir(workPath()).removeRecursively() && QFile::link(docs.chopped(1), place); },
         [&] { return QFile::remove(place) && QDir().mkdir(place); }, true},
    };
    // Each command after the swap, with the boxes it shows. Every command first writes the text
    // editor's text into its file (refused: the first box), then does its own work.
    const struct {
        const char* name;
        std::function<void()> run;
        bool keepsFrame;  // the canvas still shows the frame afterwards
    } commands[] = {
        {"Open",
         [&] {
             modal->expectInformation().expectOpenFile(package).expectInformation().expectInformation();
             form->BtnOpen->click();
         },
         false},
        {"New",
         [&] {
             modal->expectInformation().expectInformation();
             form->BtnNew->click();
         },
         false},
        {"Save",
         [&] {
             // The text is tried again by the save itself, after the budget's check has tried it.
             modal->expectSaveFile(again).expectInformation().expectInformation().expectInformation();
             form->BtnSave->click();
         },
         true},
        {"preview",
         [&] {
             modal->expectInformation().expectInformation();
             form->BtnView->click();
         },
         true},
    };
    ASSERT_TRUE(QDir().mkpath(docs));
    for (const auto& [name, bytes] : mine) WriteFile(docs + name, bytes);
    for (const auto& s : swaps) {
        for (const auto& c : commands) {
            const std::string where = std::string(s.name) + ", " + c.name;
            form->Session.MarkSaved(package);
            form->BtnNew->click();
            makeFrame(form->ImgText);
            modal->expectSaveFile(package).expectInformation();
            form->BtnSave->click();
            ASSERT_TRUE(modal->done()) << where;
            form->Session.MarkSaved(package);
            const std::map<QString, QByteArray> before = filesOf(workPath());
            modal->shown.clear();

            ASSERT_TRUE(s.swap()) << where;
            c.run();
            EXPECT_TRUE(modal->done()) << where;
            ASSERT_FALSE(modal->messages().isEmpty()) << where;
            for (const QString& message : modal->messages())
                EXPECT_TRUE(message.contains(QStringLiteral("已被删除或替换, 编辑器不再读写其中的文件")))
                    << where << ": " << message.toStdString();
            // Nothing written or deleted through the link, nor in the folder moved away.
            EXPECT_EQ(filesOf(docs), mine) << where;
            EXPECT_FALSE(QFileInfo::exists(again)) << where;
            if (QFileInfo::exists(moved)) {
                EXPECT_EQ(filesOf(moved), before) << where;
            }

            // Back in its place, the folder is the editor's again: a frame still on the canvas has
            // its text written into the folder that came back empty, which New then asks about.
            ASSERT_TRUE(s.restore()) << where;
            modal->shown.clear();
            form->Session.MarkSaved(package);
            if (s.comesBackEmpty && c.keepsFrame) modal->expectQuestion(ui::No);
            form->BtnNew->click();
            EXPECT_TRUE(modal->done()) << where;
            EXPECT_TRUE(modal->messages().isEmpty()) << where;
            EXPECT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")}) << where;
        }
    }
}

TEST_F(WorkingFolderTest, EditorsStartedTogetherKeepSeparateFolders) {
    Program a = StartProgram();
    ASSERT_EQ(a.form->spath, folder(QStringLiteral("Editor")));
    WriteFile(a.form->spath + QStringLiteral("id1_text.txt"), "A's text");
    const QByteArray aSmil = ReadAll(a.form->spath + QStringLiteral("smil.smil"));

    Program b = StartProgram();
    Program c = StartProgram();
    EXPECT_EQ(b.form->spath, folder(QStringLiteral("Editor-2")));
    EXPECT_EQ(c.form->spath, folder(QStringLiteral("Editor-3")));
    EXPECT_EQ(filesIn(b.form->spath), QStringList{QStringLiteral("smil.smil")});
    b.form->BtnNew->click();
    c.form->BtnNew->click();
    EXPECT_EQ(filesIn(a.form->spath),
              (QStringList{QStringLiteral("id1_text.txt"), QStringLiteral("smil.smil")}));
    EXPECT_EQ(ReadAll(a.form->spath + QStringLiteral("id1_text.txt")), "A's text");
    EXPECT_EQ(ReadAll(a.form->spath + QStringLiteral("smil.smil")), aSmil);

    // A closed editor lets its folder go: the next one started takes the first free folder.
    b.form.reset();
    EXPECT_FALSE(QFileInfo::exists(appPath() + QStringLiteral("Editor-2.lock")));
    Program d = StartProgram();
    EXPECT_EQ(d.form->spath, folder(QStringLiteral("Editor-2")));
    EXPECT_EQ(ReadAll(a.form->spath + QStringLiteral("id1_text.txt")), "A's text");
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(WorkingFolderTest, FolderOfAKilledEditorIsTakenOverWithItsLockAndTheRunningOneKept) {
    // Another process holds "Editor/" as a running editor does; this one starts beside it.
    QProcess holder;
    holder.start(QStringLiteral(HOLD_WORKING_FOLDER), {appPath()});
    ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().constData();
    ASSERT_EQ(QString::fromLocal8Bit(holder.readLine().trimmed()), folder(QStringLiteral("Editor")));
    const qint64 holderPid = holder.processId();
    EXPECT_EQ(lockHolder(appPath() + QStringLiteral("Editor.lock")), holderPid);
    WriteFile(folder(QStringLiteral("Editor")) + QStringLiteral("unsaved.jpg"),
              "the killed editor's picture");

    Program running = StartProgram();
    ASSERT_EQ(running.form->spath, folder(QStringLiteral("Editor-2")));
    EXPECT_EQ(ReadAll(folder(QStringLiteral("Editor")) + QStringLiteral("unsaved.jpg")),
              "the killed editor's picture");
    WriteFile(running.form->spath + QStringLiteral("id1_text.txt"), "running");
    const QByteArray runningSmil = ReadAll(running.form->spath + QStringLiteral("smil.smil"));

    holder.kill();  // SIGKILL: the lock file stays behind
    ASSERT_TRUE(holder.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(appPath() + QStringLiteral("Editor.lock")));

    Program next = StartProgram();
    EXPECT_EQ(next.form->spath, folder(QStringLiteral("Editor")));
    EXPECT_EQ(lockHolder(appPath() + QStringLiteral("Editor.lock")), QCoreApplication::applicationPid());
    EXPECT_EQ(filesIn(next.form->spath), QStringList{QStringLiteral("smil.smil")});
    EXPECT_EQ(filesIn(running.form->spath),
              (QStringList{QStringLiteral("id1_text.txt"), QStringLiteral("smil.smil")}));
    EXPECT_EQ(ReadAll(running.form->spath + QStringLiteral("id1_text.txt")), "running");
    EXPECT_EQ(ReadAll(running.form->spath + QStringLiteral("smil.smil")), runningSmil);
    EXPECT_TRUE(modal->shown.empty());
}

}  // namespace
