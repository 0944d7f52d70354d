// The edit session: every edit one step that undo takes back and redo does again (document, media
// files, canvas, current frame), the changed state read from the history, the save question,
// Ctrl+S to the same package, recovery after a crash, recent packages and dialog folders.

#include "common/codepage/codepage.h"
#include "common/package/package_format.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/package_entries.h"
#include "tests/support/test_files.h"

#include <QAction>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <functional>
#include <map>

namespace {

// Encodes a picture of one colour in memory, so that a test knows exactly what the replaced
// picture looks like. The buffer writes straight into bytes.
QByteArray Png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What a person can see of the message, and what a package would take: the document text, every
// file of the working folder, the current frame, and the canvas (editors, places, texts, pictures).
struct Seen {
    QString document;
    std::map<QString, QByteArray> files;
    // -1 means that no frame is current, which keeps an empty strip apart from a strip with frame
    // 0 current.
    int frame = -1;
    QStringList canvas;
    bool operator==(const Seen& o) const {
        return document == o.document && files == o.files && frame == o.frame && canvas == o.canvas;
    }
};

// GoogleTest finds this function by its argument type and uses it when two states differ. Files
// are given by size and the first six digits of their MD5, enough to tell which one changed
// without printing its bytes.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "frame " << s.frame << ", files:";
    for (const auto& [name, bytes] : s.files)
        *os << ' ' << name.toStdString() << '(' << bytes.size() << ','
            << QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(6).toStdString() << ')';
    *os << "\ncanvas: " << s.canvas.join(QStringLiteral(" | ")).toStdString() << "\ndocument:\n"
        << s.document.toStdString();
}

// Compares whole states: a test takes seen() before and after an edit and expects undo and redo to
// lead to exactly these two. File dialogs are answered in advance through modal, since a dialog
// blocks the call that opens it.
class HistoryTest : public FrameTest {
protected:
    // Collects what undo must restore. Only editors visible on the canvas are included, so
    // leftovers in hidden ones make no difference.
    Seen seen() {
        Seen s;
        s.document = form->Memo1->Text();
        for (const QString& name : workFiles()) s.files[name] = workFile(name);
        s.frame = form->CurrentTile() ? form->Session.CurrentFrame : -1;
        // The size of the canvas comes first, because a change to the global properties can show
        // here even in a frame without editors.
        s.canvas << QStringLiteral("area %1x%2").arg(form->PanelE->width()).arg(form->PanelE->height());
        for (const ElementEditor& e : form->Editors()) {
            // isVisibleTo() asks whether the panel would be seen if the form were shown, which
            // most of these tests never do.
            if (!e.panel->isVisibleTo(form.get())) continue;
            QString shown = e.panel->objectName() + QStringLiteral(" %1,%2 %3x%4")
                                                        .arg(e.panel->x())
                                                        .arg(e.panel->y())
                                                        .arg(e.panel->width())
                                                        .arg(e.panel->height());
            if (auto* memo = qobject_cast<TMemo*>(e.control)) shown += u' ' + memo->Text();
            if (auto* picture = qobject_cast<TImage*>(e.control)) {
                const QImage p = picture->Picture();
                // The pixels are hashed, so two pictures are the same here if their image data is,
                // whichever file they were read from.
                shown += u' ' + QString::fromLatin1(
                                    QCryptographicHash::hash(QByteArrayView(p.constBits(), p.sizeInBytes()),
                                                             QCryptographicHash::Md5)
                                        .toHex());
            }
            s.canvas << shown;
        }
        return s;
    }
    // A file the person picks, outside the working folder.
    QString pick(const QString& name, const QByteArray& bytes) {
        const QString folder = appPath() + QStringLiteral("我的 文件/");
        QDir().mkpath(folder);
        WriteFile(folder + name, bytes);
        return folder + name;
    }
    // Calls the tile's handler directly, without a mouse event, so it also works for a tile that
    // is out of view.
    void show(int index) { form->GroupXClick(form->FrameX[index]); }
    void undo() { form->ActUndo->trigger(); }
    void redo() { form->ActRedo->trigger(); }

    // Text and picture, video, text with audio; frame 0 current.
    void makeMessage() {
        makeFrame(form->ImgTextImg);
        makeFrame(form->ImgVideo);
        makeFrame(form->ImgText);
        // The answer to the file dialog is queued before the click. The audio goes to the frame
        // made last, frame 2, since that one is still current.
        modal->expectOpenFile(pick(QStringLiteral("曲子.amr"), "#!AMR\n" + QByteArray(40, 'x')));
        form->BtnAudio->click();
        show(0);
    }
};

TEST_F(HistoryTest, EveryCommandIsUndoneAndRedoneWhole) {
    // Each entry names the frame to show first, because many commands need a certain kind: frame 0
    // has text and a picture, frame 1 a video, frame 2 a text with audio.
    const struct {
        const char* name;
        int frame;  // shown before the command
        std::function<void()> command;
    } commands[] = {
        {"append", 0, [this] { press(form->BtnAppendFrame); }},
        {"insert", 1, [this] { press(form->BtnInsertFrame); }},
        {"palette double click", 2, [this] { makeFrame(form->ImgImgImg); }},
        {"delete", 1, [this] { press(form->BtnDelFrame); }},
        {"move forward", 2, [this] { press(form->BtnForwardFrame); }},
        {"move back", 0, [this] { press(form->BtnBackFrame); }},
        {"typing", 0, [this] { QTest::keyClicks(form->MemoE1, QStringLiteral("new")); }},
        {"text file opened", 2,
         [this] {
             // The file has a CR LF in it, so a line end that changes on the way through the
             // editor, undo and redo would show in the comparison.
             modal->expectOpenFile(pick(QStringLiteral("文字.txt"), "abc\r\ndef"));
             form->BtnE11->click();
         }},
        {"picture replaced", 0,
         [this] {
             modal->expectOpenFile(pick(QStringLiteral("图.png"), Png({30, 20}, Qt::red)));
             form->ImageE1DblClick(form->ImageE1);
         }},
        {"video chosen", 1,
         [this] {
             // The length 12 is given because the zero bytes would otherwise end the data at once.
             // The literal is split after \x14, as the f of "ftyp" is a hex digit and would be
             // read as part of the escape.
             modal->expectOpenFile(pick(QStringLiteral("片.3gp"), QByteArray("\0\0\0\x14" "ftyp3gp4", 12) + QByteArray(300, 'v')));
             QTest::mouseDClick(form->PanelVideo, Qt::LeftButton);
         }},
        {"audio chosen", 0,
         [this] {
             // Here too the length keeps the zero bytes inside the header; the following 200 bytes
             // are only filler.
             modal->expectOpenFile(pick(QStringLiteral("歌.wav"), QByteArray("RIFF\0\0\0\0WAVE", 12) + QByteArray(200, 'w')));
             form->BtnAudio->click();
         }},
        {"audio chosen again", 2,
         [this] {
             // Frame 2 already has audio from a file of this name. The same name with other
             // contents makes sure that undo brings back the old bytes and not just the old
             // reference.
             modal->expectOpenFile(pick(QStringLiteral("曲子.amr"), "#!AMR\n" + QByteArray(60, 'y')));
             form->BtnAudio->click();
         }},
        {"audio cleared", 2, [this] { form->BtnAudioClear->click(); }},
        {"global properties", 0,
         [this] {
             // makeMessage() is built at a width of 240, so 300 is a real change.
             form->EWIDTH->setText(QStringLiteral("300"));
             form->btnUpdLayOut->click();
         }},
        {"element properties", 0,
         [this] {
             // Two fields are changed before one press of the button, and both have to come back
             // with a single undo.
             form->ELEFTX->setText(QStringLiteral("10"));
             form->EDURX->setText(QStringLiteral("7"));
             form->BtnUpdX->click();
         }},
        {"picture fit", 0,
         [this] {
             form->ImageE1MouseEnter(form->ImageE1);
             form->EFITX->setCurrentIndex(1);
             // Setting the index in code does not emit activated(), which Qt sends for a choice
             // made by the user, so the signal is emitted by hand.
             emit form->EFITX->activated(1);
         }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        // A message with unsaved changes makes New ask whether to save. The answer 7 lets it go on
        // without saving.
        if (!form->HasSave()) modal->expectQuestion(7);
        form->BtnNew->click();
        // The width is set to the same value in each round, so that the case that changes it
        // leaves no trace in the next one.
        form->EWIDTH->setText(QStringLiteral("240"));
        form->btnUpdLayOut->click();
        makeMessage();
        show(c.frame);
        // Puts the saved mark at the state just before the command, so the command has to clear it
        // and undo has to reach it again.
        form->Session.MarkSaved(QString());
        const Seen before = seen();
        const size_t steps = form->Session.UndoSteps();

        c.command();
        // done() checks that the queued dialogs were all used, so a command that never opened its
        // file dialog fails here.
        ASSERT_TRUE(modal->done());
        ASSERT_EQ(form->Session.UndoSteps(), steps + 1) << "one command, one step";
        EXPECT_FALSE(form->HasSave());
        show(form->Session.CurrentFrame);  // the canvas as a fresh look at the frame shows it
        const Seen after = seen();
        // Guards the rest of the round: if the command had no visible effect, the undo and redo
        // checks would pass without testing anything.
        ASSERT_FALSE(after == before) << "the command changed nothing";

        undo();
        EXPECT_EQ(seen(), before);
        EXPECT_TRUE(form->HasSave()) << "back where it was saved";
        redo();
        EXPECT_EQ(seen(), after);
        EXPECT_FALSE(form->HasSave());
        // A second undo after the redo shows that redoing a step leaves it able to be undone
        // again, with the same result.
        undo();
        EXPECT_EQ(seen(), before);
        EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'\n').toStdString();
    }
}

TEST_F(HistoryTest, OpensConversionIsOneStepOfItsOwn) {
    // A message as another program might write it: the duration is in milliseconds, one region
    // serves all three frames, and the texts are given by three kinds of elements or files.
    const QByteArray smil =
        "<smil><head><layout><root-layout width=\"176\" height=\"208\"/><region id=\"Text\" left=\"0\" "
        "top=\"0\" width=\"176\" height=\"64\"/></layout></head><body><par dur=\"2000ms\"><text "
        "src=\"hello.txt\" region=\"Text\"/></par><par dur=\"3s\"><textstream src=\"news\" "
        "region=\"Text\"/></par><par dur=\"3s\"><text src=\"page.html\" "
        "region=\"Text\"/></par></body></smil>";
    package::Writer writer;
    // The text is stored as UTF-8, while the editor keeps text in the form that
    // codepage::encodeText() gives, so the conversion has to rewrite the file.
    const QByteArray hello = QStringLiteral("你好").toUtf8();
    // A text by another element and a name without ".txt": the conversion rewrites it too.
    const QByteArray news = "\xEF\xBB\xBF" + QStringLiteral("新闻").toUtf8();
    writer.add({"hello.txt", 9}, {hello.constData(), std::size_t(hello.size())});
    // Names are passed with their length, so the number beside each literal has to be changed
    // together with it: "news" is 4, "message.smil" is 12.
    writer.add({"news", 4}, {news.constData(), std::size_t(news.size())});
    // An HTML text gets a plain-text file of its own beside it.
    writer.add({"page.html", 9}, {"<p>hi</p>", 9});
    writer.add({"message.smil", 12}, {smil.constData(), std::size_t(smil.size())});
    const QString path =
        pick(QStringLiteral("别处.tms"), QByteArray(writer.bytes().data(), qsizetype(writer.bytes().size())));

    modal->expectOpenFile(path);
    modal->expectInformation();  // converted
    form->BtnOpen->click();
    ASSERT_TRUE(modal->done());
    const Seen converted = seen();
    EXPECT_FALSE(form->HasSave()) << "the package holds the message as it was made elsewhere";
    // The package as read is the saved state and the conversion lies one step after it. That is
    // why HasSave() is false right after opening and true after one undo.
    EXPECT_EQ(form->Session.UndoSteps(), 1u);
    EXPECT_EQ(converted.files.at(QStringLiteral("hello.txt")), codepage::encodeText(QStringLiteral("你好")));
    EXPECT_EQ(converted.files.at(QStringLiteral("news")), codepage::encodeText(QStringLiteral("新闻")));

    undo();
    EXPECT_TRUE(form->HasSave());
    // Every text file as the package had it.
    EXPECT_EQ(workFile(QStringLiteral("hello.txt")), hello);
    EXPECT_EQ(workFile(QStringLiteral("news")), news);
    EXPECT_TRUE(converted.files.count(QStringLiteral("page.txt")));
    // Undo has to remove page.txt, which the conversion created, and not only put back the
    // contents of the files that were there before.
    EXPECT_FALSE(QFile::exists(workPath() + QStringLiteral("page.txt")));
    EXPECT_TRUE(form->Memo1->Text().contains(QStringLiteral("2000ms")));
    redo();
    EXPECT_EQ(seen(), converted);
}

// Typing at less than the pause apart is gathered into one step. "ab" and "c", 300 ms later, make
// the first step, "d" after more than kTypingPause the second, and "e" the third, because another
// frame was shown in between.
TEST_F(HistoryTest, TypingIsOneStepPerPauseOrFrameChange) {
    makeFrame(form->ImgText);
    makeFrame(form->ImgText);
    show(0);
    const size_t start = form->Session.UndoSteps();
    // The text is read back after each stage instead of being put together here, so the test does
    // not depend on where the cursor stands.
    const QString text0 = form->MemoE1->Text();
    QTest::keyClicks(form->MemoE1, QStringLiteral("ab"));
    now += 300;
    QTest::keyClicks(form->MemoE1, QStringLiteral("c"));
    const QString abc = form->MemoE1->Text();
    now += EditSession::kTypingPause + 1;
    QTest::keyClicks(form->MemoE1, QStringLiteral("d"));
    const QString abcd = form->MemoE1->Text();
    show(1);
    show(0);
    QTest::keyClicks(form->MemoE1, QStringLiteral("e"));  // no pause, but another frame was shown between
    EXPECT_EQ(form->Session.UndoSteps(), start + 3);

    // Compares the file as well as the editor, since an undo that only reset the shown text would
    // leave the old bytes to be saved.
    const auto file = [this] { return codepage::decodeText(workFile(QStringLiteral("id1_text.txt"))); };
    undo();
    EXPECT_EQ(form->MemoE1->Text(), abcd);
    EXPECT_EQ(file(), abcd);
    undo();
    EXPECT_EQ(form->MemoE1->Text(), abc);
    undo();
    EXPECT_EQ(form->MemoE1->Text(), text0);
    EXPECT_EQ(file(), text0);
    EXPECT_EQ(form->Session.UndoSteps(), start);
}

// A tile shows its layout's picture until a placeholder is replaced, then the frame itself; each
// command, undo and redo draws again only the tiles of the frames it changed.
TEST_F(HistoryTest, TilesShowTheirFramesAndOnlyTheChangedOnesAreDrawnAgain) {
    makeFrame(form->ImgTextImg);
    makeFrame(form->ImgImg);
    makeFrame(form->ImgText);
    const QImage textImg = form->ImgTextImg->Picture(), img = form->ImgImg->Picture(),
                 text = form->ImgText->Picture();
    // Lets the tiles catch up before reading them. The returned QImages share their data with the
    // tiles, which is what makes the cacheKey() comparison below possible.
    const auto tiles = [this] {
        settleTiles();  // tiles follow once the command has ended
        QVector<QImage> shown;
        for (QGroupBox* tile : form->FrameX)
            shown << tile->findChild<TImage*>(QString(), Qt::FindDirectChildrenOnly)->Picture();
        return shown;
    };
    // Red in the middle of a tile, where a one-picture frame shows its picture (a JPEG: near red).
    const auto red = [](const QImage& tile) {
        // One pixel in the middle is enough for a frame with a single picture. The limits leave
        // room for the small colour errors of JPEG.
        const QColor c = tile.pixelColor(tile.width() / 2, tile.height() / 2);
        return c.red() > 220 && c.green() < 40 && c.blue() < 40;
    };
    // Copies of one QImage share a key, and a newly drawn image gets another even with equal
    // pixels. So this tells whether a tile was drawn again, while == compares what it shows.
    const auto same = [](const QImage& a, const QImage& b) { return a.cacheKey() == b.cacheKey(); };
    const QVector<QImage> start = tiles();
    ASSERT_EQ(start.size(), 3);
    EXPECT_EQ(start[0], textImg);
    EXPECT_EQ(start[1], img);
    EXPECT_EQ(start[2], text);

    show(1);
    modal->expectOpenFile(pick(QStringLiteral("红.png"), Png({30, 20}, Qt::red)));
    form->ImageE1DblClick(form->ImageE1);
    const QVector<QImage> replaced = tiles();
    EXPECT_NE(replaced[1], img);
    EXPECT_TRUE(red(replaced[1]));
    EXPECT_TRUE(same(replaced[0], start[0]) && same(replaced[2], start[2])) << "unchanged frames drawn again";

    undo();
    const QVector<QImage> undone = tiles();
    // The placeholder is back, so the tile shows its layout's picture again and not a drawing of
    // the placeholder.
    EXPECT_EQ(undone[1], img);
    EXPECT_TRUE(same(undone[0], start[0]) && same(undone[2], start[2]));
    redo();
    const QVector<QImage> redone = tiles();
    EXPECT_TRUE(red(redone[1]));

    // Typed text is the frame's own too; the frames on either side keep their pictures.
    show(2);
    QTest::keyClicks(form->MemoE1, QStringLiteral("hello"));
    const QVector<QImage> typed = tiles();
    EXPECT_NE(typed[2], text);
    EXPECT_TRUE(same(typed[0], start[0]) && same(typed[1], redone[1])) << "unchanged frames drawn again";

    // Frames that move take their pictures along, and come back with them.
    show(0);
    press(form->BtnDelFrame);
    // With frame 0 gone, the red frame moves from index 1 to 0 and the typed text from 2 to 1,
    // each with its picture.
    const QVector<QImage> deleted = tiles();
    ASSERT_EQ(deleted.size(), 2);
    EXPECT_TRUE(red(deleted[0]));
    EXPECT_EQ(deleted[1], typed[2]);
    undo();
    const QVector<QImage> back = tiles();
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0], textImg);
    EXPECT_TRUE(red(back[1]));
    EXPECT_EQ(back[2], typed[2]);
    undo();  // the typing
    EXPECT_EQ(tiles()[2], text);
    undo();  // the picture
    // The edits were the picture, the typing and the deletion, so three undos in the reverse order
    // reach the tiles of the start.
    EXPECT_EQ(tiles(), start);
}

// An undo that fails halfway must not move in the history: the step stays undoable, nothing
// becomes redoable and the text is unchanged, so the person can remove the cause and try again.
TEST_F(HistoryTest, UndoThatCannotWriteAFileBackSaysSoAndKeepsTheHistory) {
    makeFrame(form->ImgTextImg);
    modal->expectOpenFile(pick(QStringLiteral("图.png"), Png({30, 20}, Qt::blue)));
    form->ImageE1DblClick(form->ImageE1);
    const QString picture = workPath() + QStringLiteral("id1_img1.jpg");
    // A folder where the picture was: no file can be written there.
    ASSERT_TRUE(QFile::remove(picture));
    // A folder of the same name blocks the file without the need for access rights, which would
    // not stop every user.
    ASSERT_TRUE(QDir().mkdir(picture));
    const size_t steps = form->Session.UndoSteps();
    const QString document = form->Memo1->Text();

    modal->expectInformation();
    undo();
    ASSERT_EQ(modal->messages().size(), 1);
    EXPECT_TRUE(modal->messages()[0].contains(QStringLiteral("id1_img1.jpg")))
        << modal->messages()[0].toStdString();
    EXPECT_EQ(form->Session.UndoSteps(), steps);
    EXPECT_TRUE(form->Session.CanUndo());
    EXPECT_FALSE(form->Session.CanRedo());
    EXPECT_EQ(form->Memo1->Text(), document);

    // Once the file can be written again, the same undo goes through.
    ASSERT_TRUE(QDir().rmdir(picture));
    // With the obstacle gone, the undo writes the file anew even though it no longer exists, with
    // the placeholder picture it held before.
    undo();
    EXPECT_EQ(form->Session.UndoSteps(), steps - 1);
    EXPECT_EQ(workFile(QStringLiteral("id1_img1.jpg")), ReadAll(QStringLiteral(":/pictures/nopic.jpg")));
}

TEST_F(HistoryTest, HistoryKeepsTheLastHundredSteps) {
    makeFrame(form->ImgText);
    makeFrame(form->ImgImg);
    // The second frame is current, so the first press, back at the end, is refused. The other
    // kHistoryLimit + 4 presses swap the two frames, and with the two steps that made them the
    // limit is exceeded.
    for (int i = 0; i < EditSession::kHistoryLimit + 5; ++i)
        press(i % 2 ? form->BtnForwardFrame : form->BtnBackFrame);
    EXPECT_EQ(form->Session.UndoSteps(), size_t(EditSession::kHistoryLimit));
    for (int i = 0; i < EditSession::kHistoryLimit; ++i) undo();
    EXPECT_FALSE(form->Session.CanUndo());
    // The saved state was the empty message, older than the oldest step kept. No number of undos
    // reaches it, so the message has to count as changed even with nothing left to undo.
    EXPECT_FALSE(form->HasSave()) << "the saved state fell out of the history";
    // The steps that made the two frames were dropped as well, so both frames remain.
    EXPECT_EQ(form->FrameX.size(), 2);
}

TEST_F(HistoryTest, KeysAndMenuReachUndoAndRedoFromTheTextEditor) {
    form->show();
    form->activateWindow();
    // Shortcuts are delivered only to an active window, so the keys must not be sent before that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    makeFrame(form->ImgText);
    // The focus is in a text editor, which has an undo of its own for these keys. The frame counts
    // show that the keys reach the form's history instead.
    form->MemoE1->setFocus();
    const struct {
        QKeySequence keys;
        int frames;
    } keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Z), 0},
                {QKeySequence(Qt::CTRL | Qt::Key_Y), 1},
                {QKeySequence(Qt::CTRL | Qt::Key_Z), 0},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), 1}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.keys.toString().toStdString());
        QWidget* focus = QApplication::focusWidget();
        // Undoing the frame can hide the editor that had the focus. The keys then go to the form,
        // so the redo is tested from there.
        QTest::keySequence(focus && focus->isVisible() ? focus : form.get(), k.keys);
        EXPECT_EQ(form->FrameX.size(), k.frames);
    }
    EXPECT_EQ(form->ActUndo->text(), QStringLiteral("撤销"));
    EXPECT_EQ(form->ActRedo->text(), QStringLiteral("重做"));
    EXPECT_TRUE(form->ActUndo->isEnabled());
    EXPECT_FALSE(form->ActRedo->isEnabled());
}

// The save question after each kind of edit, for New, Open and closing the window: asked every
// time, and Cancel keeps the message.
TEST_F(HistoryTest, EveryKindOfEditAsksBeforeNewOpenAndClose) {
    const struct {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        {"frame", [this] { press(form->BtnAppendFrame); }},
        {"typing", [this] { QTest::keyClicks(form->MemoE1, QStringLiteral("z")); }},
        {"typing not yet in its file",
         [this] {
             // A key whose release never came: the question still sees the text.
             form->MemoE1->insertPlainText(QStringLiteral("字"));
         }},
        {"picture",
         [this] {
             modal->expectOpenFile(pick(QStringLiteral("图.png"), Png({20, 20}, Qt::green)));
             form->ImageE1DblClick(form->ImageE1);
         }},
        {"audio",
         [this] {
             modal->expectOpenFile(pick(QStringLiteral("歌.wav"), QByteArray("RIFF\0\0\0\0WAVE", 12) + QByteArray(100, 'w')));
             form->BtnAudio->click();
         }},
        {"global properties",
         [this] {
             form->EHEIGHT->setText(QStringLiteral("400"));
             form->btnUpdLayOut->click();
         }},
    };
    const struct {
        const char* name;
        // Ways to lose the message. close() returns false when the window refuses, which is what
        // Cancel has to bring about.
        std::function<void()> run;
    } discards[] = {
        {"New", [this] { form->BtnNew->click(); }},
        {"Open", [this] { form->BtnOpen->click(); }},
        {"close", [this] { EXPECT_FALSE(form->close()); }},
    };
    for (const auto& e : edits) {
        for (const auto& d : discards) {
            SCOPED_TRACE(std::string(e.name) + " then " + d.name);
            if (!form->HasSave()) modal->expectQuestion(7);
            form->BtnNew->click();
            // The frame has both a text and a picture, so that each of the edits finds the editor
            // it needs.
            makeFrame(form->ImgTextImg);
            form->Session.MarkSaved(QString());
            e.edit();
            const QString document = form->Memo1->Text();
            // An edit may have opened a file dialog of its own. It is cleared away so that the
            // count below covers only what the discarding command shows.
            modal->shown.clear();
            // The answer 2 stands for Cancel here: the command has to stop. Open must not even get
            // to its file dialog, as only one dialog is allowed below.
            modal->expectQuestion(2);
            d.run();
            ASSERT_TRUE(modal->done());
            ASSERT_EQ(modal->shown.size(), 1u);
            EXPECT_EQ(modal->shown[0].text, QStringLiteral("你要保存文件吗"));
            EXPECT_EQ(form->Memo1->Text(), document);
            EXPECT_FALSE(form->FrameX.isEmpty());
            EXPECT_FALSE(form->HasSave());
        }
    }
    // With no changes, closing asks nothing.
    form->Session.MarkSaved(QString());
    // The same close() that was refused above goes through now, with no answer queued.
    EXPECT_TRUE(form->close());
}

TEST_F(HistoryTest, CtrlSSavesToTheSameFileAndTheTitleSaysWhichAndWhether) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The [*] in the title is Qt's own placeholder: it shows an asterisk while the window is
    // marked as modified, so the title text stays the same and isWindowModified() tells the state.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("彩信编辑器[*]"));
    EXPECT_FALSE(form->isWindowModified());
    // A new message's changes show before it has a name.
    makeFrame(form->ImgText);
    EXPECT_FALSE(form->HasSave());
    EXPECT_TRUE(form->isWindowModified());
    const QString path = appPath() + QStringLiteral("我的 彩信.tms");

    // Two dialogs are queued: the file name and the message after a successful first save.
    modal->expectSaveFile(path);  // the first Ctrl+S asks for a name
    modal->expectInformation();
    QTest::keySequence(form.get(), QKeySequence::Save);
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("我的 彩信.tms[*] — 彩信编辑器"));
    EXPECT_FALSE(form->isWindowModified());

    makeFrame(form->ImgImg);
    EXPECT_TRUE(form->isWindowModified());
    const size_t shown = modal->shown.size();  // no dialog, and the size in the status line
    // The name is known now, so no dialog may open; the number of dialogs is compared with the one
    // before.
    QTest::keySequence(form.get(), QKeySequence::Save);
    EXPECT_EQ(modal->shown.size(), shown);
    EXPECT_TRUE(form->LblStatus->text().startsWith(QStringLiteral("保存成功")))
        << form->LblStatus->text().toStdString();
    EXPECT_FALSE(form->isWindowModified());
    QList<QByteArray> names;
    // Read back from the package itself to show that the second save took the new frame along:
    // smil.smil first, then the files in the order of the frames.
    for (const RawEntry& e : EntriesOf(ReadAll(path))) names << e.first;
    EXPECT_EQ(names, (QList<QByteArray>{"smil.smil", "id1_text.txt", "id2_img1.jpg"}));

    // The button and Ctrl+Shift+S ask for a name every time.
    modal->expectSaveFile(std::nullopt);
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ASSERT_TRUE(modal->done());
    modal->expectSaveFile(std::nullopt);
    form->BtnSave->click();
    ASSERT_TRUE(modal->done());

    // New forgets the package: Ctrl+S asks again.
    form->BtnNew->click();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("彩信编辑器[*]"));
    EXPECT_FALSE(form->isWindowModified());
    makeFrame(form->ImgText);
    modal->expectSaveFile(std::nullopt);
    QTest::keySequence(form.get(), QKeySequence::Save);
    ASSERT_TRUE(modal->done());
}

// Showing a preview must leave the changes marked as unsaved; otherwise New or closing would drop
// them without a question.
TEST_F(HistoryTest, PreviewIsNoSave) {
    makeFrame(form->ImgText);
    form->BtnView->click();
    EXPECT_FALSE(form->HasSave());
}

TEST_F(HistoryTest, WorkLeftByAKilledEditorIsOfferedAtTheNextStart) {
    makeFrame(form->ImgTextImg);
    makeFrame(form->ImgText);
    QTest::keyClicks(form->MemoE1, QStringLiteral("unsaved"));
    const QString typed = form->MemoE1->Text();
    const QString document = form->Memo1->Text();
    // The process ends without closing its window.
    form.reset();
    ASSERT_TRUE(QFileInfo::exists(EditSession::MarkerPath(workPath())));

    // The answer 6 accepts the recovery.
    modal->expectQuestion(6);
    StartEditor();
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(modal->shown.back().text, QStringLiteral("上次编辑的彩信没有保存, 是否恢复?"));
    EXPECT_EQ(form->FrameX.size(), 2);
    EXPECT_EQ(form->Session.CurrentFrame, 0);
    // Recovered work has not been saved to a package, so it counts as changed and will be asked
    // about again.
    EXPECT_FALSE(form->HasSave());
    EXPECT_EQ(form->Memo1->Text(), document);
    show(1);
    EXPECT_EQ(form->MemoE1->Text(), typed);

    // Refused, the next start is a fresh message and offers nothing again.
    form.reset();
    // The answer 7 declines. The start after it has no answer queued, which shows that declining
    // also removed the offer.
    modal->expectQuestion(7);
    StartEditor();
    EXPECT_TRUE(form->FrameX.isEmpty());
    EXPECT_TRUE(form->HasSave());
    form.reset();
    StartEditor();  // no question expected
    EXPECT_TRUE(modal->done());
}

TEST_F(HistoryTest, FrameCommandsKeepTheTextOfAMessageOfAnyShapeOnDisk) {
    // Frame commands change only the frames and regions in the text; whatever surrounds the layout
    // and the body must stay byte for byte, on disk after every step and after undo and redo.
    const char* const documents[] = {
        // A declaration, a comment and CR LF around the root, a Chinese element before the layout,
        // whitespace and a comment between the frames.
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<!-- 手写的 -->\r\n<smil>\r\n<head>\r\n"
        "<meta name=\"作者\" content=\"张三\"/>\r\n"
        "<layout>\r\n<root-layout width=\"240\" height=\"320\"/>\r\n"
        "<region id=\"id1_text\" left=\"0%\" top=\"0%\" width=\"100%\" height=\"100%\"/>\r\n</layout>\r\n"
        "</head>\r\n<body>\r\n<par dur=\"5s\"><text region=\"id1_text\" src=\"id1_text.txt\"/></par>\r\n"
        "<!-- 第一帧 -->\r\n</body>\r\n</smil>\r\n",
        // Nothing between the elements.
        "<smil><head><layout><root-layout width=\"240\" height=\"320\"/><region id=\"id1_text\" left=\"0%\" "
        "top=\"0%\" width=\"100%\" height=\"100%\"/></layout></head><body><par dur=\"5s\"><text "
        "region=\"id1_text\" src=\"id1_text.txt\"/></par></body></smil>",
        // The body before the head.
        "<smil><body><par dur=\"5s\"><text region=\"id1_text\" src=\"id1_text.txt\"/></par></body><head>"
        "<layout><root-layout width=\"240\" height=\"320\"/><region id=\"id1_text\" left=\"0%\" top=\"0%\" "
        "width=\"100%\" height=\"100%\"/></layout></head></smil>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        // The editor of the round before is marked as saved and destroyed first, so the working
        // folder can be filled by hand without it interfering.
        form->Session.MarkSaved(QString());
        form.reset();
        putWorkFile(QStringLiteral("smil.smil"), codepage::toAnsi(QString::fromUtf8(document)));
        putWorkFile(QStringLiteral("id1_text.txt"), codepage::encodeText(QStringLiteral("一")));
        // An empty marker makes the next start treat the files as work left behind. Recovery is
        // thus the way to load a document of any shape without the conversion that opening a
        // package may do.
        WriteFile(EditSession::MarkerPath(workPath()), QByteArray());
        modal->expectQuestion(6);
        StartEditor();
        ASSERT_TRUE(modal->done());
        ASSERT_EQ(form->FrameX.size(), 1);
        const QString start = form->Memo1->Text();
        ASSERT_EQ(codepage::toAnsi(start), workFile(QStringLiteral("smil.smil")));
        // Memo1 and the file have to match the whole document written out anew. A command that
        // patches only part of the text and gets a place wrong is found at once.
        const auto expectOnDisk = [&](const char* after) {
            const QString text = SerializeDocument(form->xdoc);
            EXPECT_EQ(form->Memo1->Text(), text) << after;
            EXPECT_EQ(workFile(QStringLiteral("smil.smil")), codepage::toAnsi(text)) << after;
        };
        // The steps lead from one frame to two, three, three again after the move, and two after
        // the deletion. That makes four steps, the number of undos and redos below.
        press(form->BtnAppendFrame);
        expectOnDisk("append");
        show(1);
        press(form->BtnInsertFrame);
        expectOnDisk("insert");
        show(2);
        press(form->BtnForwardFrame);
        expectOnDisk("move");
        show(1);
        press(form->BtnDelFrame);
        expectOnDisk("delete in the middle");
        ASSERT_EQ(form->FrameX.size(), 2);
        const QString end = form->Memo1->Text();
        for (int i = 0; i < 4; ++i) {
            undo();
            expectOnDisk("undo");
        }
        // After four undos, the text with its comments, line ends and declaration must be the same
        // as the one loaded.
        EXPECT_EQ(form->Memo1->Text(), start);
        for (int i = 0; i < 4; ++i) {
            redo();
            expectOnDisk("redo");
        }
        EXPECT_EQ(form->Memo1->Text(), end);
        // Once more after the reloads of undo and redo.
        press(form->BtnAppendFrame);
        expectOnDisk("append after redo");
        EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'\n').toStdString();
    }
}

TEST_F(HistoryTest, EditorProcessKilledWithUnsavedWorkHasItOfferedBack) {
    // This editor lets the folder go, so that the other process takes it.
    form->Session.MarkSaved(QString());
    form.reset();
    QProcess editor;
    editor.start(QStringLiteral(EDIT_THEN_WAIT), {appPath()});
    ASSERT_TRUE(editor.waitForReadyRead(60000)) << editor.readAllStandardError().constData();
    // The other process writes this line when its edits are done. Killing it earlier would leave
    // less work to recover than the checks expect.
    ASSERT_EQ(editor.readLine().trimmed(), "ready");
    editor.kill();  // SIGKILL: no window closes, nothing is asked
    // The process has to be gone before a new editor starts on the same folder.
    ASSERT_TRUE(editor.waitForFinished(30000));

    modal->expectQuestion(6);
    StartEditor();
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(modal->shown.back().text, QStringLiteral("上次编辑的彩信没有保存, 是否恢复?"));
    EXPECT_EQ(form->FrameX.size(), 2);
    EXPECT_EQ(form->Session.CurrentFrame, 0);
    EXPECT_FALSE(form->HasSave());
    show(1);
    // Text typed in the other process has to be in its file already at the time of the kill, for
    // nothing is written afterwards.
    EXPECT_TRUE(form->MemoE1->Text().startsWith(QStringLiteral("killed ")))
        << form->MemoE1->Text().toStdString();
}

// The marker exists exactly as long as there are unsaved changes: the edit creates it, undoing
// back to the saved state removes it, redo brings it back and saving removes it again.
TEST_F(HistoryTest, SavedOrUndoneWorkLeavesNothingToRecover) {
    makeFrame(form->ImgText);
    EXPECT_TRUE(QFileInfo::exists(EditSession::MarkerPath(workPath())));
    undo();
    EXPECT_FALSE(QFileInfo::exists(EditSession::MarkerPath(workPath())));
    redo();
    modal->expectSaveFile(appPath() + QStringLiteral("a.tms"));
    modal->expectInformation();
    form->BtnSave->click();
    EXPECT_FALSE(QFileInfo::exists(EditSession::MarkerPath(workPath())));
    form.reset();
    StartEditor();  // no question
    EXPECT_TRUE(modal->done());
}

TEST_F(HistoryTest, DamagedWorkingFolderRecoversWhatItCanAndNamesTheRest) {
    makeFrame(form->ImgTextImg);
    makeFrame(form->ImgText);
    form.reset();
    // The document still names this file, so its frame can be recovered only in part.
    ASSERT_TRUE(QFile::remove(workPath() + QStringLiteral("id2_text.txt")));

    modal->expectQuestion(6);
    modal->expectInformation();
    StartEditor();
    ASSERT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().last().contains(QStringLiteral("id2_text.txt")))
        << modal->messages().last().toStdString();
    // The damaged frame is kept in the strip instead of being dropped, so the frames still match
    // the document.
    EXPECT_EQ(form->FrameX.size(), 2);
    EXPECT_TRUE(form->PanelImgE1->isVisibleTo(form.get())) << "frame 0 has all it needs";

    // A document that cannot be read at all: said so, and the editor starts fresh.
    form.reset();
    putWorkFile(QStringLiteral("smil.smil"), "<smil><body>");
    // The recovered work was never saved, so its marker is still there and the question comes
    // again.
    modal->expectQuestion(6);
    modal->expectInformation();
    StartEditor();
    EXPECT_TRUE(modal->messages().last().contains(QStringLiteral("smil.smil")))
        << modal->messages().last().toStdString();
    EXPECT_TRUE(form->FrameX.isEmpty());
}

TEST_F(HistoryTest, RecentPackagesAndDialogFoldersAreRemembered) {
    const QString folderA = appPath() + QStringLiteral("甲/"), folderB = appPath() + QStringLiteral("乙/");
    QDir().mkpath(folderA);
    QDir().mkpath(folderB);
    makeFrame(form->ImgTextImg);
    // Saves two packages more than the list holds, numbered from 0, so that the names 0 and 1 have
    // to fall out at the old end.
    for (int i = 0; i < Preferences::kRecentFiles + 2; ++i) {
        modal->expectSaveFile(folderA + QStringLiteral("%1.tms").arg(i));
        modal->expectInformation();
        form->BtnSave->click();
        // The first dialog has no folder to start from; each later one starts in the folder used
        // last, given without the final slash.
        EXPECT_EQ(modal->lastFolder, i == 0 ? QString() : folderA.chopped(1));
    }
    QStringList expected;
    // Newest first: the list runs from kRecentFiles + 1 down to 2, which is exactly kRecentFiles
    // names.
    for (int i = Preferences::kRecentFiles + 1; i >= 2; --i)
        expected << folderA + QStringLiteral("%1.tms").arg(i);
    EXPECT_EQ(form->Prefs.RecentFiles(), expected);

    // A picture dialog has a folder of its own.
    modal->expectOpenFile(folderB + QStringLiteral("p.png"));
    WriteFile(folderB + QStringLiteral("p.png"), Png({10, 10}, Qt::red));
    form->ImageE1DblClick(form->ImageE1);
    // The packages were just saved in folderA, but the picture dialog still has no folder: the two
    // kinds are remembered separately.
    EXPECT_EQ(modal->lastFolder, QString());
    modal->expectOpenFile(std::nullopt);
    form->ImageE1DblClick(form->ImageE1);
    EXPECT_EQ(modal->lastFolder, folderB.chopped(1));

    // Another run of the editor remembers both, and a recent package opens from the list.
    StartEditor();
    EXPECT_EQ(form->Prefs.RecentFiles(), expected);
    // The list starts at kRecentFiles + 1, so entry 3 is number kRecentFiles - 2, the 8.tms
    // expected below.
    form->OpenRecent(expected[3]);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("8.tms[*] — 彩信编辑器"));
    // Opening moves the package to the front of the list.
    EXPECT_EQ(form->Prefs.RecentFiles().first(), expected[3]);
    modal->expectOpenFile(std::nullopt);
    form->BtnOpen->click();
    // The dialog for opening a package starts in the folder of the packages, not in folderB where
    // the last picture was picked.
    EXPECT_EQ(modal->lastFolder, folderA.chopped(1));
}

}  // namespace
