/*
 * Exercises the message editor at start-up and on New: a form made by the shared fixture is driven
 * through its widgets, then compared in its fields, its XML document, its memo and the working
 * folder on disk. Message boxes go to a scripted modal object, so a test queues the expected box
 * before the action that raises it and checks afterwards what was shown. The later tests need no
 * form: they cover the palette, filter texts, the handler guard and real Qt boxes and dialogs,
 * which a zero-delay timer closes from inside their own event loop.
 */
#include "common/codepage/codepage.h"
#include "common/program/translations.h"
#include "common/ui/dialogs.h"
#include "common/ui/guard.h"
#include "common/ui/modal.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/window/message_boxes.h"
#include "tests/support/editor_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>

namespace {

// Looks the node up afresh on each call. A pugi handle points into the tree it came from, so tests
// take it after the click or update that changes the document, not before.
pugi::xml_node RootLayout(TFrmMain& f) {
    return SelectNode(f.xdoc.document_element(), "//head/layout/root-layout");
}

using StartTest = EditorTest;

TEST_F(StartTest, StartsOnAFreshMessageCommittedToTheWorkingFolder) {
    StartEditor();
    EXPECT_EQ(form->spath, workPath());
    // The working path holds Chinese characters and a space, so every file check of this fixture
    // also proves that such paths work.
    EXPECT_TRUE(form->spath.contains(QStringLiteral("程序 目录")));
    EXPECT_TRUE(form->HasSave());
    EXPECT_TRUE(form->FrameX.isEmpty());
    EXPECT_EQ(form->CurrentTile(), nullptr);
    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")});
    // One text must stand in three places: the file holds the memo's text in the ANSI code page,
    // and the memo holds the serialized document. An edit that updates only one of them fails here
    // or on the next line.
    EXPECT_EQ(workFile(QStringLiteral("smil.smil")), codepage::toAnsi(form->Memo1->Text()));
    EXPECT_EQ(form->Memo1->Text(), SerializeDocument(form->xdoc));

    const struct {
        const char* name;
        const char* value;
    } expected[] = {{"width", "240"},       {"height", "320"},    {"background-color", "#FFFFFF"},
                    {"color", "#FF000008"}, {"font-size", "8"},   {"font-family", "Tahoma"},
                    {"font-style", ""},     {"font-variant", ""}, {"font-weight", ""}};
    pugi::xml_node root = RootLayout(*form);
    for (const auto& e : expected) {
        // Presence is asserted apart from the value: three of the expected values are empty, and
        // comparing text alone might not tell an empty attribute from an absent one.
        EXPECT_TRUE(root.attribute(e.name)) << e.name;
        EXPECT_EQ(GetAttrText(root, e.name), QString::fromLatin1(e.value)) << e.name;
    }
    EXPECT_EQ(form->TW, 240);
    EXPECT_EQ(form->TH, 320);
    // The canvas is centred across a width of 366: (366 - 240) / 2 = 63. The size test below
    // relies on the same sum.
    EXPECT_EQ(form->PanelE->geometry(), QRect(63, 17, 240, 320));
    EXPECT_FALSE(form->PanelX->isEnabled());
    EXPECT_FALSE(form->BtnAudio->isEnabled());
    EXPECT_TRUE(form->BtnOpen->isVisibleTo(form.get()));
    EXPECT_EQ(form->BtnOpen->geometry(), QRect(63, 10, 42, 25));
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(StartTest, NewEmptiesTheWorkingFolderButKeepsSubfoldersAndFields) {
    StartEditor();
    // Leaves one of each kind for New to meet: a plain file, a dot file, a subfolder with a file
    // in it, and a link.
    putWorkFile(QStringLiteral("id1_text.txt"), "x");
    putWorkFile(QStringLiteral(".hidden"), "x");
    ASSERT_TRUE(QDir().mkpath(workPath() + QStringLiteral("sub")));
    QFile keep(workPath() + QStringLiteral("sub/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // The link's target is never created. An existence test follows the link and answers no, so a
    // clean-up that asks first whether a file exists would leave this one behind.
    ASSERT_TRUE(QFile::link(workPath() + QStringLiteral("gone"), workPath() + QStringLiteral("dangling")));

    // The blanks are typed on purpose: New must trim the field itself to 300 as well as write 300
    // to the document.
    form->EWIDTH->setText(QStringLiteral(" 300 "));
    // The colour's digits keep their order on the way to the document: 0x00FF0000 comes out as
    // #FF0000.
    form->ECOLOR->SetColor(0x00FF0000);
    TFont font = form->EFONT->Font();
    font.Bold = true;
    font.Size = 12;
    // A proportional font picked in the dialog has variable pitch.
    font.Pitch = TFontPitch::Variable;
    form->EFONT->SetFont(font);
    // New builds the fresh document from the fields as they stand, so all of them have to be set
    // before the click.
    form->BtnNew->click();

    // This listing leaves folders out, since sub is still there at this point. That is why the
    // file inside it is checked separately.
    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")});
    EXPECT_TRUE(QFile::exists(workPath() + QStringLiteral("sub/keep.txt")));
    EXPECT_EQ(form->EWIDTH->text(), QStringLiteral("300"));
    pugi::xml_node root = RootLayout(*form);
    EXPECT_EQ(GetAttrText(root, "width"), QStringLiteral("300"));
    EXPECT_EQ(GetAttrText(root, "background-color"), QStringLiteral("#FF0000"));
    EXPECT_EQ(GetAttrText(root, "font-weight"), QStringLiteral("bold"));
    // This attribute was empty on the plain start. The variable pitch set above is what turns it
    // into small-caps, as the bold flag does for font-weight.
    EXPECT_EQ(GetAttrText(root, "font-variant"), QStringLiteral("small-caps"));
    EXPECT_EQ(GetAttrText(root, "font-size"), QStringLiteral("12"));
    EXPECT_EQ(workFile(QStringLiteral("smil.smil")), codepage::toAnsi(form->Memo1->Text()));
    EXPECT_TRUE(modal->shown.empty());
}

// Names another program made that are not UTF-8 go too: a listing that decodes names skips them.
TEST_F(StartTest, NewEmptiesFilesWhoseNamesAreNotUtf8) {
    StartEditor();
    // From here on names are raw bytes. Going through QString would change the bytes that are not
    // UTF-8, and the files made would not be the ones meant.
    const QByteArray folder = QFile::encodeName(workPath());
    // The byte 0xFF occurs nowhere in valid UTF-8, so neither name can be decoded: one is broken
    // throughout, the other looks like an ordinary picture name apart from one byte.
    for (const char* name : {"\xFF\xFE", "a\xFF.jpg"}) {
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    form->BtnNew->click();
    QByteArrayList left;
    // Read with the system call rather than with QDir, because a listing that skips undecodable
    // names would report a clean folder even with both files still in it.
    DIR* dir = ::opendir(folder.constData());
    ASSERT_TRUE(dir);
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) left << e->d_name;
    ::closedir(dir);
    EXPECT_EQ(left, QByteArrayList{"smil.smil"});
}

TEST_F(StartTest, SizeFieldsAreCheckedAndTheCanvasCentred) {
    StartEditor();
    // 99 is refused and 100 taken, so the lower limit is 100. 99999999999 and 0x100000000 do not
    // fit 32 bits; the latter is 2^32 and would wrap to 0. The dollar sign marks hexadecimal: $1F4
    // is 256 + 240 + 4 = 500.
    const struct {
        const char* typed;
        const char* kept;
        int left;
    } cases[] = {
        {"abc", "240", 63},
        {"99", "240", 63},
        {"-5", "240", 63},
        {" 300 ", "300", 33},
        {"100", "100", 133},
        {"5000", "5000", 0},
        {"99999999999", "240", 63},
        {"0x100000000", "240", 63},
        // Written in decimal, as every reader takes a size.
        {"$1F4", "500", 0},
    };
    // The rounds share one form, so the order matters: the refused 99999999999 follows an accepted
    // 5000 and still gives 240. A refused entry falls back to the default, not to the last good
    // value.
    for (const auto& c : cases) {
        form->EWIDTH->setText(QString::fromLatin1(c.typed));
        form->btnUpdLayOutClick();
        EXPECT_EQ(form->EWIDTH->text(), QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(GetAttrText(RootLayout(*form), "width"), QString::fromLatin1(c.kept)) << c.typed;
        // The left edge is (366 - width) / 2 but not below 0: 300 gives 33, 100 gives 133, and 500
        // would give -67, so it is held at 0.
        EXPECT_EQ(form->PanelE->x(), c.left) << c.typed;
        EXPECT_EQ(form->PanelE->width(), form->TW) << c.typed;
    }
    // One below the smallest 32-bit integer. Wrapped around it would become 2147483647, a large
    // positive height, instead of being refused.
    form->EHEIGHT->setText(QStringLiteral("-2147483649"));
    form->btnUpdLayOutClick();
    EXPECT_EQ(form->EHEIGHT->text(), QStringLiteral("320"));
    EXPECT_EQ(form->TH, 320);
}

TEST_F(StartTest, MissingOrBrokenTemplateIsReportedAndNothingCrashes) {
    const QString tpl = appPath() + QStringLiteral("smil.tpl");
    const struct {
        const char* name;
        bool present;
        QByteArray bytes;
    } cases[] = {{"missing", false, {}}, {"broken", true, "<smil><head>"}};
    for (const auto& c : cases) {
        // Clears the template for both cases. The first leaves it missing; the second writes an
        // unclosed document in its place.
        QFile::remove(tpl);
        if (c.present) {
            QFile f(tpl);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        // Queued before the start, because the box comes up while the form is being built.
        modal->expectInformation();
        StartEditor();
        ASSERT_EQ(modal->messages().size(), 1) << c.name;
        EXPECT_TRUE(modal->messages().last().contains(QStringLiteral("smil.tpl"))) << c.name;
        EXPECT_TRUE(form->HasSave());
        // The empty document takes further commands without a crash.
        form->btnUpdLayOutClick();
        // With no layout to read from, the size still comes out as the default 240, and the
        // document has no first frame.
        EXPECT_EQ(form->TW, 240);
        EXPECT_FALSE(GetParNode(form->xdoc, 0));
        // New reads the template again and so reports it again; without this second expectation
        // the box would be an unexpected one.
        modal->expectInformation();
        form->BtnNew->click();
        EXPECT_TRUE(modal->done()) << c.name;
        // Empties the record of boxes, so that the count of exactly one message holds in the next
        // round too.
        modal->shown.clear();
    }
}

TEST_F(StartTest, UnwritableWorkingFolderShowsTheErrorText) {
    // A plain file where the working folder should be: it can be neither made nor written.
    QFile blocker(workPath().chopped(1));
    // The working path ends in a slash, as names are appended straight to it elsewhere. Cutting
    // that one character gives the folder's own name, which this file now occupies.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    modal->expectInformation();
    StartEditor();
    ASSERT_EQ(modal->messages().size(), 1);
    EXPECT_EQ(modal->shown.front().caption, QStringLiteral("信息"));
    EXPECT_TRUE(modal->messages().front().contains(QStringLiteral("smil.smil")));
    // A failed first save must leave a form that can be used, not one stuck in a disabled state.
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(StartTest, WindowHasItsControlsAtTheirPlaces) {
    StartEditor();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("彩信编辑器[*]"));
    EXPECT_EQ(form->size(), QSize(752, 586));
    const struct {
        const char* name;
        QRect place;
        const char* caption;
    } controls[] = {
        {"BtnNew", {5, 10, 52, 25}, "新建"},
        {"BtnSave", {111, 10, 43, 25}, "保存"},
        {"BtnAudio", {160, 11, 89, 25}, "插入/更改音频"},
        {"BtnAudioClear", {441, 12, 56, 25}, "清除音频"},
        {"BtnView", {408, 10, 53, 25}, "预览"},
        {"BtnOpenFolder", {467, 10, 94, 25}, "打开编辑文件夹"},
        {"BtnInsertFrame", {19, 0, 75, 20}, "插入帧"},
        {"BtnBackFrame", {419, 0, 75, 20}, "后移帧"},
        {"btnUpdLayOut", {78, 145, 75, 20}, "更改"},
        {"BtnUpdX", {86, 362, 75, 20}, "更改"},
        {"BtnE11", {8, 6, 49, 20}, "打开"},
        {"BtnE22", {63, 6, 49, 20}, "保存"},
    };
    // Geometry is relative to each button's parent, not to the form: a y of 0 means the top of the
    // panel that holds the button. Lookup goes by object name through all descendants.
    for (const auto& c : controls) {
        auto* b = form->findChild<QPushButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->geometry(), c.place) << c.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.name;
    }
    EXPECT_EQ(form->BtnAudioClear->parentWidget(), form.get());
    // Mapped to the form, since the panel's own geometry would count from its parent.
    EXPECT_EQ(form->PanelX->mapTo(form.get(), QPoint()), QPoint(185 + 382, 41));
    EXPECT_EQ(form->ImgVideoText->geometry(), QRect(91, 349, 80, 80));
    // The editor decodes its palette pictures itself: each must be the picture Qt reads.
    for (const FrameLayout& layout : FrameLayouts()) {
        const QString name = QString::fromLatin1(layout.name);
        const QImage expected(QStringLiteral(":/pictures/%1.png").arg(name));
        // Without this check a missing resource could pass, because two null images compare equal.
        // Both sides are then converted to one format, as QImage takes images of different formats
        // for unequal.
        ASSERT_FALSE(expected.isNull()) << layout.name;
        EXPECT_EQ(form->findChild<TImage*>(name)->Picture().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32))
            << layout.name;
    }
    EXPECT_EQ(form->nopic->Picture().size(), QSize(240, 320));
    EXPECT_EQ(Tag(form->PanelE), 99);
    EXPECT_EQ(form->EFITX->count(), 4);
    EXPECT_EQ(form->EFITX->currentIndex(), -1);
    EXPECT_EQ(form->Page1->currentWidget(), form->Sheet1);
    EXPECT_TRUE(form->Memo1->isReadOnly());
}

TEST_F(StartTest, WindowMayBeResizedAndScrollsToEveryControlWhenSmallerThanTheForm) {
    StartEditor();
    QScrollArea window;
    ShowEditorWindow(window, *form);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("彩信编辑器[*]"));
    EXPECT_EQ(window.size(), QSize(752, 586));  // the screen has room for the whole form
    // This is Qt's value for no maximum at all: the fixed form inside must not fix the window's
    // size.
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_LT(window.minimumSizeHint().width(), 752);

    // As at twice the scale on a small screen: the form keeps its size and places, and scrolls.
    window.resize(300, 200);
    // Lets the scroll area act on the resize before its viewport is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(752, 586));
    for (QWidget* control :
         {static_cast<QWidget*>(form->BtnOpenFolder), static_cast<QWidget*>(form->BtnUpdX),
          static_cast<QWidget*>(form->BtnNew), static_cast<QWidget*>(form->ImgVideoText)}) {
        window.ensureWidgetVisible(control, 0, 0);
        // The control's rectangle in viewport coordinates. It has to lie wholly inside, so a
        // control that is only partly scrolled into view fails.
        const QRect shown(control->mapTo(window.viewport(), QPoint()), control->size());
        EXPECT_TRUE(window.viewport()->rect().contains(shown)) << control->objectName().toStdString();
    }
    // A scroll area deletes its widget when it is destroyed, and this one is a local. Without this
    // call the form would be deleted twice.
    window.takeWidget();  // the fixture owns the form
}

// The program shows the form inside a window of its own: closing that window asks the save
// question as closing the form does, and its title follows the form's.
TEST_F(StartTest, WindowAroundTheFormAsksBeforeClosingAndShowsTheFormsTitle) {
    StartEditor();
    QScrollArea window;
    ShowEditorWindow(window, *form);
    form->Session.MarkSaved(appPath() + QStringLiteral("信.tms"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("信.tms[*] — 彩信编辑器"));
    EXPECT_FALSE(window.isWindowModified());
    // Adding a frame is the change that makes the document modified, and with it raises the save
    // question on closing.
    form->BtnAppendFrame->click();
    EXPECT_TRUE(window.isWindowModified());

    // Cancel has to come first: it must leave both window and form on screen, so that the second
    // close, answered with No, still has something to close.
    modal->expectQuestion(ui::Cancel);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(form->isVisible());
    modal->expectQuestion(ui::No);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(modal->done());
    EXPECT_FALSE(window.isVisible());
    window.takeWidget();  // the fixture owns the form
}

// The desktop's palette, light or dark, leaves no trace on the editor's: every role of every group
// is the skin's, and the texts stand out from what they are drawn on.
TEST(Skin, IsTheSameUnderALightAndADarkDesktopPalette) {
    const QPalette desktop = QApplication::palette();
    const QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x24, 0x24, 0x24));  // light text on dark
    // Proves that the second palette really is a dark one with light text; otherwise the
    // comparison below would show nothing.
    ASSERT_GT(dark.color(QPalette::WindowText).lightness(), 200);
    std::vector<QPalette> skins;
    for (const QPalette& start : {desktop, dark}) {
        QApplication::setPalette(start);
        ApplySkin();
        skins.push_back(QApplication::palette());
    }
    // The palette belongs to the whole application, so it is put back before the checks for the
    // tests that run later.
    QApplication::setPalette(desktop);
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            // This role lies inside the counted range but stands for no colour.
            if (role == QPalette::NoRole) continue;
            EXPECT_EQ(skins[1].color(group, role), skins[0].color(group, role))
                << "group " << g << " role " << r;
        }
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::Text, QPalette::Base},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::PlaceholderText, QPalette::Base},
    };
    // Lightness runs from 0 to 255. Mid grey at 128 on white differs by 127 and passes; a pale
    // grey at 170 differs by 85 and fails. One skin is enough, as both were just found equal.
    for (const auto& [text, ground] : pairs)
        EXPECT_GT(std::abs(skins[1].color(text).lightness() - skins[1].color(ground).lightness()), 90)
            << "role " << text << " on role " << ground;
}

TEST(Boxes, EscapeOnTheRealQuestionBoxIsCancel) {
    // Queued before the call that blocks: the timer fires once the box runs its own event loop.
    // Queued after it, nothing would press the key.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("你要保存文件吗")), ui::Cancel);
}

TEST(Boxes, RealQuestionBoxSpeaksChineseAndIsTitledInformation) {
    // Installed before the box is made, so that its standard buttons take their texts from the
    // translation.
    program::InstallChineseTranslations();
    QStringList buttons;
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        // Without the mnemonic: "是(&Y)" reads 是.
        for (QAbstractButton* b : box->buttons())
            buttons << b->text().remove(QRegularExpression(QStringLiteral("\\(&?.\\)|&")));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    AskYesNoCancel(QStringLiteral("你要保存文件吗"));
    EXPECT_EQ(title, QStringLiteral("信息"));
    // Both lists are sorted because the order of the buttons depends on the platform's style.
    buttons.sort();
    QStringList want{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")};
    want.sort();
    // Needs the Chinese translations installed (the project's scripts install them).
    EXPECT_EQ(buttons, want);
}

TEST(Dialogs, FilterTextsBecomeQtsForm) {
    // Descriptions and patterns alternate between bars. A description that already shows its
    // pattern in brackets stays as it is; otherwise the pattern is added, with semicolons turned
    // into blanks.
    const struct {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"TMS(*.tms)|*.tms", "TMS(*.tms)"},
        {"彩信文件(*.tms)|*.tms", "彩信文件(*.tms)"},
        {"文本文件(*.txt)|*.txt|所有文件(*.*)|*.*", "文本文件(*.txt);;所有文件(*.*)"},
        {"Pictures|*.jpg;*.gif", "Pictures (*.jpg *.gif)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::qtFilter(QString::fromUtf8(c.filter)), QString::fromUtf8(c.qt)) << c.filter;
}

TEST(Dialogs, RealSaveDialogAddsTheExtensionAndAsksNothingOnOverwrite) {
    // Takes the scripted modal away, so that Execute opens a real file dialog for the timer to
    // find.
    ui::setModal(nullptr);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Set past the assertion, which leaves only the lambda when it fails. The check at the end
        // thus proves that the dialog was reached.
        seen = true;
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("tms"));
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("TMS(*.tms)")});
        // Rejecting ends the blocking call, which is why Execute is expected to return false.
        dialog->reject();
    });
    ui::TSaveDialog save(nullptr);
    save.Filter = QStringLiteral("TMS(*.tms)|*.tms");
    save.DefaultExt = QStringLiteral("tms");
    EXPECT_FALSE(save.Execute());
    EXPECT_TRUE(seen);
}

TEST(Boxes, HandlerGuardShowsErrorsAndSwallowsTheSilentAbort) {
    ScriptedModal modal;
    modal.expectError();
    // guarded returns a wrapped callable and runs nothing itself; the last pair of brackets calls
    // it.
    ui::guarded(nullptr, [] { throw std::runtime_error("磁盘已满"); })();
    EXPECT_EQ(modal.messages(), QStringList{QStringLiteral("磁盘已满")});

    modal.expectInformation();
    bool after = false;
    ui::guarded(nullptr, [&] {
        // With true as its second argument this call does not return: it leaves by an exception
        // that the guard swallows, so the next line is not reached.
        ShowInfo(QStringLiteral("smil文件未找到"), true);
        after = true;
    })();
    EXPECT_FALSE(after);
    // The error and the information make two. A third would mean that the abort itself had been
    // shown as an error.
    EXPECT_EQ(modal.messages().size(), 2);
}

}  // namespace
