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
#include "tests/support/test_files.h"

#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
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
    // Save through its button, answered with `path`; the size report is the one box.
    void save(const QString& path) {
        modal->expectSaveFile(path);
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
        EXPECT_EQ(form->curFrame, frames ? form->FrameX[0] : nullptr);
    }
};

// Six frames of several layouts, the first deleted, so that the frames are numbered 2 to 6; a text
// changed, a picture replaced, an audio clip added.
class SavedMessageTest : public OpenMessageTest {
protected:
    void SetUp() override {
        OpenMessageTest::SetUp();
        for (TImage* image : {form->ImgImg, form->ImgText, form->ImgTextImg, form->ImgTMT, form->ImgImgImg,
                              form->ImgTonM})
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
        ASSERT_TRUE(form->HasSave) << modal->messages().join(u'\n').toStdString();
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
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tilePicture(form->FrameX[i])->Picture(), layouts()[i]->Picture()) << i;
    EXPECT_TRUE(form->HasSave);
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
    EXPECT_LT(std::abs(centre.green() - 128) + centre.red() + centre.blue(), 24) << centre.name().toStdString();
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
    EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'\n').toStdString();
    expectOpened(5);
    EXPECT_TRUE(form->HasSave);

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
        ASSERT_EQ(modal->messages().size(), 1);
        EXPECT_TRUE(modal->messages()[0].contains(c.message)) << modal->messages()[0].toStdString();
        expectOpened(0);
        EXPECT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")});
        EXPECT_EQ(form->Memo1->Text(), emptyMessage);
        EXPECT_TRUE(form->HasSave);
    }
}

TEST_F(SavedMessageTest, DroppedPackageOpensAfterTheSaveQuestion) {
    const auto drop = [this](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &dropped);
        QCoreApplication::processEvents();
        return true;
    };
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
    form->HasSave = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        c.expect();
        QTest::keySequence(form.get(), c.keys);
        EXPECT_TRUE(modal->done());
    }
    EXPECT_EQ(modal->messages(), QStringList{QStringLiteral("请输入内容")});
}

}  // namespace
