/*
 * Presses the editor form's preview and open-folder buttons and checks what reaches the launcher,
 * which messages appear and which package lands in the working folder. A fake launcher records the
 * starts, except in the last test, which unsets it and lets a shell script act as the viewer.
 * Dialog answers are queued on modal before the click that needs them.
 */
#include "common/package/package_format.h"
#include "common/ui/launcher.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/frame_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

class PreviewTest : public FrameTest {
protected:
    QString preview() const { return workPath() + QStringLiteral("tmp.tms"); }
    // Names of the entries of a package file.
    static QStringList entryNames(const QString& path) {
        // walk gets only a pointer and a size, so bytes must outlive the loop. Names are copied
        // out by length and stay in package order, so the comparisons check the order too.
        const QByteArray bytes = ReadAll(path);
        QStringList names;
        for (const package::Entry& e : package::walk({bytes.constData(), std::size_t(bytes.size())}).entries)
            names << QString::fromLatin1(e.name.data(), qsizetype(e.name.size()));
        return names;
    }
    // GoogleTest builds a new fixture for each test, so started and opened hold only what the
    // running test caused.
    FakeLauncher launcher;
};

TEST_F(PreviewTest, SavesTmpTmsAndStartsTheViewerWithItsPathAsOneArgument) {
    press(form->BtnAppendFrame);
    form->BtnView->click();
    ASSERT_EQ(launcher.started.size(), 1u);
    // The program folder holds a space and Chinese: the path still travels as one argument.
    EXPECT_EQ(launcher.started[0].program, appPath() + QStringLiteral("Lumaret"));
    // Placed beside the editor's window.
    const QRect editor = form->window()->frameGeometry();
    // Three arguments in all: the flag, the window's rectangle joined by commas, such as
    // "10,20,800,600", and the path.
    EXPECT_EQ(launcher.started[0].arguments,
              (QStringList{"--beside", QString("%1,%2,%3,%4").arg(editor.x()).arg(editor.y()).arg(editor.width()).arg(editor.height()),
                           preview()}));
    EXPECT_FALSE(form->HasSave()) << "the preview's package is no save";
    EXPECT_EQ(entryNames(preview()), (QStringList{"smil.smil", "id1_text.txt"}));
    EXPECT_TRUE(modal->messages().isEmpty());

    // A second preview replaces it; a real save afterwards leaves it out.
    press(form->BtnAppendFrame);
    form->BtnView->click();
    EXPECT_EQ(entryNames(preview()), (QStringList{"smil.smil", "id1_text.txt", "id2_text.txt"}));
    const QString saved = appPath() + QStringLiteral("消息.tms");
    modal->expectSaveFile(saved).expectInformation();
    form->BtnSave->click();
    // By now tmp.tms lies in the working folder next to the message's own files, so the save has
    // to leave it out.
    EXPECT_FALSE(entryNames(saved).contains(QStringLiteral("tmp.tms")));
}

TEST_F(PreviewTest, WithoutFramesNothingIsStarted) {
    form->Session.Restart(true);
    modal->expectInformation();
    form->BtnView->click();
    EXPECT_EQ(modal->messages(), QStringList{QStringLiteral("请输入内容")});
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_FALSE(form->HasSave());
    // The refusal comes before any package is written, not just before the start.
    EXPECT_FALSE(QFile::exists(preview()));
}

TEST_F(PreviewTest, OpenFolderOpensTheWorkingFolder) {
    form->BtnOpenFolder->click();
    EXPECT_EQ(launcher.opened, QStringList{workPath()});
    EXPECT_TRUE(modal->messages().isEmpty());
}

TEST_F(PreviewTest, OpenFolderThatCannotOpenSaysSoWithTheFolder) {
    launcher.folderOpens = false;
    modal->expectInformation();
    form->BtnOpenFolder->click();
    EXPECT_TRUE(modal->done());
    ASSERT_EQ(modal->messages().size(), 1);
    EXPECT_EQ(modal->shown.front().caption, QStringLiteral("信息"));
    EXPECT_EQ(modal->messages().front(),
              "无法打开编辑文件夹“" + workPath() + "”: 没有能打开文件夹的文件管理器");
}

TEST_F(PreviewTest, RealStartPassesThePathUntouchedAndAMissingViewerSaysNothing) {
    ui::setLauncher(nullptr);
    press(form->BtnAppendFrame);
    form->Session.Restart(true);
    // No viewer beside the editor: no message, and the message stays changed.
    form->BtnView->click();
    EXPECT_TRUE(modal->messages().isEmpty());
    EXPECT_FALSE(form->HasSave());

    // A stand-in viewer that writes down what it was given.
    const QString log = appPath() + QStringLiteral("args.txt");
    QFile viewer(appPath() + QStringLiteral("Lumaret"));
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
    // Records the argument count, the first and the third argument; the second depends on the
    // window's position. Writing to a .part file and renaming it means args.txt appears only when
    // complete, so the wait below cannot read half a line.
    viewer.write(
        "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$3\" > \"$(dirname \"$0\")/args.txt.part\"\n"
        "mv \"$(dirname \"$0\")/args.txt.part\" \"$(dirname \"$0\")/args.txt\"\n");
    viewer.close();
    viewer.setPermissions(viewer.permissions() | QFileDevice::ExeOwner);
    form->BtnView->click();
    // The viewer is a separate process, so its file appears some time after the click returns.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
    EXPECT_EQ(QString::fromUtf8(ReadAll(log)), QStringLiteral("3|--beside|") + preview());
}

}  // namespace
