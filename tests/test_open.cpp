// Open: a saved message comes back with a tile per frame, from the button, the command line, the
// keyboard and a drop; messages made by other programs are converted once into the editor's form.

#include "common/codepage/codepage.h"
#include "common/package/package_format.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/conversion.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/package_entries.h"
#include "tests/support/received_fixture.h"
#include "tests/support/test_files.h"

#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <map>

namespace {

QByteArray Jpeg(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A package of these entries, in order, as the format library lays them out.
QByteArray Package(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    package::Writer writer;
    for (const auto& [name, content] : entries)
        writer.add({name.constData(), std::size_t(name.size())},
                   {content.constData(), std::size_t(content.size())});
    return QByteArray(writer.bytes().data(), qsizetype(writer.bytes().size()));
}

TImage* tilePicture(QGroupBox* tile) {
    return tile->findChild<TImage*>(QString(), Qt::FindDirectChildrenOnly);
}

class OpenMessageTest : public FrameTest {
protected:
    QString outPath(const QString& name) {
        QDir().mkpath(appPath() + QStringLiteral("我的 彩信"));
        return appPath() + QStringLiteral("我的 彩信/") + name;
    }
    // Open through its button, the dialog answered with `path`; `boxes` information boxes expected.
    void open(const QString& path, int boxes = 0) {
        modal->expectOpenFile(path);
        for (int i = 0; i < boxes; ++i) modal->expectInformation();
        form->BtnOpen->click();
    }
    // Save through its button, answered with `path`; the size report is the one box, after the
    // question a message with `errors` gets (answered Yes).
    void save(const QString& path, bool errors = false) {
        modal->expectSaveFile(path);
        if (errors) modal->expectQuestion(6);
        modal->expectInformation();
        form->BtnSave->click();
    }
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> out;
        for (const QString& name : workFiles()) out[name] = workFile(name);
        return out;
    }
    // The editors the canvas shows for the current frame, by panel name.
    QStringList shownEditors() const {
        QStringList shown;
        for (const ElementEditor& e : form->Editors())
            if (e.panel->isVisibleTo(form.get())) shown << e.panel->objectName();
        shown.sort();
        return shown;
    }
    QStringList durations() const {
        QStringList out;
        for (const pugi::xpath_node& par : SelectFrames(form->xdoc)) out << GetAttrText(par.node(), "dur");
        return out;
    }
    // Tiles in step with the frames: tags and captions.
    void expectTiles(int count) {
        settleTiles();
        ASSERT_EQ(form->FrameX.size(), count);
        ASSERT_EQ(SelectFrames(form->xdoc).size(), size_t(count));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(Tag(form->FrameX[i]), i);
            EXPECT_EQ(form->FrameX[i]->title(), QStringLiteral("第[%1]帧").arg(i));
        }
    }
    // The first tile current after Open.
    void expectOpened(int frames) {
        expectTiles(frames);
        EXPECT_EQ(form->CurrentTile(), frames ? form->FrameX[0] : nullptr);
    }
    // Drags `path` onto the window and drops it there; false when the window refuses the drag.
    bool drop(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &dropped);
        QCoreApplication::processEvents();
        return true;
    }
};

// Six frames of several layouts, the first deleted, so that the frames are numbered 2 to 6; a text
// changed, a picture replaced, an audio clip added.
class SavedMessageTest : public OpenMessageTest {
protected:
    void SetUp() override {
        OpenMessageTest::SetUp();
        for (TImage* image :
             {form->ImgImg, form->ImgText, form->ImgTextImg, form->ImgTMT, form->ImgImgImg, form->ImgTonM})
            makeFrame(image);
        form->GroupXClick(form->FrameX[0]);
        press(form->BtnDelFrame);
        form->GroupXClick(form->FrameX[0]);
        form->MemoE1->SetText(QStringLiteral("新的文字\n第二行"));
        form->BtnE12->click();
        putWorkFile(QStringLiteral("id5_img2.jpg"), picture);
        form->GroupXClick(form->FrameX[1]);
        const QString song = appPath() + QStringLiteral("歌 曲.amr");
        WriteFile(song, "#!AMR\n" + QByteArray(300, '\x3C'));
        modal->expectOpenFile(song);
        form->BtnAudio->click();
        first = outPath(QStringLiteral("五帧.tms"));
        save(first);
        ASSERT_TRUE(form->HasSave()) << modal->messages().join(u'\n').toStdString();
        modal->shown.clear();
        form->BtnNew->click();
    }

    const QByteArray picture = Jpeg({50, 40}, Qt::darkGreen);
    QString first;
    // The palette picture each frame was made from, in frame order.
    QList<TImage*> layouts() const {
        return {form->ImgText, form->ImgTextImg, form->ImgTMT, form->ImgImgImg, form->ImgTonM};
    }
};

TEST_F(SavedMessageTest, OpensWithATilePerFrameShowingItsLayout) {
    ASSERT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")});
    open(first);
    EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'\n').toStdString();
    expectTiles(5);
    // A frame still holding what its layout started it with shows that layout; frame 0, whose text
    // was typed, and frame 3, whose lower picture was replaced, are drawn as they are.
    for (int i : {1, 2, 4}) EXPECT_EQ(tilePicture(form->FrameX[i])->Picture(), layouts()[i]->Picture()) << i;
    for (int i : {0, 3}) EXPECT_NE(tilePicture(form->FrameX[i])->Picture(), layouts()[i]->Picture()) << i;
    const QImage replaced = tilePicture(form->FrameX[3])->Picture();
    bool darkGreen = false;
    for (int y = 0; y < replaced.height() && !darkGreen; ++y)
        for (int x = 0; x < replaced.width() && !darkGreen; ++x) {
            const QColor c = replaced.pixelColor(x, y);
            darkGreen = c.green() > 90 && c.green() < 160 && c.red() < 40 && c.blue() < 40;
        }
    EXPECT_TRUE(darkGreen) << "frame 3's tile does not show its new picture";
    EXPECT_TRUE(form->HasSave());
    EXPECT_TRUE(form->PanelX->isEnabled());

    // Every frame shows its own items.
    const struct {
        QStringList editors;
        QString text;  // text editor 1
    } frames[] = {
        {{"PanelE1"}, "新的文字\n第二行"},
        {{"PanelE1", "PanelImgE1"}, "替换此处内容"},
        {{"PanelE1", "PanelE2", "PanelImgE1"}, "替换此处内容"},
        {{"PanelImgE1", "PanelImgE2"}, ""},
        {{"PanelE1", "PanelImgE1"}, "替换此处内容"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        form->GroupXClick(form->FrameX[i]);
        EXPECT_EQ(shownEditors(), frames[i].editors);
        if (!frames[i].text.isEmpty()) {
            EXPECT_EQ(form->MemoE1->Text(), frames[i].text);
        }
    }
    const QImage shown = form->ImageE2->Picture();
    const QColor centre = shown.pixelColor(shown.rect().center());
    EXPECT_LT(std::abs(centre.green() - 128) + centre.red() + centre.blue(), 24)
        << centre.name().toStdString();
    form->GroupXClick(form->FrameX[1]);
    EXPECT_TRUE(
        media->calls.contains(QStringLiteral("open ") + workPath() + QStringLiteral("id3_text_audio.amr")));
}

TEST_F(SavedMessageTest, SavedAgainGivesTheSameEntries) {
    open(first);
    const QString second = outPath(QStringLiteral("again.tms"));
    save(second);
    EXPECT_EQ(EntriesOf(ReadAll(second)), EntriesOf(ReadAll(first)));
}

TEST_F(SavedMessageTest, FrameMadeAfterOpenChangesNoFileOfTheOpenedFrames) {
    open(first);
    const std::map<QString, QByteArray> before = snapshot();
    for (int i : {4, 0}) {
        form->GroupXClick(form->FrameX[i]);
        press(form->BtnAppendFrame);
        press(form->BtnInsertFrame);
    }
    for (const auto& [name, bytes] : before)
        if (name != QStringLiteral("smil.smil")) {
            EXPECT_EQ(workFile(name), bytes) << name.toStdString();
        }
    QStringList regions;
    for (const pugi::xpath_node& r : form->xdoc.select_nodes("//head/layout/region"))
        regions << GetAttrText(r.node(), "id");
    EXPECT_EQ(regions.removeDuplicates(), 0) << regions.join(u' ').toStdString();
    expectTiles(9);
}

TEST_F(SavedMessageTest, OpenedMessageKeepsItsOwnGlobalProperties) {
    // Fields changed since the save do not reach the opened message; they show its values.
    form->EWIDTH->setText(QStringLiteral("300"));
    form->ECOLOR->SetColor(0x00112233);
    open(first);
    EXPECT_EQ(form->EWIDTH->text(), QStringLiteral("240"));
    EXPECT_EQ(form->ECOLOR->Color(), qint32(0x00FFFFFF));
    EXPECT_EQ(form->TW, 240);
    const QString root = NodeMarkup(SelectNode(form->xdoc.document_element(), "//root-layout"));
    EXPECT_TRUE(root.contains(QStringLiteral("width=\"240\""))) << root.toStdString();
    EXPECT_TRUE(root.contains(QStringLiteral("background-color=\"#FFFFFF\""))) << root.toStdString();
}

// The command line: a package named at start opens after New; one that cannot be opened whole
// leaves the empty message, as a plain start has it.
TEST_F(SavedMessageTest, PackageGivenAtStartOpens) {
    const QString emptyMessage = form->Memo1->Text();
    StartEditorWith({first});
    QCoreApplication::processEvents();
    EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'\n').toStdString();
    expectOpened(5);
    EXPECT_TRUE(form->HasSave());

    const QString garbage = outPath(QStringLiteral("坏的.tms"));
    WriteFile(garbage, "smil.smil");
    const struct {
        QString path;
        QString message;
    } bad[] = {{outPath(QStringLiteral("没有.tms")), QStringLiteral("文件不存在")},
               {garbage, QStringLiteral("Tms")}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.path.toStdString());
        modal->shown.clear();
        modal->expectInformation();
        StartEditorWith({c.path});
        QCoreApplication::processEvents();
        ASSERT_EQ(modal->messages().size(), 1);
        EXPECT_TRUE(modal->messages()[0].contains(c.message)) << modal->messages()[0].toStdString();
        expectOpened(0);
        EXPECT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")});
        EXPECT_EQ(form->Memo1->Text(), emptyMessage);
        EXPECT_TRUE(form->HasSave());
    }
}

TEST_F(SavedMessageTest, DroppedPackageOpensAfterTheSaveQuestion) {
    const QString other = outPath(QStringLiteral("note.txt"));
    WriteFile(other, "x");
    EXPECT_FALSE(drop(other));

    makeFrame(form->ImgImg);
    modal->expectQuestion(2);  // Cancel: nothing changes
    ASSERT_TRUE(drop(first));
    expectTiles(1);
    modal->expectQuestion(7);  // No: the dropped message replaces it
    ASSERT_TRUE(drop(first));
    expectOpened(5);
    EXPECT_EQ(Global().TmsFileName, first);
}

// A received message, from the command line, Open's dialog or a drop, opens as a new message made
// from it: its frames, picture and texts in the editor's form, changed and without a package, so
// that Save asks for a name and the received file stays as it came.
TEST_F(OpenMessageTest, ReceivedMessagesOpenAsNewConvertedMessages) {
    enum How { CommandLine, Dialog, Drop };
    const struct {
        const char* name;
        QByteArray bytes;
        How how;
    } cases[] = {{"received.mms", received::Pdu(), CommandLine},
                 {"收到 的.eml", received::Eml(), Dialog},
                 {"received.mms", received::Pdu(), Drop},
                 {"pdu without extension", received::Pdu(), Drop},
                 {"mbox.eml", "From sender@example.com Mon Jan  4 10:00:00 2027\r\n" + received::Eml(), Drop},
                 {"relayed.eml",
                  QByteArray("Received: from relay.example.net by mx.example.com; 4 Jan 2027\r\n").repeated(1200) +
                      received::Eml(),
                  Dialog}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " by " + std::to_string(c.how));
        const QString path = outPath(QString::fromUtf8(c.name));
        WriteFile(path, c.bytes);
        modal->shown.clear();
        if (c.how == CommandLine) {
            modal->expectInformation();  // what the conversion rewrote
            StartEditorWith({path});
            QCoreApplication::processEvents();
        } else if (c.how == Dialog) {
            open(path, 1);
            EXPECT_EQ(modal->shown[0].text, QStringLiteral("彩信 (*.tms *.mms *.eml)|*.tms;*.mms;*.eml"));
        } else {
            modal->expectInformation();
            ASSERT_TRUE(drop(path));
        }
        ASSERT_TRUE(modal->done());
        EXPECT_TRUE(modal->messages().last().contains(QStringLiteral("已转换为编辑器的格式")))
            << modal->messages().join(u'\n').toStdString();
        expectOpened(2);
        const struct {
            QStringList editors;
            QString text;
        } frames[] = {{{"PanelE1", "PanelImgE1"}, received::kFirstText},
                      {{"PanelE1"}, received::kSecondText}};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            form->GroupXClick(form->FrameX[i]);
            EXPECT_EQ(shownEditors(), frames[i].editors);
            EXPECT_EQ(form->MemoE1->Text(), frames[i].text);
        }
        EXPECT_TRUE(form->Session.Modified());
        EXPECT_FALSE(form->HasSave());
        EXPECT_TRUE(form->Session.PackagePath.isEmpty());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("彩信编辑器[*]"));
        EXPECT_TRUE(form->isWindowModified());

        // Ctrl+S asks for a package name; the received file is not written.
        const QString saved = outPath(QStringLiteral("转存.tms"));
        modal->expectSaveFile(saved);
        modal->expectInformation();
        form->SaveToSameFile();
        EXPECT_TRUE(modal->done());
        EXPECT_EQ(ReadAll(path), c.bytes);
        EXPECT_TRUE(form->HasSave());
        EXPECT_EQ(form->Session.PackagePath, saved);
        EXPECT_EQ(EntriesOf(ReadAll(saved)).size(), 4u);

        // Nor when it is chosen as the package to save to.
        modal->expectSaveFile(path);
        modal->expectInformation();
        form->BtnSave->click();
        EXPECT_TRUE(modal->messages().last().contains(path)) << modal->messages().last().toStdString();
        EXPECT_EQ(ReadAll(path), c.bytes);
        EXPECT_EQ(form->Session.PackagePath, saved);
    }
}

// A received message cut short is said, naming the file and where it breaks: at start the editor
// keeps its empty message, and Open keeps the message it had.
TEST_F(OpenMessageTest, TruncatedReceivedMessageIsSaidAndLosesNothing) {
    const QString cut = outPath(QStringLiteral("cut.mms"));
    WriteFile(cut, received::TruncatedPdu());
    const auto expectSaid = [&] {
        ASSERT_EQ(modal->messages().size(), 1);
        const QString said = modal->messages()[0];
        EXPECT_TRUE(said.contains(cut + QStringLiteral(": at byte "))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("part 2"))) << said.toStdString();
    };
    const QString emptyMessage = form->Memo1->Text();
    modal->expectInformation();
    StartEditorWith({cut});
    QCoreApplication::processEvents();
    expectSaid();
    expectOpened(0);
    EXPECT_EQ(form->Memo1->Text(), emptyMessage);
    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")});

    makeFrame(form->ImgTextImg);
    makeFrame(form->ImgImg);
    const std::map<QString, QByteArray> before = snapshot();
    const QString document = form->Memo1->Text();
    modal->shown.clear();
    modal->expectQuestion(7);  // the changes may go: the message is still not replaced
    modal->expectOpenFile(cut);
    modal->expectInformation();
    form->BtnOpen->click();
    ASSERT_TRUE(modal->done());
    expectSaid();
    expectTiles(2);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(form->Memo1->Text(), document);
}

QByteArray Picture(const char* format, QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Messages as other programs make them, packed with their media, opened, edited nowhere, saved and
// opened again.
TEST_F(OpenMessageTest, MessagesMadeElsewhereOpenConvertedAndStaySo) {
    const QString hello = QStringLiteral("你好,世界");
    const QString news = QStringLiteral("今日新闻: 天气晴");
    const struct {
        const char* name;
        QByteArray document;
        std::vector<std::pair<QByteArray, QByteArray>> media;
        QStringList durations;
        QStringList texts;     // text editor 1 of each frame; empty: no text
        QList<bool> pictures;  // each frame shows a picture in picture editor 1
        QStringList layouts;   // the layout each frame took; its tile draws the frame, not that palette
                               // picture, as no frame holds a placeholder; empty: none, the picture
                               // below fills the lower half
        bool errors = false;   // a file no phone takes: the save asks whether to go on
    } cases[] = {
        {"phone",
         "<smil><head><layout><root-layout width=\"176\" height=\"208\"/><region id=\"Image\" left=\"0\" "
         "top=\"0\" width=\"176\" height=\"144\" fit=\"meet\"/><region id=\"Text\" left=\"0\" top=\"144\" "
         "width=\"176\" height=\"64\"/></layout></head><body><par dur=\"2000ms\"><img src=\"photo.jpg\" "
         "region=\"Image\"/><text src=\"hello.txt\" region=\"Text\"/><audio src=\"tune.amr\"/></par><par "
         "dur=\"4500ms\"><text src=\"news.txt\" region=\"Text\"/></par></body></smil>",
         {{"photo.jpg", Jpeg({320, 240}, Qt::blue)},
          {"hello.txt", hello.toUtf8()},
          {"tune.amr", "#!AMR\n" + QByteArray(64, 'a')},
          {"news.txt", news.toUtf8()}},
         // Durations the phone wrote stay as written: every program reads them alike.
         {"2000ms", "4500ms"},
         {hello, news},
         {true, false},
         {"ImgImgtext", "ImgText"}},
        {"gateway",
         "<?xml version=\"1.0\"?>\n<smil>\n <head>\n  <layout>\n   <root-layout width=\"100%\" "
         "height=\"100%\" "
         "background-color=\"#336699\"/>\n   <region id=\"Pic\" height=\"60%\"/>\n   <region id=\"Txt\" "
         "top=\"60%\" height=\"40%\" background-color=\"#FFFF00\"/>\n  </layout>\n </head>\n <body>\n  "
         "<par>\n"
         "   <img src=\"logo.png\" region=\"Pic\" dur=\"3s\"/>\n   <text src=\"news.txt\" region=\"Txt\" "
         "dur=\"1200ms\"/>\n  </par>\n </body>\n</smil>\n",
         {{"logo.png", Picture("PNG", {64, 64}, QColor(255, 0, 0, 128))}, {"news.txt", news.toUtf8()}},
         {"3s"},
         {news},
         {true},
         {"ImgImgtext"}},
        {"media straight in the body",
         "<smil><body><img src=\"a.bmp\"/><text src=\"gbk.txt\"/></body></smil>",
         {{"a.bmp", Picture("BMP", {20, 10}, Qt::green)}, {"gbk.txt", codepage::toAnsi(hello)}},
         {"5s"},
         {hello},
         {true},
         {"ImgImgtext"},
         true},
        {"a video above a picture, which no layout has",
         "<smil><head><layout><region id=\"V\" height=\"50%\"/><region id=\"P\" top=\"50%\" height=\"50%\" "
         "fit=\"fill\"/></layout></head><body><par dur=\"3s\"><video src=\"v.3gp\" region=\"V\"/><img "
         "src=\"p.jpg\" region=\"P\"/></par></body></smil>",
         {{"v.3gp", QByteArray("\0\0\0\x14" "ftyp3gp4", 12) + QByteArray(100, 'v')},
          {"p.jpg", Jpeg({40, 30}, Qt::blue)}},
         {"3s"},
         {QString()},
         {true},
         {QString()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<QByteArray, QByteArray>> entries = c.media;
        entries.emplace_back("message.smil", c.document);
        const QString path = outPath(QStringLiteral("%1.tms").arg(QLatin1String(c.name)));
        WriteFile(path, Package(entries));
        modal->shown.clear();
        open(path, 1);
        ASSERT_EQ(modal->messages().size(), 1) << modal->messages().join(u'|').toStdString();
        EXPECT_TRUE(modal->messages()[0].startsWith(QStringLiteral("这个彩信由其他程序制作")))
            << modal->messages()[0].toStdString();
        expectOpened(c.durations.size());
        EXPECT_EQ(durations(), c.durations);
        for (int i = 0; i < c.layouts.size(); ++i) {
            const QImage tile = tilePicture(form->FrameX[i])->Picture();
            if (!c.layouts[i].isEmpty()) {
                EXPECT_NE(tile, form->findChild<TImage*>(c.layouts[i])->Picture()) << i;
                continue;
            }
            // The frame as drawn: the picture fills the lower half.
            const QColor lower = tile.pixelColor(tile.width() / 2, tile.height() * 3 / 4);
            EXPECT_GT(lower.blue(), 200) << lower.name().toStdString();
            EXPECT_LT(lower.red() + lower.green(), 60) << lower.name().toStdString();
        }
        for (int i = 0; i < c.texts.size(); ++i) {
            SCOPED_TRACE(i);
            form->GroupXClick(form->FrameX[i]);
            EXPECT_EQ(form->PanelE1->isVisibleTo(form.get()), !c.texts[i].isEmpty());
            if (!c.texts[i].isEmpty()) {
                EXPECT_EQ(form->MemoE1->Text(), c.texts[i]);
            }
            EXPECT_EQ(form->PanelImgE1->isVisibleTo(form.get()), c.pictures[i]);
            if (c.pictures[i]) {
                EXPECT_FALSE(form->ImageE1->Picture().isNull());
            }
        }
        ASSERT_EQ(modal->messages().size(), 1) << modal->messages().join(u'\n').toStdString();

        const QString opened = form->Memo1->Text();
        const QString again = outPath(QStringLiteral("again.tms"));
        save(again, c.errors);
        form->BtnNew->click();
        modal->shown.clear();
        open(again);
        EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'\n').toStdString();
        EXPECT_EQ(form->Memo1->Text(), opened);
        expectOpened(c.durations.size());
        form->BtnNew->click();
    }
}

// A package of a text and a picture with no document, as phones send them and `tmstool pack`
// makes them: the presentation made of them becomes the editor's document, typed into, saved and
// opened again with the picture as it came.
TEST_F(OpenMessageTest, MessageWithoutDocumentOpensEditsAndSaves) {
    const QString media = outPath(QStringLiteral("素材"));
    QDir().mkpath(media);
    const QByteArray photo = Jpeg({64, 48}, Qt::red);
    WriteFile(media + QStringLiteral("/note.txt"), QStringLiteral("原来的字").toUtf8());
    WriteFile(media + QStringLiteral("/photo.jpg"), photo);
    const QString path = outPath(QStringLiteral("无文档.tms"));
    QProcess tool;
    tool.start(QStringLiteral(TMSTOOL), {QStringLiteral("pack"), path, media + QStringLiteral("/note.txt"),
                                         media + QStringLiteral("/photo.jpg")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    modal->shown.clear();
    open(path);
    ASSERT_TRUE(modal->done());
    expectOpened(1);
    EXPECT_EQ(ReadAll(workPath() + QStringLiteral("smil.smil")), codepage::toAnsi(form->Memo1->Text()));
    EXPECT_EQ(shownEditors(), QStringList({QStringLiteral("PanelE1"), QStringLiteral("PanelImgE1")}));
    EXPECT_EQ(form->MemoE1->Text(), QStringLiteral("原来的字"));
    form->MemoE1->SetText(QStringLiteral("新写的字"));
    form->MemoE1KeyUp();

    const QString saved = outPath(QStringLiteral("存好.tms"));
    modal->shown.clear();
    save(saved);
    ASSERT_TRUE(modal->done());
    ASSERT_TRUE(modal->messages().last().startsWith(QStringLiteral("保存成功")))
        << modal->messages().join(u'\n').toStdString();
    form->BtnNew->click();
    modal->shown.clear();
    open(saved);
    EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'\n').toStdString();
    expectOpened(1);
    EXPECT_EQ(form->MemoE1->Text(), QStringLiteral("新写的字"));
    EXPECT_EQ(workFile(Hint(form->ImageE1)), photo);
}

// A message sized in pixels with a unit keeps its size: the fields, the canvas and the document
// say 320 × 480, and the caption at its foot lies inside it.
TEST_F(OpenMessageTest, RootLayoutInPixelsWithAUnitKeepsItsSize) {
    const QString path = outPath(QStringLiteral("px.tms"));
    WriteFile(path, Package({{"smil.smil",
                              "<smil><head><layout><root-layout width=\"320px\" height=\"480px\"/>"
                              "<region id=\"Image\" left=\"0\" top=\"0\" width=\"320\" height=\"320\"/>"
                              "<region id=\"Text\" left=\"0\" top=\"320\" width=\"320\" height=\"160\"/>"
                              "</layout></head><body><par dur=\"3s\"><img src=\"p.jpg\" region=\"Image\"/>"
                              "<text src=\"t.txt\" region=\"Text\"/></par></body></smil>"},
                             {"p.jpg", Jpeg({32, 32}, Qt::blue)},
                             {"t.txt", "caption"}}));
    open(path, 1);
    ASSERT_TRUE(modal->done());
    expectOpened(1);
    EXPECT_EQ(form->EWIDTH->text(), QStringLiteral("320"));
    EXPECT_EQ(form->EHEIGHT->text(), QStringLiteral("480"));
    EXPECT_EQ(form->PanelE->size(), QSize(320, 480));
    const pugi::xml_node root = FindRootLayout(form->xdoc);
    EXPECT_EQ(GetAttrText(root, "width"), QStringLiteral("320"));
    EXPECT_EQ(GetAttrText(root, "height"), QStringLiteral("480"));
    // Through whole percentages of the message, as every reader places the editor's regions.
    EXPECT_EQ(form->PanelE1->geometry(), QRect(0, 316, 320, 158));
    EXPECT_EQ(form->MemoE1->Text(), QStringLiteral("caption"));
}

// A message that gives no look of its own opens with the one every reader shows, not with what the
// global fields held for the message before.
TEST_F(OpenMessageTest, MessageWithoutALookTakesTheReadersNotTheLastMessages) {
    form->ECOLOR->SetColor(0x0000FF00);
    TFont font;
    font.Name = QStringLiteral("Arial");
    font.Bold = true;
    form->EFONT->SetFont(font);
    const QString path = outPath(QStringLiteral("plain.tms"));
    WriteFile(path,
              Package({{"smil.smil",
                        "<smil><head><layout><root-layout width=\"240\" height=\"320\"/>"
                        "<region id=\"id1_text\" left=\"0%\" top=\"0%\" width=\"100%\" height=\"100%\"/>"
                        "</layout></head><body><par dur=\"5s\"><text src=\"id1_text.txt\" "
                        "region=\"id1_text\"/></par></body></smil>"},
                       {"id1_text.txt", "plain"}}));
    open(path);
    ASSERT_TRUE(modal->done());
    expectOpened(1);
    EXPECT_EQ(form->ECOLOR->Color(), 0x00FFFFFF);
    const pugi::xml_node root = FindRootLayout(form->xdoc);
    EXPECT_EQ(GetAttrText(root, "background-color"), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(GetAttrText(root, "font-family"), QStringLiteral("Tahoma"));
    EXPECT_EQ(GetAttrText(root, "font-weight"), QString());
    EXPECT_EQ(form->MemoE1->Font().Name, QStringLiteral("Tahoma"));
}

// Open's dialog cancelled after the save question: the strip, the canvas and the document stay,
// and the next frame joins them.
TEST_F(OpenMessageTest, CancelledOpenLeavesTheMessageAsShown) {
    for (TImage* image : {form->ImgText, form->ImgImg, form->ImgTextImg}) makeFrame(image);
    form->GroupXClick(form->FrameX[1]);
    const QString document = form->Memo1->Text();
    const std::map<QString, QByteArray> files = snapshot();
    modal->expectQuestion(7);
    modal->expectOpenFile(std::nullopt);
    form->BtnOpen->click();
    ASSERT_TRUE(modal->done());
    expectTiles(3);
    EXPECT_EQ(form->CurrentTile(), form->FrameX[1]);
    EXPECT_EQ(shownEditors(), QStringList{QStringLiteral("PanelImgE1")});
    EXPECT_EQ(form->Memo1->Text(), document);
    EXPECT_EQ(snapshot(), files);
    EXPECT_TRUE(form->Session.Modified());
    EXPECT_TRUE(form->Session.CanUndo());

    press(form->BtnAppendFrame);
    expectTiles(4);
    const QString saved = outPath(QStringLiteral("四帧.tms"));
    save(saved);
    ASSERT_TRUE(modal->done());
    form->BtnNew->click();
    open(saved);
    expectOpened(4);
}

TEST_F(OpenMessageTest, KeysRunTheDocumentCommands) {
    const struct {
        QKeySequence keys;
        std::function<void()> expect;
    } cases[] = {
        // With unsaved changes: New asks first; Cancel keeps them.
        {QKeySequence::New, [this] { modal->expectQuestion(2); }},
        {QKeySequence::Open,
         [this] {
             modal->expectQuestion(7);
             modal->expectOpenFile(std::nullopt);
         }},
        {QKeySequence::Save, [this] { modal->expectSaveFile(std::nullopt); }},
        {QKeySequence(Qt::Key_F5), [this] { modal->expectInformation(); }},  // nothing to preview yet
    };
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Session.Restart(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        c.expect();
        QTest::keySequence(form.get(), c.keys);
        EXPECT_TRUE(modal->done());
    }
    EXPECT_EQ(modal->messages(), QStringList{QStringLiteral("请输入内容")});
}

}  // namespace

namespace {

// Conversion of documents made elsewhere, document in, document out.
const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smil><head><layout>";

struct ConversionCase {
    const char* name;
    QString document;  // after kHead
    QString layout;    // the layout's children afterwards
    QString body;      // the body's children afterwards
    QStringList kept;  // the report
};

QString Children(pugi::xml_node node) {
    QString out;
    for (pugi::xml_node child : node.children()) out += NodeMarkup(child);
    return out;
}

TEST(Conversion, DocumentsMadeElsewhereTakeTheEditorsForm) {
    const QString r = QStringLiteral("\r\n");
    const ConversionCase cases[] = {
        {"phone: regions shared by every frame, durations in milliseconds",
         "<root-layout width=\"176\" height=\"208\"/><region id=\"Image\" left=\"0\" top=\"0\" width=\"176\" "
         "height=\"144\" fit=\"meet\"/><region id=\"Text\" left=\"0\" top=\"144\" width=\"176\" "
         "height=\"64\"/>"
         "</layout></head><body><par dur=\"2000ms\"><img src=\"a.jpg\" region=\"Image\"/><text src=\"a.txt\" "
         "region=\"Text\"/></par><par dur=\"2500ms\"><text src=\"b.txt\" "
         "region=\"Text\"/></par></body></smil>",
         "<root-layout width=\"176\" height=\"208\"/>"
         "<region left=\"0\" top=\"0\" width=\"176\" height=\"144\" id=\"id1_img1\" z-index=\"0\" "
         "fit=\"meet\"/>" +
             r +
             "<region left=\"0\" top=\"144\" width=\"176\" height=\"64\" id=\"id1_text\" z-index=\"0\"/>" +
             r +
             "<region left=\"0\" top=\"144\" width=\"176\" height=\"64\" id=\"id2_text\" z-index=\"0\"/>" + r,
         // Their own durations stay as written: every program reads them alike.
         "<par dur=\"2000ms\"><img src=\"a.jpg\" region=\"id1_img1\"/><text src=\"a.txt\" "
         "region=\"id1_text\"/></par>"
         "<par dur=\"2500ms\"><text src=\"b.txt\" region=\"id2_text\"/></par>",
         {}},
        {"gateway: durations on the items, sides missing, standard colours, whitespace",
         "<root-layout width=\"100%\" height=\"100%\" background-color=\"#FF0000\"/><region id=\"r1\" "
         "width=\"50.4%\" top=\"10px\" background-color=\"blue\"/></layout></head><body>\n <par>\n  "
         "<text src=\"t.txt\" region=\"r1\" dur=\"1.4s\"/>\n  <audio src=\"s.amr\" dur=\"3600ms\"/>\n "
         "</par>\n"
         "</body></smil>",
         // The message's size in pixels, as the viewer shows it.
         "<root-layout width=\"240\" height=\"320\" background-color=\"#0000FF\"/><region left=\"0%\" "
         "top=\"10\" "
         "width=\"50%\" height=\"100%\" id=\"id1_text\" z-index=\"0\" background-color=\"#FF0000\"/>" +
             r,
         "<par dur=\"4s\"><text src=\"t.txt\" region=\"id1_text\" dur=\"1.4s\"/><audio src=\"s.amr\" "
         "dur=\"3600ms\"/></par>",
         {}},
        {"media in the body and in a seq, generic references",
         "</layout></head><body><img src=\"p.gif\"/><text src=\"x.txt\"/><seq><par dur=\"1s\"><ref "
         "src=\"v.3gp\" "
         "region=\"V\"/><ref src=\"m.mid\"/></par></seq><!-- made by hand --><switch><img "
         "src=\"q.jpg\"/></switch>"
         "</body></smil>",
         "<root-layout width=\"240\" height=\"320\"/>"
         "<region left=\"0%\" top=\"0%\" width=\"100%\" height=\"100%\" id=\"id1_img1\" z-index=\"0\"/>" + r +
             "<region left=\"0%\" top=\"0%\" width=\"100%\" height=\"100%\" id=\"id1_text\" z-index=\"0\"/>" +
             r +
             "<region left=\"0%\" top=\"0%\" width=\"100%\" height=\"100%\" id=\"id2_video\" "
             "z-index=\"0\"/>" +
             r,
         "<par dur=\"5s\"><img src=\"p.gif\" region=\"id1_img1\"/><text src=\"x.txt\" "
         "region=\"id1_text\"/></par>"
         "<par dur=\"1s\"><video src=\"v.3gp\" region=\"id2_video\"/><audio src=\"m.mid\"/></par>",
         {"正文中的“switch”不是帧,已删除", "第[0]帧没有时长,定为5秒"}},
        {"more items than the canvas has slots for",
         "<region id=\"id1_img1\" left=\"5\" top=\"5\" width=\"9\" height=\"9\"/><region id=\"A\" "
         "left=\"1%\" "
         "top=\"2%\" width=\"3%\" height=\"4%\" z-index=\"2\"/></layout></head><body><par dur=\"7s\"><img "
         "src=\"1.jpg\" region=\"A\"/><img src=\"2.jpg\" region=\"A\"/><img src=\"3.jpg\" "
         "region=\"id1_img1\"/>"
         "<video src=\"v.mp4\" region=\"A\"/><video src=\"w.mp4\" region=\"A\"/></par></body></smil>",
         // Kept items keep their regions, and the number in one; the converted ones take the next.
         // The message is as large as its regions in pixels reach.
         "<root-layout width=\"14\" height=\"14\"/><region id=\"id1_img1\" left=\"5\" top=\"5\" width=\"9\" height=\"9\"/><region id=\"A\" "
         "left=\"1%\" top=\"2%\" width=\"3%\" height=\"4%\" z-index=\"2\"/>"
         "<region left=\"1%\" top=\"2%\" width=\"3%\" height=\"4%\" id=\"id2_img1\" z-index=\"2\"/>" +
             r + "<region left=\"1%\" top=\"2%\" width=\"3%\" height=\"4%\" id=\"id2_img2\" z-index=\"2\"/>" +
             r +
             "<region left=\"1%\" top=\"2%\" width=\"3%\" height=\"4%\" id=\"id2_video\" z-index=\"2\"/>" + r,
         "<par dur=\"7s\"><img src=\"1.jpg\" region=\"id2_img1\"/><img src=\"2.jpg\" "
         "region=\"id2_img2\"/><img "
         "src=\"3.jpg\" region=\"id1_img1\"/><video src=\"v.mp4\" region=\"id2_video\"/><video src=\"w.mp4\" "
         "region=\"A\"/></par>",
         {"第[0]帧的img“3.jpg”超出画布的位置,保持原样", "第[0]帧的video“w.mp4”超出画布的位置,保持原样"}},
    };
    QTemporaryDir folder;
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmilDocument doc;
        LoadDocumentText(doc, QLatin1String(kHead) + c.document, QStringLiteral("test"));
        EXPECT_FALSE(IsInEditorForm(doc));
        const ConversionReport report = ConvertToEditorForm(doc, folder.path() + u'/');
        EXPECT_TRUE(report.converted);
        EXPECT_EQ(Children(SelectNode(doc.document_element(), "//head/layout")), c.layout);
        EXPECT_EQ(Children(SelectNode(doc.document_element(), "//body")), c.body);
        EXPECT_EQ(report.kept, c.kept);
        // Once is enough: unless items were kept as they were, the result is the editor's form.
        EXPECT_EQ(IsInEditorForm(doc), !c.kept.join(QString()).contains(QStringLiteral("保持原样")));
    }
}

TEST(Conversion, EditorsOwnDocumentsAreLeftAlone) {
    const QString documents[] = {
        QStringLiteral(
            "<root-layout width=\"240\"/><region left=\"0%\" top=\"0%\" width=\"100%\" height=\"100%\" "
            "id=\"id3_text\" z-index=\"0\"/>\r\n</layout></head><body><par dur=\"5s\"><text src=\"a b.txt\" "
            "region=\"id3_text\"/><audio src=\"x.amr\"/></par>\r\n<par dur=\"12s\"/></body></smil>"),
        QStringLiteral("</layout></head><body/></smil>"),
    };
    for (const QString& text : documents) {
        SmilDocument doc;
        LoadDocumentText(doc, QLatin1String(kHead) + text, QStringLiteral("test"));
        const QString before = SerializeDocument(doc);
        EXPECT_FALSE(ConvertToEditorForm(doc, QStringLiteral("/nonexistent/")).converted);
        EXPECT_EQ(SerializeDocument(doc), before);
    }
}

// Text files: UTF-8 beyond ASCII, or any text with a byte-order mark, is rewritten; nothing else
// is touched.
TEST(Conversion, TextFilesInUtf8ComeIntoTheCodePage) {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString chinese = QStringLiteral("你好,世界\r\n第二行 €");
    const struct {
        const char* file;
        QByteArray bytes;
        QByteArray after;
    } files[] = {
        {"utf8.txt", chinese.toUtf8(), codepage::encodeText(chinese)},
        {"ascii.txt", "plain\n", "plain\n"},
        {"bom.txt", "\xEF\xBB\xBF" + chinese.toUtf8(), codepage::encodeText(chinese)},
        {"gbk.txt", codepage::toAnsi(QStringLiteral("你好")), codepage::toAnsi(QStringLiteral("你好"))},
    };
    QString pars;
    for (const auto& f : files) {
        WriteFile(folder + QLatin1String(f.file), f.bytes);
        pars += QStringLiteral("<par><text src=\"%1\"/></par>").arg(QLatin1String(f.file));
    }
    SmilDocument doc;
    LoadDocumentText(
        doc, QLatin1String(kHead) + QStringLiteral("</layout></head><body>%1</body></smil>").arg(pars),
        QStringLiteral("test"));
    ConvertToEditorForm(doc, folder);
    for (const auto& f : files) EXPECT_EQ(ReadAll(folder + QLatin1String(f.file)), f.after) << f.file;
    EXPECT_EQ(ReadTextFile(folder + QStringLiteral("utf8.txt")),
              QString(chinese).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

}  // namespace
