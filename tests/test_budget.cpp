// The size budget in the editor: the meter against the package a save writes, the limit kept for
// the person, the question before saving over it or with errors, the check's list, and chosen
// clips that must be audio and video.

#include "common/package/package_format.h"
#include "composer/document/smil_document.h"
#include "composer/window/budget_windows.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/package_entries.h"
#include "tests/support/test_files.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <map>

namespace {

// A picture of `size` that JPEG cannot squeeze much: noise over a gradient.
QByteArray NoisyPng(QSize size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x + int(random.bounded(64))) % 256, (y + int(random.bounded(64))) % 256,
                                      int(random.bounded(256))));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Bytes that open as a 3GP or MP4 file does, `size` in all; enough for the size and the type.
QByteArray VideoBytes(const char* brand, int size) {
    QByteArray bytes("\0\0\0\x14" "ftyp", 8);
    bytes += brand;
    return bytes + QByteArray(size - int(bytes.size()), 'v');
}

// Runs a Debian tool that makes the test clip `out`; false when it is missing or fails.
bool MakeClip(const QString& tool, const QStringList& arguments, const QString& out) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
    QProcess p;
    p.start(tool, arguments);
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFileInfo(out).isFile();
}

class BudgetTest : public FrameTest {
protected:
    // A file the person picks, outside the working folder.
    QString pick(const QString& name, const QByteArray& bytes) {
        const QString folder = appPath() + QStringLiteral("我的 文件/");
        QDir().mkpath(folder);
        WriteFile(folder + name, bytes);
        return folder + name;
    }
    QString pickedPath(const QString& name) {
        QDir().mkpath(appPath() + QStringLiteral("我的 文件/"));
        return appPath() + QStringLiteral("我的 文件/") + name;
    }
    void show(int index) { form->GroupXClick(form->FrameX[index]); }
    void undo() { form->ActUndo->trigger(); }
    // Types `text` into the first text editor a key at a time, as an input method delivers it.
    void type(const QString& text) {
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, form->MemoE1, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void redo() { form->ActRedo->trigger(); }

    // The package Save writes now, through the window's own save, at a path of the test's.
    qint64 savedBytes() {
        const QString path = appPath() + QStringLiteral("量.tms");
        QFile::remove(path);
        EXPECT_TRUE(form->SavePackage(path, false));
        return QFileInfo(path).size();
    }
    QString meter(qint64 bytes, int limitK = 300) {
        return QStringLiteral("大小 %1K / %2K").arg((bytes + 1023) / 1024).arg(limitK);
    }
    // The meter equals, to the byte, the package a save writes.
    void expectMeterExact(const char* when) {
        SCOPED_TRACE(when);
        const qint64 shown = form->Session.PackageBytes();
        const QString text = form->SizeMeter->text();
        EXPECT_EQ(shown, savedBytes());
        EXPECT_EQ(text, meter(shown, int(form->Limit.bytes / 1024)));
    }

    // The limit dialog the meter opened; none when it is not open.
    TFrmLimit* limitDialog() {
        for (TFrmLimit* dialog : form->findChildren<TFrmLimit*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
    // Sets the limit through the dialog the meter opens.
    void chooseLimit(const QString& choice, int customK = 0) {
        form->SizeMeter->click();
        TFrmLimit* dialog = limitDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->CmbLimit->setCurrentIndex(dialog->CmbLimit->findData(choice));
        if (customK) dialog->EdCustom->setValue(customK);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCoreApplication::processEvents();
    }

    // A picture bigger than its region, kept at its own size as the person may choose.
    void replacePicture(TImage* picture, QSize size, quint32 seed) {
        modal->expectOpenFile(pick(QStringLiteral("照片%1.png").arg(seed), NoisyPng(size, seed)));
        modal->expectQuestion(7);  // keep the size
        form->ImageE1DblClick(picture);
        ASSERT_TRUE(modal->done());
    }
};

TEST_F(BudgetTest, MeterEqualsTheSavedPackageAfterEveryCommandItsUndoAndRedo) {
    makeFrame(form->ImgTextImg);
    makeFrame(form->ImgVideo);
    modal->expectOpenFile(pick(QStringLiteral("片.3gp"), VideoBytes("3gp4", 3000)));
    QTest::mouseDClick(form->PanelVideo, Qt::LeftButton);
    makeFrame(form->ImgText);
    show(0);
    expectMeterExact("start");

    const struct {
        const char* name;
        int frame;  // shown before the command
        std::function<void()> command;
    } commands[] = {
        {"append", 0, [this] { press(form->BtnAppendFrame); }},
        {"insert", 1, [this] { press(form->BtnInsertFrame); }},
        {"palette double click", 2, [this] { makeFrame(form->ImgImgImg); }},
        {"delete", 0, [this] { press(form->BtnDelFrame); }},
        {"move back", 0, [this] { press(form->BtnBackFrame); }},
        {"typing", 0, [this] { type(QStringLiteral("多几个字 and more")); }},
        // Frames now: text, text, two pictures, video, text.
        {"text file opened", 1,
         [this] {
             modal->expectOpenFile(pick(QStringLiteral("文字.txt"), QByteArray(777, 'a')));
             form->BtnE11->click();
         }},
        {"picture replaced", 2, [this] { replacePicture(form->ImageE1, {300, 200}, 1); }},
        {"video chosen again", 3,
         [this] {
             modal->expectOpenFile(pick(QStringLiteral("片2.mp4"), VideoBytes("isom", 5000)));
             QTest::mouseDClick(form->PanelVideo, Qt::LeftButton);
         }},
        {"audio chosen", 4,
         [this] {
             modal->expectOpenFile(pick(QStringLiteral("曲.amr"), "#!AMR\n" + QByteArray(400, 'x')));
             form->BtnAudio->click();
         }},
        {"audio cleared", 4, [this] { form->BtnAudioClear->click(); }},
        {"global properties", 0,
         [this] {
             form->EWIDTH->setText(QStringLiteral("300"));
             form->btnUpdLayOut->click();
         }},
        {"element properties", 0,
         [this] {
             form->ELEFTX->setText(QStringLiteral("10"));
             form->EDURX->setText(QStringLiteral("12"));
             form->BtnUpdX->click();
         }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        show(c.frame);
        const size_t steps = form->Session.UndoSteps();
        const qint64 before = form->Session.PackageBytes();
        c.command();
        ASSERT_TRUE(modal->done());
        ASSERT_EQ(form->Session.UndoSteps(), steps + 1);
        expectMeterExact("after the command");
        undo();
        EXPECT_EQ(form->Session.PackageBytes(), before);
        expectMeterExact("undone");
        redo();
        expectMeterExact("redone");
    }
    EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'\n').toStdString();

    // A second audio of another name, then both taken back: the files of the folder that no item
    // names any more are in no package.
    show(4);
    for (const char* name : {"歌.wav", "歌.mid"}) {
        modal->expectOpenFile(pick(QString::fromUtf8(name), "MThd" + QByteArray(900, 'm')));
        form->BtnAudio->click();
        expectMeterExact(name);
    }
    undo();
    undo();
    expectMeterExact("both undone");
}

TEST_F(BudgetTest, MeterIsExactAfterOpenAndNewAndFollowsTyping) {
    makeFrame(form->ImgTextImg);
    replacePicture(form->ImageE1, {400, 300}, 2);
    const QString package = appPath() + QStringLiteral("存.tms");
    modal->expectSaveFile(package);
    modal->expectInformation();
    form->BtnSave->click();
    ASSERT_TRUE(modal->done());
    const qint64 size = QFileInfo(package).size();
    EXPECT_EQ(form->Session.PackageBytes(), size);

    form->BtnNew->click();
    EXPECT_EQ(form->SizeMeter->text(), meter(qint64(package::entrySize(9, std::size_t(workFile("smil.smil").size())))));

    modal->expectOpenFile(package);
    form->BtnOpen->click();
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(form->Session.PackageBytes(), size);
    EXPECT_EQ(form->SizeMeter->text(), meter(size));

    // Each key of one typing step moves the meter, before the step ends.
    show(0);
    type(QStringLiteral("一二三"));
    EXPECT_EQ(form->Session.PackageBytes(), size + 6);  // three characters of two bytes
    EXPECT_EQ(form->SizeMeter->text(), meter(size + 6));
    expectMeterExact("typed");
}

TEST_F(BudgetTest, LimitIsChosenInTheDialogKeptForThePersonAndTurnsTheMeterRed) {
    EXPECT_TRUE(form->SizeMeter->text().endsWith(QStringLiteral(" / 300K")));
    makeFrame(form->ImgImg);
    replacePicture(form->ImageE1, {500, 400}, 3);
    const qint64 bytes = form->Session.PackageBytes();
    ASSERT_GT(bytes, 30 * 1024) << "the picture must be over the smallest class";
    ASSERT_LT(bytes, 300 * 1024);
    const auto red = [this] { return form->SizeMeter->palette().color(QPalette::ButtonText) == QColor(Qt::red); };
    EXPECT_FALSE(red());

    chooseLimit(QStringLiteral("Image Basic"));
    EXPECT_EQ(form->SizeMeter->text(), meter(bytes, 30));
    EXPECT_TRUE(red());

    // Undo brings the placeholder back, under the limit: the colour follows.
    undo();
    EXPECT_FALSE(red());
    redo();
    EXPECT_TRUE(red());

    // Kept for the next start; a custom size too.
    StartEditor();
    EXPECT_TRUE(form->SizeMeter->text().endsWith(QStringLiteral(" / 30K")));
    chooseLimit(Preferences::kCustomLimit, 1234);
    EXPECT_EQ(Preferences(settingsFile()).Limit().bytes, 1234 * 1024);
    StartEditor();
    EXPECT_TRUE(form->SizeMeter->text().endsWith(QStringLiteral(" / 1234K")));
    form->SizeMeter->click();
    TFrmLimit* dialog = limitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->CmbLimit->currentData().toString(), Preferences::kCustomLimit);
    EXPECT_EQ(dialog->EdCustom->value(), 1234);
    // Cancel keeps the limit.
    dialog->CmbLimit->setCurrentIndex(0);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Preferences(settingsFile()).Limit().bytes, 1234 * 1024);
    EXPECT_TRUE(form->SizeMeter->text().endsWith(QStringLiteral(" / 1234K")));
}

TEST_F(BudgetTest, SaveOverTheLimitAsksOnceYesSavesNoWritesNothing) {
    makeFrame(form->ImgImg);
    replacePicture(form->ImageE1, {500, 400}, 4);
    const qint64 bytes = form->Session.PackageBytes();
    const QString path = appPath() + QStringLiteral("大.tms");

    // Under the limit: no question.
    modal->expectSaveFile(path);
    modal->expectInformation();
    form->BtnSave->click();
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(modal->shown.back().text, QStringLiteral("保存成功, 彩信大小:%1K").arg((bytes + 1023) / 1024));
    ASSERT_TRUE(QFile::remove(path));

    chooseLimit(QStringLiteral("Text"));
    const QString question = QStringLiteral("彩信超出限额 (%1K / 30K), 仍然保存?").arg((bytes + 1023) / 1024);
    modal->expectSaveFile(path);
    modal->expectQuestion(7);
    form->BtnSave->click();
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(modal->shown.back().text, question);
    EXPECT_FALSE(QFile::exists(path));

    const size_t shown = modal->shown.size();
    modal->expectSaveFile(path);
    modal->expectQuestion(6);
    modal->expectInformation();
    form->BtnSave->click();
    ASSERT_TRUE(modal->done());
    ASSERT_EQ(modal->shown.size(), shown + 3) << "asked once";
    EXPECT_EQ(modal->shown[shown + 1].text, question);
    EXPECT_EQ(QFileInfo(path).size(), bytes);
    EXPECT_TRUE(form->HasSave());

    // Ctrl+S to the same package asks as well, and No leaves it as it was.
    const NodeIdentity node = NodeOf(path);
    modal->expectQuestion(7);
    form->SaveToSameFile();
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(NodeOf(path), node);

}

TEST_F(BudgetTest, SaveOfAMessageWithErrorsAsksTooAndAMissingFileIsLeftToTheSave) {
    makeFrame(form->ImgTextImg);
    // The picture's region reaches past the message's right edge: a phone cannot lay it out.
    form->ImageE1MouseEnter(form->ImageE1);
    form->ELEFTX->setText(QStringLiteral("50"));
    form->EWIDTHX->setText(QStringLiteral("100"));
    form->BtnUpdX->click();
    const QString path = appPath() + QStringLiteral("错.tms");
    modal->expectSaveFile(path);
    modal->expectQuestion(7);
    form->BtnSave->click();
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(modal->shown.back().text, QStringLiteral("彩信有1个错误, 手机可能无法显示 (详见“检查”), 仍然保存?"));
    EXPECT_FALSE(QFile::exists(path));

    // A file the document names is gone: the save's own message, no question first.
    undo();
    ASSERT_TRUE(QFile::remove(workPath() + QStringLiteral("id1_img1.jpg")));
    modal->expectSaveFile(path);
    modal->expectInformation();
    form->BtnSave->click();
    ASSERT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().back().contains(QStringLiteral("id1_img1.jpg")));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(BudgetTest, ChosenClipMustBeAudioOrVideoElseNothingChanges) {
    const QString folder = pickedPath(QString());
    const QString mp3 = folder + QStringLiteral("歌.mp3"), amrClip = folder + QStringLiteral("声.amr"),
                  videoClip = folder + QStringLiteral("片.mp4");
    if (!MakeClip("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", mp3}, mp3) ||
        !MakeClip("sox", {"-n", "-r", "8000", "-c", "1", "-t", "amr-nb", amrClip, "synth", "1", "sine", "440"}, amrClip) ||
        !MakeClip("ffmpeg",
                  {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:duration=1", "-pix_fmt", "yuv420p",
                   videoClip},
                  videoClip))
        GTEST_SKIP() << "needs ffmpeg with MP3 and H.264 encoders and sox with AMR-NB (scripts/deps installs them)";
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(folder + QStringLiteral("照片.mp3"), "JPEG"));  // a JPEG, whatever its name
    WriteFile(folder + QStringLiteral("说明.txt"), "just words\r\n");
    // RealMedia: phones of old played it; a video all the same, taken though no MMS class carries it.
    const QString realMedia = folder + QStringLiteral("clip.rm");
    WriteFile(realMedia, QByteArray(".RMF\0\0\0\x12\0\x01", 10) + QByteArray(500, 'r'));

    makeFrame(form->ImgText);
    makeFrame(form->ImgVideo);
    const struct {
        int frame;
        QString file;
        const char* refusal;  // empty: taken
        bool asked = false;   // offered a conversion, declined: taken as it is
    } choices[] = {
        {0, folder + QStringLiteral("照片.mp3"), "不是音频文件: 照片.mp3"},
        {0, folder + QStringLiteral("说明.txt"), "不是音频文件: 说明.txt"},
        {0, videoClip, "不是音频文件: 片.mp4"},
        {1, amrClip, "不是视频文件: 声.amr"},
        {1, folder + QStringLiteral("照片.mp3"), "不是视频文件: 照片.mp3"},
        {0, mp3, "", true},
        {0, amrClip, ""},
        {1, videoClip, "", true},
        {1, realMedia, ""},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.file.toStdString());
        show(c.frame);
        const QString document = form->Memo1->Text();
        const QStringList files = workFiles();
        const size_t steps = form->Session.UndoSteps();
        modal->expectOpenFile(c.file);
        const bool refused = *c.refusal != 0;
        if (c.asked) modal->expectQuestion(7);
        if (refused) modal->expectInformation();
        if (c.frame == 1)
            QTest::mouseDClick(form->PanelVideo, Qt::LeftButton);
        else
            form->BtnAudio->click();
        ASSERT_TRUE(modal->done());
        if (!refused) {
            EXPECT_EQ(form->Session.UndoSteps(), steps + 1);
            continue;
        }
        EXPECT_EQ(modal->messages().back(), QString::fromUtf8(c.refusal));
        EXPECT_EQ(form->Memo1->Text(), document);
        EXPECT_EQ(workFiles(), files);
        EXPECT_EQ(form->Session.UndoSteps(), steps);
    }
}

TEST_F(BudgetTest, CheckListsFindingsByFrameAndADoubleClickSelectsTheItem) {
    makeFrame(form->ImgText);
    makeFrame(form->ImgImgImg);
    // Frame 2's second picture lies partly outside the message.
    show(1);
    form->ImageE2MouseEnter(form->ImageE2);
    form->ETOPX->setText(QStringLiteral("80"));
    form->BtnUpdX->click();
    show(0);
    ASSERT_EQ(form->Curctl, form->MemoE1);

    form->BtnCheck->click();
    auto* check = form->findChild<TFrmCheck*>();
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisible());
    QTreeWidgetItem* outside = nullptr;
    for (int i = 0; i < check->ListFindings->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = check->ListFindings->topLevelItem(i);
        if (row->text(3).contains(QStringLiteral("outside"))) outside = row;
    }
    ASSERT_NE(outside, nullptr);
    // Numbered as the strip numbers the frame, not as tmstool counts it.
    EXPECT_EQ(outside->text(0), QStringLiteral("1"));
    EXPECT_EQ(outside->text(1), QStringLiteral("错误"));
    EXPECT_TRUE(outside->text(2).startsWith(form->FrameX[1]->title() + QStringLiteral(", ")))
        << outside->text(2).toStdString();
    EXPECT_TRUE(outside->text(2).contains(QStringLiteral("id2_img2.jpg")));

    emit check->ListFindings->itemDoubleClicked(outside, 0);
    EXPECT_EQ(form->CurrentTile(), form->FrameX[1]);
    EXPECT_EQ(form->Curctl, form->ImageE2);

    // Put right, the check says the class it fits; over the limit it says that too, as an error
    // of the message as a whole.
    undo();
    EXPECT_FALSE(check->ListFindings->isEnabled()) << "a list of the message as it was leads nowhere";
    EXPECT_EQ(check->LblSize->text(), QStringLiteral("彩信已改动, 请再次检查"));
    EXPECT_TRUE(check->LblClass->text().isEmpty());
    form->BtnCheck->click();
    EXPECT_TRUE(check->ListFindings->isEnabled());
    EXPECT_EQ(check->LblClass->text(), QStringLiteral("符合的内容类别: Image Rich (100K 以内)"));
    chooseLimit(Preferences::kCustomLimit, 1);
    form->BtnCheck->click();
    QStringList rows;
    for (int i = 0; i < check->ListFindings->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = check->ListFindings->topLevelItem(i);
        rows << QStringList{row->text(0), row->text(1), row->text(3)}.join(u'|');
    }
    const QString over = QStringLiteral("—|错误|the package is over the budget of 1024 bytes (1K) by %1 bytes")
                             .arg(form->Session.PackageBytes() - 1024);
    EXPECT_EQ(rows.filter(over).size(), 1) << rows.join(u'\n').toStdString();
    // The editor's texts carry fonts and colours: said once, as a note.
    EXPECT_EQ(rows.filter(QStringLiteral("|提示|")).size(), 1) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(check->LblSize->text().endsWith(QStringLiteral("/ 1K, 超出限额")));
}

// A file the opened message carries but no frame shows is said in the check, as the save leaves
// it out: truthfully, for the saved package holds no such file.
TEST_F(BudgetTest, CheckSaysWhichFilesOfTheOpenedMessageTheSaveLeavesOut) {
    makeFrame(form->ImgTextImg);
    const QString received = appPath() + QStringLiteral("带名片.tms");
    ASSERT_TRUE(form->SavePackage(received, false));
    const QByteArray picture = workFile(Hint(form->ImageE1));
    WriteFile(received,
              ReadAll(received) +
                  RawEntryBytes("card.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Li;Lei\r\nEND:VCARD\r\n") +
                  RawEntryBytes("spare.jpg", picture));
    ASSERT_TRUE(form->OpenPackage(received));

    form->BtnCheck->click();
    auto* check = form->findChild<TFrmCheck*>();
    ASSERT_NE(check, nullptr);
    std::map<QString, QString> files;  // where -> text, of the rows about files
    for (int i = 0; i < check->ListFindings->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = check->ListFindings->topLevelItem(i);
        if (row->text(2).startsWith(QStringLiteral("文件 "))) {
            EXPECT_EQ(row->text(0), QStringLiteral("—"));
            EXPECT_EQ(row->text(1), QStringLiteral("警告"));
            files[row->text(2)] = row->text(3);
        }
    }
    ASSERT_EQ(files.size(), 2u) << "the frame's own files and the document are no such files";
    for (const auto& [where, kind] :
         {std::pair{"文件 card.vcf", "vCard"}, std::pair{"文件 spare.jpg", "JPEG"}}) {
        const QString text = files[QString::fromUtf8(where)];
        EXPECT_TRUE(text.contains(QLatin1String(kind))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("保存时不会存入彩信包"))) << text.toStdString();
    }

    const QString saved = appPath() + QStringLiteral("另存.tms");
    ASSERT_TRUE(form->SavePackage(saved, false));
    for (const RawEntry& e : EntriesOf(ReadAll(saved)))
        EXPECT_TRUE(e.first != "card.vcf" && e.first != "spare.jpg") << e.first.toStdString();
}

TEST_F(BudgetTest, FitBringsTheMessageUnderTheLimitInOneStepThatUndoes) {
    makeFrame(form->ImgImgImg);
    replacePicture(form->ImageE1, {900, 700}, 11);
    replacePicture(form->ImageE2, {700, 900}, 12);
    makeFrame(form->ImgTextImg);
    replacePicture(form->ImageE1, {1200, 900}, 13);
    const qint64 before = form->Session.PackageBytes();
    ASSERT_GT(before, 300 * 1024);
    std::map<QString, QByteArray> files;
    for (const QString& name : workFiles()) files[name] = workFile(name);
    const size_t steps = form->Session.UndoSteps();
    const QImage shown = form->ImageE1->Picture();

    modal->expectInformation();
    form->BtnFit->click();
    ASSERT_TRUE(modal->done());
    const qint64 after = form->Session.PackageBytes();
    EXPECT_LE(after, 300 * 1024);
    int fitted = 0;
    for (const auto& [name, bytes] : files) fitted += workFile(name) != bytes;
    EXPECT_GE(fitted, 1);
    EXPECT_EQ(modal->messages().back(), QStringLiteral("%1 张图片已压缩, %2K → %3K")
                                            .arg(fitted)
                                            .arg((before + 1023) / 1024)
                                            .arg((after + 1023) / 1024));
    EXPECT_EQ(form->Session.UndoSteps(), steps + 1);
    expectMeterExact("fitted");
    // Each picture still decodes, no smaller than its region, in its proportions.
    const struct {
        const char* name;
        QSize region, from;
    } pictures[] = {{"id1_img1.jpg", {240, 160}, {900, 700}},
                    {"id1_img2.jpg", {240, 160}, {700, 900}},
                    {"id2_img1.jpg", {240, 160}, {1200, 900}}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        const QImage fitted(workPath() + QString::fromLatin1(p.name));
        ASSERT_FALSE(fitted.isNull());
        EXPECT_TRUE(fitted.width() >= p.region.width() || fitted.height() >= p.region.height());
        EXPECT_NEAR(double(fitted.width()) / fitted.height(), double(p.from.width()) / p.from.height(), 0.01);
    }
    // The canvas shows the biggest picture as it is now.
    ASSERT_NE(workFile(QStringLiteral("id2_img1.jpg")), files[QStringLiteral("id2_img1.jpg")]);
    EXPECT_NE(form->ImageE1->Picture(), shown);

    undo();
    EXPECT_EQ(form->Session.PackageBytes(), before);
    for (const auto& [name, bytes] : files) EXPECT_EQ(workFile(name), bytes) << name.toStdString();
    redo();
    EXPECT_EQ(form->Session.PackageBytes(), after);

    // A limit the pictures alone cannot reach: it says by how much and names the biggest files.
    chooseLimit(Preferences::kCustomLimit, 2);
    modal->expectInformation();
    form->BtnFit->click();
    ASSERT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().back().contains(QStringLiteral("仍超出限额"))) << modal->messages().back().toStdString();
    EXPECT_TRUE(modal->messages().back().contains(QStringLiteral("最大的文件"))) << modal->messages().back().toStdString();
    expectMeterExact("as far as it goes");
}

}  // namespace
