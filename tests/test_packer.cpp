// The assembler window: its arrangement, browsing, and the packages Save writes or refuses to write.
#include "packer/Unit1.h"

#include "common/codepage/codepage.h"
#include "common/message/document.h"
#include "common/package/package_reader.h"
#include "tests/support/failing_disk.h"
#include "tests/support/package_entries.h"
#include "tests/support/scripted_modal.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <functional>
#include <optional>

namespace {

// Googletest builds a new fixture for each test, so each one starts with an empty folder and an
// untouched window. The save helpers keep a ScriptedModal for the length of one click.
class Packer : public ::testing::Test {
protected:
    // Declared before the form, so the window is destroyed first and the folder is removed after
    // it.
    QTemporaryDir dir;
    TForm1 form;

    QString path(const QString& relative) const { return dir.filePath(relative); }

    // Creates the file (and its folders) under the test folder; returns its full path.
    QString makeFile(const QString& relative, const QByteArray& content) const {
        return MakeFile(dir.path(), relative, content);
    }

    // Looks the field up by object name, so loops can go from 1 to 10. A number outside that range
    // gives a null pointer, which the callers use without checking.
    QPlainTextEdit* memo(int n) const {
        return form.findChild<QPlainTextEdit*>(QStringLiteral("Memo%1").arg(n));
    }

    // Clicks Save, choosing `target`, and expects "success".
    void saveExpectingSuccess(const QString& target) {
        // The answers must be scripted before the click: click() runs the whole save, boxes
        // included, before it returns.
        ScriptedModal m;
        m.expectSaveFile(target).expectInformation();
        form.ButtonSave->click();
        // The whole list is compared, so an extra message fails the check just as a different text
        // does.
        EXPECT_EQ(m.messages(), QStringList{QStringLiteral("success")});
    }

    // Clicks Save, choosing `target`, and expects an error box; returns its text.
    QString saveExpectingError(const QString& target) {
        ScriptedModal m;
        m.expectSaveFile(target).expectError();
        form.ButtonSave->click();
        // value(0) gives an empty string when no message was shown, so callers have to check the
        // text they get back.
        return m.messages().value(0);
    }

    // The entries of the package at `p`, as (name bytes, content) pairs.
    static std::vector<RawEntry> entriesOf(const QString& p) { return EntriesOf(ReadAll(p)); }

    using Entries = std::vector<RawEntry>;
};

TEST_F(Packer, WindowHasTheControlsAtTheirPlacesInCreationOrder) {
    struct Control {
        const char* name;
        bool memo;
        int left, top, width, height;
    };
    // The order of the rows is part of the expectation: it is compared with the order of creation
    // and then with the tab order.
    const Control table[] = {
        {"ButtonSave", false, 208, 432, 105, 25}, {"Memo1", true, 16, 8, 441, 33},
        {"Button1", false, 472, 8, 73, 25},       {"Memo2", true, 16, 48, 441, 33},
        {"Memo3", true, 16, 88, 441, 33},         {"Button2", false, 472, 56, 75, 25},
        {"Button3", false, 472, 96, 75, 25},      {"Memo4", true, 16, 128, 441, 33},
        {"Memo5", true, 16, 176, 441, 33},        {"Memo6", true, 16, 216, 441, 33},
        {"Memo7", true, 16, 256, 441, 33},        {"Memo8", true, 16, 296, 441, 33},
        {"Memo9", true, 16, 336, 441, 33},        {"Memo10", true, 16, 376, 441, 33},
        {"Button4", false, 472, 128, 73, 25},     {"Button5", false, 472, 176, 73, 25},
        {"Button6", false, 472, 216, 73, 25},     {"Button7", false, 472, 256, 73, 25},
        {"Button8", false, 472, 296, 73, 25},     {"Button9", false, 472, 328, 73, 25},
        {"Button10", false, 472, 376, 73, 25},
    };
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("tms保存器"));
    EXPECT_EQ(form.pos(), QPoint(133, 170));

    QStringList created;
    // QObject keeps its children in the order they were added, so this walk gives the creation
    // order. The cast passes over children that are not widgets.
    for (QObject* child : form.children())
        if (qobject_cast<QWidget*>(child)) created << child->objectName();
    QStringList expected;
    for (const Control& c : table) {
        SCOPED_TRACE(c.name);
        expected << c.name;
        auto* w = form.findChild<QWidget*>(c.name);
        // ASSERT leaves the test here, because the next lines use the pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), QRect(c.left, c.top, c.width, c.height));
        if (c.memo) {
            auto* m = qobject_cast<QPlainTextEdit*>(w);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(m->toPlainText().isEmpty());
        } else {
            auto* b = qobject_cast<QPushButton*>(w);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->text(),
                      QString(c.name) == "ButtonSave" ? QStringLiteral("保存") : QStringLiteral("浏览..."));
        }
    }
    EXPECT_EQ(created, expected);

    // Tab goes through the controls in creation order.
    QStringList tabOrder;
    // The focus chain is a ring, so the walk ends when it comes back to the form. It can also pass
    // through inner parts of a control, so both the name and the parent are checked.
    for (QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain())
        if (expected.contains(w->objectName()) && w->parent() == &form) tabOrder << w->objectName();
    EXPECT_EQ(tabOrder, expected);
}

TEST_F(Packer, EachBrowseButtonFillsItsOwnFieldAndCancelKeepsIt) {
    // Two lines of old text show that a choice replaces what the field holds and is not added to
    // it.
    form.Memo5->setPlainText("old line 1\nold line 2");
    for (int n = 1; n <= 10; ++n) {
        ScriptedModal m;
        // The number is part of the path, so a button that fills another button's field shows up
        // as a wrong number. No such file is made: the field just takes the text.
        m.expectOpenFile(QStringLiteral("/chosen/file%1.jpg").arg(n));
        form.findChild<QPushButton*>(QStringLiteral("Button%1").arg(n))->click();
        EXPECT_EQ(m.shown.at(0).text, QString()) << "the open dialog has no filter";
    }
    // A separate loop, run after the tenth click, also catches a later button that overwrites an
    // earlier field.
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(memo(n)->toPlainText(), QStringLiteral("/chosen/file%1.jpg").arg(n)) << "Memo" << n;

    ScriptedModal m;
    // No value means that the dialog is cancelled. Memo7 already holds its path from the loop
    // above, so there is something to keep.
    m.expectOpenFile(std::nullopt);
    form.Button7->click();
    EXPECT_EQ(form.Memo7->toPlainText(), "/chosen/file7.jpg");
}

TEST_F(Packer, SaveDialogOffersTmsAndCancelWritesNothing) {
    makeFile("a.txt", "A");
    form.Memo1->setPlainText(path("a.txt"));
    ScriptedModal m;
    m.expectSaveFile(std::nullopt);
    form.ButtonSave->click();
    EXPECT_EQ(m.shown.at(0).text, "*.tms|*.tms");
    EXPECT_EQ(m.lastDefaultExt, "tms");
    // The source file is still alone in the listing, so the cancelled dialog created no package.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

// Every save that succeeds: which fields, in what state, give which entries.
TEST_F(Packer, SuccessfulSavesPackTheFilledFieldsInFieldOrder) {
    // `fill` is a function so that its files are made and its fields set inside the loop, after
    // the fields of the case before have been cleared. `want` holds the entries in package order,
    // names as raw bytes.
    const struct {
        const char* name;
        std::function<void()> fill;
        Entries want;
    } cases[] = {
        {"field order, whatever the filling order",
         [&] {
             // Memo3 is filled before Memo1, yet one.txt must come first. The length is given
             // because the content starts with a zero byte, which would otherwise end the literal
             // at once.
             form.Memo3->setPlainText(makeFile("three.bin", QByteArray("\x00\x01\x02", 3)));
             form.Memo1->setPlainText(makeFile("one.txt", "Hi"));
         },
         {{"one.txt", "Hi"}, {"three.bin", QByteArray("\x00\x01\x02", 3)}}},
        {"control codes trimmed, blank fields skipped",
         [&] {
             // Nothing but blanks and line ends, so the field counts as empty and gives no entry.
             // The next field loses its outer blanks, but the space inside "my file.txt" must
             // stay.
             form.Memo1->setPlainText(" \t\n \r\n");
             form.Memo2->setPlainText(" \t" + makeFile("sub dir/my file.txt", "x") + " \r\n\n");
         },
         {{"my file.txt", "x"}}},
        {"one name in two folders gives two entries",
         [&] {
             // Entries carry the bare file name, so both are called x.txt. Neither replaces the
             // other, and their contents show that field order is kept.
             form.Memo1->setPlainText(makeFile("a/x.txt", "from a"));
             form.Memo2->setPlainText(makeFile("b/x.txt", "from b"));
         },
         {{"x.txt", "from a"}, {"x.txt", "from b"}}},
        {"the file-name part in code page 936",
         [&] {
             // The name starts after the last slash, backslash or colon, although the last two are
             // ordinary characters in a file name here: back\slash.txt is stored as slash.txt and
             // co:lon.txt as lon.txt. What is left is encoded, so 图 becomes the two bytes CD BC.
             form.Memo1->setPlainText(makeFile(QStringLiteral("图.jpg"), "p"));
             form.Memo2->setPlainText(makeFile(QStringLiteral("d/back\\slash.txt"), "b"));
             form.Memo3->setPlainText(makeFile(QStringLiteral("co:lon.txt"), "c"));
             form.Memo4->setPlainText(makeFile(QStringLiteral("深/层/文件.smil"), "s"));
         },
         {{QByteArray("\xCD\xBC.jpg"), "p"},
          {"slash.txt", "b"},
          {"lon.txt", "c"},
          {QByteArray("\xCE\xC4\xBC\xFE.smil"), "s"}}},
        {"all fields blank", [] {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int n = 1; n <= 10; ++n) memo(n)->clear();
        c.fill();
        QStringList fields;
        // Taken with blanks and line ends included, so the check after the save also shows that
        // trimming does not reach the field itself.
        for (int n = 1; n <= 10; ++n) fields << memo(n)->toPlainText();
        // Over an older package, which it replaces.
        const QString target = makeFile("out.tms", QByteArray(100, 'o'));
        saveExpectingSuccess(target);
        EXPECT_TRUE(QFileInfo::exists(target));
        // The last case wants an empty list: with ten blank fields the save still succeeds, and
        // the 100 old bytes give way to a package without entries.
        EXPECT_EQ(entriesOf(target), c.want);
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(memo(n)->toPlainText(), fields[n - 1]) << "a save keeps field " << n;
    }
    // The layout itself, byte for byte.
    form.Memo1->setPlainText(makeFile("one.txt", "Hi"));
    saveExpectingSuccess(path("bytes.tms"));
    // The name, a zero byte, the length in four bytes with the lowest first, then the content: 7 +
    // 1 + 4 + 2 = 14 bytes. The last case above left the other fields blank, so this entry comes
    // first.
    EXPECT_EQ(ReadAll(path("bytes.tms")).left(14), QByteArray("one.txt\0\x02\0\0\0Hi", 14));
}

// A field that cannot be packed fails the whole save: a box naming the file and the reason, and
// neither a new package nor a change to an old one, even when the other fields are good.
TEST_F(Packer, BadFieldStopsTheSaveAndWritesNoPackage) {
    // `field` runs inside the loop, so what it makes exists before the folder is listed. `reason`
    // is a part of the message, not the whole of it.
    struct Case {
        const char* what;
        std::function<QString()> field;  // makes what the field names; returns its text
        QString reason;
    };
    const Case cases[] = {
        {"missing file", [&] { return path("missing.txt"); }, "No such file or directory"},
        {"folder",
         [&] {
             QDir().mkpath(path("folder"));
             return path("folder");
         },
         "directory"},
        {"name outside GBK", [&] { return makeFile(QStringLiteral("smile😀.jpg"), "x"); },
         QStringLiteral("无法用GBK编码表示")},
        {"path ending in a separator",
         [&] {
             // The folder exists, so the reason expected here is the missing name after the slash
             // and not a missing file.
             QDir().mkpath(path("f2"));
             return path("f2") + "/";
         },
         QStringLiteral("没有文件名")},
        {"file over 2,147,483,647 bytes",
         [&] {
             const QString p = makeFile("huge.bin", "");
             // The cast comes before the addition so that the sum is taken in 64 bits:
             // 2,147,483,647 + 1 does not fit a 32-bit int.
             QFile(p).resize(qint64(package::kMaxContent) + 1);  // sparse: costs no disk
             return p;
         },
         QStringLiteral("太大")},
        {"named pipe",
         [&] {
             ::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600);
             // Nothing writes to this pipe, so a plain blocking open for reading would hang the
             // test. The save has to find out what kind of node it is without waiting on it.
             return path("pipe");
         },
         QStringLiteral("不是普通文件")},
        // Its size when opened is 0, but reading gives more: the length field would be wrong.
        {"file that grows while read", [] { return QStringLiteral("/proc/self/status"); },
         QStringLiteral("变长了")},
        // The editor's reader refuses such names, so no package holding one is made.
        {"name with a line feed", [&] { return makeFile("a\nb.txt", "x"); }, QStringLiteral("控制字符")},
        {"name with a tab", [&] { return makeFile("a\tb.txt", "x"); }, QStringLiteral("控制字符")},
    };
    // Memo1 comes before the bad Memo4 in field order, so a save that wrote entries as it went
    // would leave a package with good.txt in it.
    form.Memo1->setPlainText(makeFile("good.txt", "good"));
    const QByteArray old = "old package";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString bad = c.field();
        form.Memo4->setPlainText("  " + bad + "\n");
        // Listed after the bad file has been made and before the first save, so a difference at
        // the end of the loop comes from the saves.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const QString message = saveExpectingError(path("new.tms"));
        // A tab in the name is shown as an escape; line breaks stay, the box being laid out in lines.
        EXPECT_TRUE(message.contains(QString(bad).replace(u'\t', QStringLiteral("\\t"))))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();

        // The second round saves the same bad field over an existing package, whose bytes must
        // stay as they were.
        const QString existing = makeFile("old.tms", old);
        EXPECT_FALSE(saveExpectingError(existing).isEmpty());
        EXPECT_EQ(ReadAll(existing), old);
        // Removed because `before` was listed without it.
        QFile::remove(existing);

        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}

TEST_F(Packer, PackageThatCannotBeWrittenIsReportedWithoutSuccess) {
    form.Memo1->setPlainText(makeFile("a.txt", "A"));
    const QString target = path("no such folder/out.tms");
    const QString message = saveExpectingError(target);
    // The message must name the package and not the source file, which is readable.
    EXPECT_TRUE(message.contains(target)) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}

// A link chosen as the package stays a link: the file it names is replaced, keeping its mode.
TEST_F(Packer, SavingThroughALinkReplacesItsTargetAndKeepsTheMode) {
    const QString real = makeFile("real/old.tms", "old package");
    // Owner read and write plus group read is 0640. That differs from the common 0600 and 0644, so
    // a replacement file with a mode of its own would be noticed.
    ASSERT_TRUE(QFile::setPermissions(
        real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString link = path("link.tms");
    ASSERT_TRUE(QFile::link(real, link));
    form.Memo1->setPlainText(makeFile("a.txt", "A"));
    saveExpectingSuccess(link);
    // A rename onto the link's own path would have put a plain file in its place.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(entriesOf(real), (Entries{{"a.txt", "A"}}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Hidden files are listed too, so a temporary file left beside the package would show.
    EXPECT_EQ(QDir(path("real")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("old.tms")});
}

// A device or a pipe chosen as the package is refused and stays what it was; a rename over it
// would have replaced the node itself.
TEST_F(Packer, SaveTargetThatIsNoRegularFileIsLeftAlone) {
    form.Memo1->setPlainText(makeFile("a.txt", "A"));
    const QString pipe = path("pipe.tms");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& target : {QStringLiteral("/dev/null"), pipe}) {
        SCOPED_TRACE(target.toStdString());
        // A device has no content to compare, so the identity of the node is taken before and
        // after. The pipe has no reader, so a blocking open for writing would hang here.
        const NodeIdentity before = NodeOf(target);
        const QString message = saveExpectingError(target);
        EXPECT_TRUE(message.contains(target)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("不是普通文件"))) << message.toStdString();
        EXPECT_TRUE(NodeOf(target) == before);
    }
    // Qt lists pipes under QDir::System, so without that flag pipe.tms would be missing from the
    // result.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("a.txt"), QStringLiteral("pipe.tms")}));
}

// A write that stops part-way gives the system's reason and the package's name, and the old
// package stays whole.
TEST_F(Packer, WriteStoppingPartWayGivesTheReasonAndKeepsTheOldPackage) {
    // 204,800 bytes against a limit of 16,384: the write begins normally and fails on the way.
    form.Memo1->setPlainText(makeFile("big.bin", QByteArray(200 * 1024, 'b')));
    for (Stop stop : {Stop::FileSizeLimit, Stop::FullDisk}) {
        SCOPED_TRACE(StopName(stop));
        const QString folder = path(QStringLiteral("out-%1").arg(int(stop)));
        QDir().mkpath(folder);
        SmallDisk disk(folder);
        if (stop == Stop::FullDisk && !disk.mounted()) continue;  // not allowed here: the limit alone
        const QString target = folder + QStringLiteral("/old.tms");
        // Written after SmallDisk has been set up on the folder, so that the old package lies on
        // the small disk, and before the limit begins.
        WriteFile(target, "old package");
        QString message;
        {
            // The optional sets the limit for one of the two stops. The block around it ends the
            // limit right after the click, before the checks run.
            std::optional<FileSizeLimit> limit;
            if (stop == Stop::FileSizeLimit) limit.emplace(16 * 1024);
            message = saveExpectingError(target);
        }
        EXPECT_TRUE(message.contains(target)) << message.toStdString();
        EXPECT_TRUE(message.contains(StopReason(stop))) << message.toStdString();
        EXPECT_EQ(ReadAll(target), QByteArray("old package"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.tms")});
    }
}

// What packer writes opens in the editor's reader as the very files it was given.
TEST_F(Packer, PackageOpensInTheEditorsReaderWithTheSameFiles) {
    // 70,000 bytes do not fit in 16 bits, so the length field needs its third byte. As 7 is odd, i
    // * 7 runs through all 256 byte values, zero included.
    QByteArray picture(70000, '\0');
    for (int i = 0; i < picture.size(); ++i) picture[i] = char(i * 7);
    const std::vector<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("msg/smil.smil"), "<smil><body><par dur=\"5s\"/></body></smil>"},
        {QStringLiteral("msg/id1_text.txt"), QByteArray("\xCC\xE6\xBB\xBB\xB4\xCB\xB4\xA6\xC4\xDA\xC8\xDD")},
        {QStringLiteral("media/照片.jpg"), picture},
        {QStringLiteral("media/silence.amr"), QByteArray()},
    };
    int field = 1;
    for (const auto& [name, content] : files) {
        memo(field)->setPlainText(makeFile(name, content));
        // Four files go to fields 1, 4, 7 and 10, so the last one lands in the last field.
        field += 3;  // leave gaps: blank fields in between are skipped
    }
    saveExpectingSuccess(path("message.tms"));

    // The slash at the end is needed: the checks below join the folder and the file name directly.
    const QString folder = path("Editor/");
    const UnpackResult result = UnpackPackage(path("message.tms"), folder);
    EXPECT_TRUE(result) << result.error.toStdString();
    QStringList expected;
    for (const auto& [name, content] : files) {
        // The package keeps bare names, so msg/ and media/ are gone after unpacking.
        const QString bare = QFileInfo(name).fileName();
        expected << bare;
        EXPECT_EQ(ReadAll(folder + bare), content) << bare.toStdString();
    }
    EXPECT_EQ(result.files, expected);
    // DocumentEntry gives a position in the list. value() turns a position outside it into an
    // empty string, so a document that is not found fails the comparison without a crash.
    EXPECT_EQ(result.files.value(mms::DocumentEntry(result.files)), QStringLiteral("smil.smil"));
}

}  // namespace
