/*
 * Drives a whole editor form through its palette, tiles and buttons, then checks that the strip of
 * frame tiles, the SMIL document and the working folder agree. After a gesture, remember() notes
 * which region id the current tile stands for, and expectInStep() later compares that note with
 * the frame at the tile's index. These notes are state shared by the helpers: a gesture that
 * bypasses them needs remember() called by hand, and a replaced editor needs ids emptied.
 * Double-click timing follows the tick count now, which the tests set themselves.
 */
#include "common/message/document.h"
#include "common/codepage/codepage.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/system_clock.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <functional>

namespace {

// The empty name matches a child of any name, and the direct-children option keeps the search from
// going deeper. The result is null for a tile that holds no picture.
TImage* tilePicture(QGroupBox* tile) {
    return tile->findChild<TImage*>(QString(), Qt::FindDirectChildrenOnly);
}

// Every tile is remembered with the region id of the frame it was made for, so that a check can
// tell whether tiles and frames still match.
class StripTest : public FrameTest {
protected:
    // Gives a test a new editor whose region numbers start at id1 again. The remembered tiles
    // belong to the old form, so they are dropped before StartEditor() replaces it; widget
    // pointers a test took earlier must not be used afterwards.
    void restart() {
        ids.clear();
        now = 100000;
        StartEditor();
    }
    // Notes a new tile right after the gesture that made it, while it is still the current one and
    // its frame is therefore known.
    void afterGesture() override { remember(); }
    void clickTile(int index) {
        click(tilePicture(form->FrameX.at(index)));
        remember();
    }

    pugi::xml_node par(int index) { return GetParNode(form->xdoc, index); }
    // A frame is recognised by the region id of its first element, because that id moves with the
    // frame while its index changes.
    QString firstRegion(int index) { return GetAttrText(par(index).first_child(), "region"); }
    // Counts on a null node for the first index past the end, so the length comes from the
    // document and not from FrameX.
    QStringList frameOrder() {
        QStringList order;
        for (int i = 0; par(i); ++i) order << firstRegion(i);
        return order;
    }
    // Without a current tile, CurrentFrame is not used as an index; the empty text stands for "no
    // frame".
    QString currentRegion() {
        return form->CurrentTile() ? firstRegion(form->Session.CurrentFrame) : QString();
    }

    // Tiles that have left the strip are dropped before the current one is noted. Otherwise a new
    // tile that happens to get a deleted tile's address would inherit the old region id.
    void remember() {
        for (auto it = ids.begin(); it != ids.end();)
            it = form->FrameX.contains(it.key()) ? std::next(it) : ids.erase(it);
        // A known tile keeps its first note. Overwriting it here would make every check agree with
        // whatever the tile shows now and hide a tile that has slipped to another frame.
        if (form->CurrentTile() && !ids.contains(form->CurrentTile()))
            ids.insert(form->CurrentTile(), currentRegion());
    }

    // Tiles and frames in step, the tiles labelled and placed; unless a command failed halfway,
    // the document also consistent and committed.
    void expectInStep(bool complete = true) {
        TFrmMain& f = *form;
        // The loop below uses one index for both tiles and frames, so a difference in number ends
        // the check here. The ASSERT leaves only this function; the calling test goes on.
        ASSERT_EQ(static_cast<size_t>(f.FrameX.size()), SelectFrames(f.xdoc).size());
        // There is a current tile exactly when the strip has tiles: neither an empty strip with a
        // leftover current tile nor a filled strip without one passes.
        EXPECT_EQ(f.CurrentTile() == nullptr, f.FrameX.isEmpty());
        if (f.CurrentTile()) {
            EXPECT_TRUE(f.FrameX.contains(f.CurrentTile()));
        }
        const QColor highlight = f.palette().color(QPalette::Highlight);
        const QColor text = f.palette().color(QPalette::WindowText);
        for (int i = 0; i < f.FrameX.size(); ++i) {
            QGroupBox* tile = f.FrameX[i];
            const bool current = tile == f.CurrentTile();
            EXPECT_EQ(Tag(tile), i);
            EXPECT_EQ(tile->title(), QStringLiteral("第[%1]帧").arg(i));
            // Tiles are 74 wide and start 79 apart, which leaves 5 between them: tile 0 covers x 5
            // to 78, tile 1 starts at 84, tile 2 at 163.
            EXPECT_EQ(tile->geometry(), QRect(i * 79 + 5, 12, 74, 68)) << i;
            EXPECT_EQ(tile->font().bold(), current) << i;
            EXPECT_EQ(tile->palette().color(QPalette::WindowText), current ? highlight : text) << i;
            // A tile that was never noted yields an empty text here and fails too, so a test must
            // let remember() run while each new tile is current.
            EXPECT_EQ(firstRegion(i), ids.value(tile)) << "tile " << i << " shows another frame";
        }
        // The comparisons below need a finished command: after one that stopped halfway, the file
        // on disk may lag behind the document in memory.
        if (!complete) return;
        QStringList regions, items;
        for (const pugi::xpath_node& r : f.xdoc.select_nodes("//head/layout/region"))
            regions << GetAttrText(r.node(), "id");
        // Only elements with a region attribute count, so an item without one, such as a frame's
        // audio, needs no entry in the layout.
        for (const pugi::xpath_node& i : f.xdoc.select_nodes("//body/par/*[@region]"))
            items << GetAttrText(i.node(), "region");
        // Regions and items may stand in different orders, so both lists are sorted before they
        // are compared. Equal lists together with the duplicate check below prove a one-to-one
        // match.
        regions.sort();
        items.sort();
        EXPECT_EQ(regions, items) << "every region belongs to exactly one item";
        // removeDuplicates() returns how many entries it took out, and works on a copy here, so
        // the list itself is left alone.
        EXPECT_EQ(QStringList(regions).removeDuplicates(), 0);
        // Three forms of the text must agree: the document tree written out, the text held by
        // Memo1, and the bytes of smil.smil in the ANSI code page.
        EXPECT_EQ(f.Memo1->Text(), SerializeDocument(f.xdoc));
        EXPECT_EQ(workFile(QStringLiteral("smil.smil")), codepage::toAnsi(f.Memo1->Text()));
    }

    QHash<QGroupBox*, QString> ids;
};

TEST_F(StripTest, PaletteDoubleClickMakesTheFirstFrame) {
    makeFrame(form->ImgTMT);
    expectInStep();
    ASSERT_EQ(form->FrameX.size(), 1);
    QGroupBox* tile = form->FrameX[0];
    EXPECT_EQ(form->CurrentTile(), tile);
    EXPECT_EQ(tile->parentWidget(), form->ScrFrame->Content());
    EXPECT_EQ(tilePicture(tile)->Picture(), form->ImgTMT->Picture());
    EXPECT_TRUE(tilePicture(tile)->Stretch);
    // The picture fills the tile's inner area exactly, below the caption, and Stretch fits the
    // layout image to it.
    EXPECT_EQ(tilePicture(tile)->geometry(), tile->contentsRect());
    EXPECT_TRUE(form->Shape1->isVisibleTo(form.get()));
    // Shape1 marks the palette image in use. It is checked with isVisibleTo(), which also works
    // while the form itself has not been shown.
    EXPECT_EQ(form->Shape1->geometry(), QRect(89, 89, 85, 85));
    EXPECT_EQ(form->CurImg, form->ImgTMT);

    EXPECT_EQ(NodeMarkup(par(0)),
              QStringLiteral("<par dur=\"5s\"><text region=\"id1_text1\" src=\"id1_text1.txt\"/>"
                             "<img region=\"id1_img1\" src=\"id1_img1.jpg\"/>"
                             "<text region=\"id1_text2\" src=\"id1_text2.txt\"/></par>"));
    // Three elements give three files beside smil.smil; the numbers in the names repeat the region
    // ids, so id1_text2 is the second text of frame 1.
    EXPECT_EQ(workFiles(), (QStringList{"id1_img1.jpg", "id1_text1.txt", "id1_text2.txt", "smil.smil"}));
    EXPECT_EQ(workFile(QStringLiteral("id1_text1.txt")), kStartText);
    EXPECT_EQ(workFile(QStringLiteral("id1_text2.txt")), kStartText);
    EXPECT_EQ(workFile(QStringLiteral("id1_img1.jpg")),
              ReadAll(QStringLiteral(RESOURCES_DIR "/pictures/nopic.jpg")));

    // Each region on a line of its own in the SMIL text.
    const QString smil = form->Memo1->Text();
    EXPECT_EQ(smil.count(QStringLiteral("<region ")), 3);
    // The two patterns look at both sides of a tag: the first finds a region that does not follow
    // a line feed, the second one that is not followed by CR LF.
    EXPECT_FALSE(smil.contains(QRegularExpression(QStringLiteral("[^\\n]<region "))));
    EXPECT_FALSE(smil.contains(QRegularExpression(QStringLiteral("<region [^>]*/>(?!\\r\\n)"))));

    // HasSave() is true while nothing differs from the last saved state, so false means that the
    // new frame counts as an unsaved change.
    EXPECT_FALSE(form->HasSave());
    EXPECT_EQ(form->EDURX->text(), QStringLiteral("5"));
    EXPECT_TRUE(form->BtnAudio->isEnabled());
    EXPECT_TRUE(form->BtnAudioClear->isEnabled());
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(StripTest, DurationComesFromTheTrimmedDefaultField) {
    // Spaces are trimmed, so " 7 " becomes 7. Text that is no number and an empty field both fall
    // back to 5, and the corrected value is written back into the field.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{" 7 ", "7"}, {"abc", "5"}, {"", "5"}, {"12", "12"}};
    for (const auto& c : cases) {
        form->EDUR->setText(QString::fromLatin1(c.typed));
        press(form->BtnAppendFrame);
        EXPECT_EQ(form->EDUR->text(), QString::fromLatin1(c.kept)) << c.typed;
        // The new frame is current after an append, so its duration can be read at CurrentFrame.
        // The attribute carries the unit: a kept "12" is stored as "12s".
        EXPECT_EQ(GetAttrText(par(form->Session.CurrentFrame), "dur"),
                  QString::fromLatin1(c.kept) + QLatin1Char('s'));
        EXPECT_EQ(form->EDURX->text(), QString::fromLatin1(c.kept)) << c.typed;
    }
    expectInStep();
}

TEST_F(StripTest, NewPictureRegionsTakeTheChosenFit) {
    // Entry -1 is a combo box with nothing chosen: FitModeText() is then empty, yet the new region
    // still gets "meet", the same as entry 0.
    const struct {
        int entry;
        const char* fit;
    } cases[] = {{-1, "meet"}, {0, "meet"}, {1, "fill"}, {2, "scroll"}, {3, "hidden"}};
    for (const auto& c : cases) {
        form->EFITX->setCurrentIndex(c.entry);
        EXPECT_EQ(form->FitModeText(), c.entry < 0 ? QString() : QString::fromLatin1(c.fit));
        makeFrame(form->ImgMTM);
        // The fit is stored on the region in the layout, not on the picture, so each picture is
        // followed to its region by id.
        for (const pugi::xml_node item : par(form->Session.CurrentFrame).children("img"))
            EXPECT_EQ(GetAttrText(FindRegion(form->xdoc, GetAttrText(item, "region")), "fit"),
                      QString::fromLatin1(c.fit))
                << c.entry;
    }
}

TEST_F(StripTest, VideoFramesHaveNoStartingFileAndNoAudioButtons) {
    // Pointers to members are used because restart() replaces the form: a plain TImage pointer
    // taken before it would refer to the old form's widget.
    for (TImage* TFrmMain::*kind : {&TFrmMain::ImgVideo, &TFrmMain::ImgVideoText}) {
        restart();
        TImage* layout = (*form).*kind;
        makeFrame(layout);
        pugi::xml_node video = par(0).child("video");
        ASSERT_TRUE(video) << layout->objectName().toStdString();
        // The attribute has to exist and be empty. GetAttrText() alone would not show the
        // difference, so its presence is checked first.
        EXPECT_TRUE(video.attribute("src"));
        EXPECT_EQ(GetAttrText(video, "src"), QString());
        EXPECT_TRUE(workFiles().filter(QStringLiteral("video")).isEmpty());
        EXPECT_FALSE(form->BtnAudio->isEnabled());
        EXPECT_FALSE(form->BtnAudioClear->isEnabled());

        // A frame with audio allowed is put beside the video frame, so that the buttons are seen
        // to follow the selected frame in both directions and not only the last one made.
        makeFrame(form->ImgText);
        EXPECT_TRUE(form->BtnAudio->isEnabled());
        clickTile(0);
        EXPECT_FALSE(form->BtnAudio->isEnabled());
        EXPECT_FALSE(form->BtnAudioClear->isEnabled());
        expectInStep();
    }
}

TEST_F(StripTest, InsertAndAppendPutTheNewFrameBesideTheCurrentOne) {
    // An insert takes the current frame's place and an append goes right behind it. With frame 1
    // current, insert gives the new frame index 1 and append gives it index 2. Three frames exist
    // already, so its number is 4 in each case.
    const struct {
        int current;
        bool append;
        int newIndex;
        QStringList order;
    } cases[] = {
        {0, false, 0, {"id4_text", "id1_text", "id2_text", "id3_text"}},
        {1, false, 1, {"id1_text", "id4_text", "id2_text", "id3_text"}},
        {1, true, 2, {"id1_text", "id2_text", "id4_text", "id3_text"}},
        {2, true, 3, {"id1_text", "id2_text", "id3_text", "id4_text"}},
    };
    for (const auto& c : cases) {
        restart();
        for (int i = 0; i < 3; ++i) makeFrame(form->ImgText);
        clickTile(c.current);
        QGroupBox* former = form->CurrentTile();
        // The three earlier frames last 5 seconds, so an 8 in EDURX afterwards can only come from
        // the new frame.
        form->EDUR->setText(QStringLiteral("8"));
        press(c.append ? form->BtnAppendFrame : form->BtnInsertFrame);
        EXPECT_EQ(form->Session.CurrentFrame, c.newIndex);
        EXPECT_EQ(frameOrder(), c.order) << c.current << (c.append ? " append" : " insert");
        // The formerly current tile keeps its tag after an append, while an insert pushes it one
        // place on, for example from 1 to 2.
        EXPECT_EQ(Tag(former), c.append ? c.current : c.current + 1);
        // The canvas follows the new frame.
        EXPECT_EQ(form->EDURX->text(), QStringLiteral("8"));
        expectInStep();
    }
}

TEST_F(StripTest, InsertBeforeAnyPaletteClickUsesTheTextLayout) {
    // At the very tick of start-up: the implied palette click must not complete a double click.
    form->BtnInsertFrame->click();
    // click() on the button itself lets no test time pass and bypasses press(), so the new tile
    // has to be noted by hand.
    remember();
    ASSERT_EQ(form->FrameX.size(), 1);
    EXPECT_EQ(form->CurImg, form->ImgText);
    EXPECT_TRUE(form->Shape1->isVisibleTo(form.get()));
    EXPECT_EQ(form->Shape1->geometry(), QRect(3, 3, 85, 85));
    EXPECT_EQ(NodeMarkup(par(0)),
              QStringLiteral("<par dur=\"5s\"><text region=\"id1_text\" src=\"id1_text.txt\"/></par>"));

    // It still counts as a palette click: a quick click on another image completes a double click.
    paletteClick(form->ImgImg, dct / 2);
    ASSERT_EQ(form->FrameX.size(), 2);
    EXPECT_EQ(firstRegion(1), QStringLiteral("id2_img1"));
    expectInStep();
}

TEST_F(StripTest, DeleteMakesTheNextFrameCurrent) {
    // The frame after the deleted one takes over its index and becomes current. If the last is
    // deleted, as in {3, 2}, the one before it does; with {1, 0} nothing is left and the expected
    // region is empty.
    const struct {
        int frames;
        int deleted;
        QString current;
        QStringList left;
    } cases[] = {
        {3, 1, "id3_text", {"id1_text", "id3_text"}},
        {3, 2, "id2_text", {"id1_text", "id2_text"}},
        {3, 0, "id2_text", {"id2_text", "id3_text"}},
        {1, 0, "", {}},
    };
    for (const auto& c : cases) {
        restart();
        for (int i = 0; i < c.frames; ++i) makeFrame(form->ImgTextImg);
        clickTile(c.deleted);
        // Marked as saved first, so that the false HasSave() below is due to the deletion and not
        // to the frames made before it.
        form->Session.MarkSaved(QString());
        press(form->BtnDelFrame);
        EXPECT_FALSE(form->HasSave());
        EXPECT_EQ(currentRegion(), c.current) << c.deleted;
        EXPECT_EQ(frameOrder(), c.left) << c.deleted;
        // The deleted frame's files stay; nothing refers to them any more.
        EXPECT_EQ(workFile(QStringLiteral("id%1_text.txt").arg(c.deleted + 1)), kStartText);
        expectInStep();
    }
    // The only frame gone: nothing current, nothing to edit.
    EXPECT_FALSE(form->PanelX->isEnabled());
    EXPECT_FALSE(form->BtnAudio->isEnabled());
    // On an empty strip the delete button does nothing and shows no message.
    press(form->BtnDelFrame);
    expectInStep();
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(StripTest, DeletingAFrameWithAudioRemovesItWhole) {
    makeFrame(form->ImgText);
    makeFrame(form->ImgImg);
    // The audio is put into the document directly, without the editor's file dialog, so the text
    // and smil.smil follow only after CommitDocument() below.
    AddMediaItem(form->xdoc, par(0), QString(), QStringLiteral("audio"), StartingMedia{form->spath, {}, {}});
    SetAttrText(par(0).child("audio"), "src", QStringLiteral("id1_text_audio.amr"));
    CommitDocument(*form);
    clickTile(0);
    press(form->BtnDelFrame);
    EXPECT_EQ(frameOrder(), QStringList{"id2_img1"});
    EXPECT_FALSE(form->xdoc.select_node("//audio"));
    expectInStep();
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(StripTest, MoveAtEitherEndChangesNothing) {
    for (int i = 0; i < 3; ++i) makeFrame(form->ImgText);
    // Forward moves a frame towards the start and back towards the end, so frame 0 cannot go
    // forward and frame 2 cannot go back.
    const struct {
        int current;
        QPushButton* button;
    } cases[] = {{0, form->BtnForwardFrame}, {2, form->BtnBackFrame}};
    for (const auto& c : cases) {
        clickTile(c.current);
        form->Session.MarkSaved(QString());
        const QString before = form->Memo1->Text();
        press(c.button);
        EXPECT_TRUE(form->HasSave()) << "a refused move is no change";
        EXPECT_EQ(form->Memo1->Text(), before);
        EXPECT_EQ(form->Session.CurrentFrame, c.current);
        expectInStep();
    }
}

TEST_F(StripTest, MovedFrameTravelsWithItsTileAndIsTheOneDeleted) {
    makeFrame(form->ImgText);
    makeFrame(form->ImgImg);
    makeFrame(form->ImgVideo);
    clickTile(0);
    // From id1, id2, id3 with id1 current, one step back gives id2, id1, id3. Another step back
    // and one forward, further down, must end in the same order with id1 still current.
    press(form->BtnBackFrame);
    EXPECT_EQ(frameOrder(), (QStringList{"id2_img1", "id1_text", "id3_video"}));
    EXPECT_EQ(form->Session.CurrentFrame, 1);
    expectInStep();
    press(form->BtnBackFrame);
    press(form->BtnForwardFrame);
    EXPECT_EQ(frameOrder(), (QStringList{"id2_img1", "id1_text", "id3_video"}));
    EXPECT_EQ(currentRegion(), QStringLiteral("id1_text"));
    expectInStep();

    press(form->BtnDelFrame);
    EXPECT_EQ(frameOrder(), (QStringList{"id2_img1", "id3_video"}));
    // Deleting acts on the moved frame at its new index, and its region leaves the layout with it.
    // A delete that went by the old index would have taken id2_img1.
    EXPECT_FALSE(FindRegion(form->xdoc, QStringLiteral("id1_text")));
    expectInStep();

    // The new frame goes where the current tile stands.
    press(form->BtnInsertFrame);
    EXPECT_EQ(frameOrder(), (QStringList{"id2_img1", "id4_video", "id3_video"}));
    expectInStep();
}

TEST_F(StripTest, ClickOnATileOrItsPictureSelectsIt) {
    makeFrame(form->ImgText);
    // Only the second frame gets 9 seconds, the first keeps 5, so EDURX tells which of the two is
    // shown.
    form->EDUR->setText(QStringLiteral("9"));
    makeFrame(form->ImgImg);
    form->Session.MarkSaved(QString());
    const QString before = form->Memo1->Text();

    click(tilePicture(form->FrameX[0]));
    remember();
    EXPECT_EQ(form->CurrentTile(), form->FrameX[0]);
    EXPECT_EQ(form->EDURX->text(), QStringLiteral("5"));
    expectInStep();

    // On the tile's own area, above its picture.
    QGroupBox* tile = form->FrameX[1];
    // The click below goes one pixel above the picture; this makes sure that the point still lies
    // within the tile.
    ASSERT_GT(tile->contentsRect().top(), 0);
    click(tile, QPoint(tile->width() / 2, tile->contentsRect().top() - 1));
    remember();
    EXPECT_EQ(form->CurrentTile(), tile);
    EXPECT_EQ(form->EDURX->text(), QStringLiteral("9"));
    // Selecting a frame is no edit: the saved state and the SMIL text stay as they were, although
    // a selection first saves the visible text editors.
    EXPECT_TRUE(form->HasSave());
    EXPECT_EQ(form->Memo1->Text(), before);
    expectInStep();
}

TEST_F(StripTest, PaletteClicksMakeFramesOnlyWithinTheDoubleClickTime) {
    // A click makes a frame if it comes at most dct after the previous one. In the wrapping case
    // the second tick is dct - 11, smaller than the first, but the unsigned difference is still
    // dct. Three quick clicks make two frames, because the second click is also the first of the
    // next pair.
    const struct {
        const char* name;
        quint32 first;              // tick of the first click
        std::vector<quint32> gaps;  // to each following click
        quint32 buildTime;          // time that passes while a frame is made
        int frames;
    } cases[] = {
        {"exactly the double-click time", 200000, {dct}, 0, 1},
        {"one millisecond late", 200000, {dct + 1}, 0, 0},
        {"tick count wraps between the clicks", 0xFFFFFFFFu - 10, {dct}, 0, 1},
        {"three quick clicks", 200000, {dct / 2, dct / 2}, 0, 2},
        {"slow, then quick", 200000, {dct + 1, dct / 2}, 0, 1},
        // The third click counts from the end of the second one's frame, not from its start.
        {"third click soon after the frame is made", 200000, {dct * 3 / 4, dct * 3 / 4}, dct / 2, 2},
    };
    for (const auto& c : cases) {
        restart();
        now = c.first;
        // Committing the document is part of making a frame.
        QObject::connect(form->Memo1, &QPlainTextEdit::textChanged, [this, &c] { now += c.buildTime; });
        // The first click makes no frame by itself. Only the later ones, after their gap has been
        // added to now, can complete a pair.
        click(form->ImgText);
        for (quint32 gap : c.gaps) {
            now += gap;
            click(form->ImgText);
            remember();
        }
        EXPECT_EQ(form->FrameX.size(), c.frames) << c.name;
        expectInStep();
    }

    // Two quick clicks on two images: a frame of the second one's layout.
    restart();
    paletteClick(form->ImgText, pause());
    // The clicks hit different images, yet count as a pair by time alone. The layout, and the
    // place of Shape1, come from the second image.
    paletteClick(form->ImgImgImg, dct / 2);
    EXPECT_EQ(frameOrder(), QStringList{"id1_img1"});
    EXPECT_TRUE(par(0).find_child_by_attribute("img", "region", "id1_img2"));
    EXPECT_EQ(form->CurImg, form->ImgImgImg);
    EXPECT_EQ(form->Shape1->geometry(), QRect(3, 347, 85, 85));
}

TEST_F(StripTest, FrameMadeAfterADeletionTakesANumberNoFrameUses) {
    // After frame 2 is deleted two frames remain, so a number taken from the count, 2 + 1 = 3,
    // would overwrite the files of frame 3. The expected number is 4; the gap at 2 is not filled
    // either.
    for (int i = 0; i < 3; ++i) makeFrame(form->ImgTextImg);
    // Marked copies: a picture keeps decoding with bytes after its end.
    const QStringList kept = {"id1_text.txt", "id1_img1.jpg", "id3_text.txt", "id3_img1.jpg"};
    // Each file gets contents derived from its own name, so an overwritten or swapped file shows.
    // The picture bytes come from id2_img1.jpg, which is read again at the end and therefore has
    // to survive the deletion of its frame.
    auto marked = [this](const QString& name) {
        return name.endsWith(QStringLiteral(".jpg"))
                   ? workFile(QStringLiteral("id2_img1.jpg")) + name.toUtf8()
                   : name.toUtf8();
    };
    clickTile(1);
    // Put after the click: the click first saves what the text editors of frame 3 showed.
    for (const QString& name : kept) putWorkFile(name, marked(name));
    press(form->BtnDelFrame);
    press(form->BtnAppendFrame);

    EXPECT_EQ(frameOrder(), (QStringList{"id1_text", "id3_text", "id4_text"}));
    for (const QString& name : kept) EXPECT_EQ(workFile(name), marked(name)) << name.toStdString();
    EXPECT_EQ(workFile(QStringLiteral("id4_text.txt")), kStartText);
    expectInStep();
}

TEST_F(StripTest, MixedCommandsKeepTilesAndFramesInStep) {
    // One fixed sequence, each command starting from what the one before left. The lambdas read
    // the form when they run, so "click last tile" uses the length of the strip at that moment.
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"append", [&] { press(form->BtnAppendFrame); }},
        {"double click TMT", [&] { makeFrame(form->ImgTMT); }},
        {"insert", [&] { press(form->BtnInsertFrame); }},
        {"click tile 0", [&] { clickTile(0); }},
        {"append", [&] { press(form->BtnAppendFrame); }},
        {"back", [&] { press(form->BtnBackFrame); }},
        {"back", [&] { press(form->BtnBackFrame); }},
        {"forward", [&] { press(form->BtnForwardFrame); }},
        {"delete", [&] { press(form->BtnDelFrame); }},
        {"double click video", [&] { makeFrame(form->ImgVideo); }},
        {"click tile 1", [&] { clickTile(1); }},
        {"insert", [&] { press(form->BtnInsertFrame); }},
        {"delete", [&] { press(form->BtnDelFrame); }},
        {"click tile 0", [&] { clickTile(0); }},
        {"forward at the start", [&] { press(form->BtnForwardFrame); }},
        {"double click TonM", [&] { makeFrame(form->ImgTonM); }},
        {"click last tile", [&] { clickTile(form->FrameX.size() - 1); }},
        {"back at the end", [&] { press(form->BtnBackFrame); }},
        {"delete", [&] { press(form->BtnDelFrame); }},
        {"insert", [&] { press(form->BtnInsertFrame); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        run();
        expectInStep();
    }
    // Emptying the strip tile by tile also covers the deletion of the last remaining frame.
    // Afterwards no region may be left, and an append has to work on the empty strip.
    while (!form->FrameX.isEmpty()) {
        press(form->BtnDelFrame);
        expectInStep();
    }
    EXPECT_TRUE(form->xdoc.select_nodes("//head/layout/region").empty());
    press(form->BtnAppendFrame);
    expectInStep();
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(StripTest, StripScrollsToTheCurrentTile) {
    // Scrolling needs a real viewport, so the form is shown here. The tenth tile starts at 9 * 79
    // + 5 = 716, beyond the right edge of the view.
    form->show();
    for (int i = 0; i < 10; ++i) press(form->BtnAppendFrame);
    auto inView = [&](QGroupBox* tile) {
        // Pending layout and scroll events are handled first; otherwise the position would be that
        // of the strip before it moved.
        QApplication::processEvents();
        const QRect shown(tile->mapTo(form->ScrFrame->viewport(), QPoint()), tile->size());
        return form->ScrFrame->viewport()->rect().contains(shown);
    };
    EXPECT_TRUE(inView(form->CurrentTile()));
    EXPECT_GT(form->ScrFrame->horizontalScrollBar()->value(), 0);
    click(tilePicture(form->FrameX[0]));
    remember();
    EXPECT_TRUE(inView(form->FrameX[0]));
    expectInStep();
}

// A strip far longer than its view: the commands look after the tiles near the view, and the
// others are captioned, placed, marked and drawn once scrolled to. Frames of three layouts in turn,
// so that a tile showing another frame's picture shows.
TEST_F(StripTest, LongStripShowsEveryFrameWhereverItIsScrolledTo) {
    form->show();
    // Frame i has layout i % 3, so neighbouring tiles never have the same picture and a shift by
    // one is noticed.
    TImage* const layouts[] = {form->ImgText, form->ImgImg, form->ImgTextImg};
    QVector<TImage*> shows;  // each frame's layout, as the tiles must show them
    for (int i = 0; i < 60; ++i) {
        makeFrame(layouts[i % 3]);
        shows << layouts[i % 3];
    }
    QScrollBar* strip = form->ScrFrame->horizontalScrollBar();
    QWidget* view = form->ScrFrame->viewport();
    // Every part of the strip, view by view: a tile whose place lies in view is there, captioned,
    // marked and showing its frame; no other tile lies in view.
    const auto expectEveryView = [&](const char* after) {
        SCOPED_TRACE(after);
        ASSERT_EQ(form->FrameX.size(), shows.size());
        const int current = form->Session.CurrentFrame;
        // Moves on by half a view at a time, so that neighbouring views overlap. min() stops at
        // the scroll bar's maximum, which makes the end of the strip the last view checked.
        for (int left = 0;; left = std::min(left + view->width() / 2, strip->maximum())) {
            strip->setValue(left);
            QApplication::processEvents();
            for (int i = 0; i < form->FrameX.size(); ++i) {
                QGroupBox* tile = form->FrameX[i];
                const QRect place(i * 79 + 5, 12, 74, 68);
                const QRect inView = view->rect().translated(left, 0);
                // A tile is skipped only if both its proper place and its actual place lie outside
                // the view. A tile that wrongly stays in view thus still fails the geometry check.
                if (!place.intersects(inView) && !tile->geometry().intersects(inView)) continue;
                EXPECT_EQ(tile->geometry(), place) << "tile " << i << " at " << left;
                EXPECT_EQ(Tag(tile), i);
                EXPECT_EQ(tile->title(), QStringLiteral("第[%1]帧").arg(i));
                EXPECT_EQ(tile->font().bold(), i == current) << i;
                EXPECT_EQ(tilePicture(tile)->Picture(), shows[i]->Picture()) << "tile " << i;
            }
            if (left == strip->maximum()) break;
        }
    };
    expectEveryView("made");

    // Commands in the middle while the view stays there: the tiles after it move.
    clickTile(30);
    press(form->BtnDelFrame);
    shows.remove(30);
    // A tile far from the view is clicked by its place, not by a caption it may not have yet.
    form->GroupXClick(form->FrameX[55]);
    EXPECT_EQ(form->Session.CurrentFrame, 55);
    EXPECT_EQ(form->CurrentTile(), form->FrameX[55]);
    clickTile(30);
    form->ActUndo->trigger();
    // Frame 30 had layout 30 % 3 = 0, so the undone deletion brings back ImgText at that index.
    shows.insert(30, layouts[0]);
    expectEveryView("delete undone");
    clickTile(30);
    form->ActRedo->trigger();
    shows.remove(30);
    press(form->BtnInsertFrame);
    // The last palette image used was for frame 59, and 59 % 3 = 2, so CurImg is ImgTextImg.
    shows.insert(30, form->CurImg);
    form->ActUndo->trigger();
    shows.remove(30);
    expectEveryView("insert undone");
}

// The SMIL tab is filled when it is looked at; what it shows is always the committed text, whether
// the commands ran while another tab was open or while it was open itself.
TEST_F(StripTest, SmilTabShowsTheCommittedTextWhenOpened) {
    form->show();
    const auto shown = [&] {
        // Reads the view's own document instead of Text(), which is checked separately below. Raw
        // text separates paragraphs with a special character that has to become a line feed first.
        QApplication::processEvents();
        return form->Memo1->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    };
    // The view has one kind of line end.
    const auto committed = [&] {
        return mms::DecodeDocument(workFile(QStringLiteral("smil.smil")))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(u'\r', u'\n');
    };
    // The first two commands run while another tab is open, so this starting point is part of what
    // is tested.
    ASSERT_EQ(form->Page1->currentWidget(), form->Sheet1);
    press(form->BtnAppendFrame);
    press(form->BtnAppendFrame);
    form->Page1->setCurrentWidget(form->Sheet2);
    EXPECT_EQ(shown(), committed());
    EXPECT_TRUE(shown().contains(QStringLiteral("id2_text")));

    press(form->BtnDelFrame);  // while the tab is open
    EXPECT_EQ(shown(), committed());
    EXPECT_FALSE(shown().contains(QStringLiteral("id2_text")));

    form->Page1->setCurrentWidget(form->Sheet1);
    press(form->BtnAppendFrame);
    press(form->BtnForwardFrame);
    form->Page1->setCurrentWidget(form->Sheet2);
    EXPECT_EQ(shown(), committed());
    // Text() keeps the line ends of the file, so here the decoded file is compared without turning
    // CR LF into a line feed.
    EXPECT_EQ(form->Memo1->Text(), mms::DecodeDocument(workFile(QStringLiteral("smil.smil"))));
    expectInStep();
}

TEST_F(StripTest, VisibleTextEditorsAreSavedBeforeTheFrameChanges) {
    makeFrame(form->ImgTMT);
    const struct {
        const char* name;
        std::function<void()> run;
    } commands[] = {
        {"tile click", [&] { clickTile(0); }},
        {"append", [&] { press(form->BtnAppendFrame); }},
        {"insert", [&] { press(form->BtnInsertFrame); }},
        {"palette double click", [&] { makeFrame(form->ImgText); }},
    };
    int n = 0;
    for (const auto& c : commands) {
        // What the canvas shows for the first frame: its first text editor, the second one hidden.
        const QString typed = QStringLiteral("第%1段文字").arg(++n);
        // The canvas state is set by hand for each command, because the one before may have left
        // another frame shown. The hint of an editor holds the name of the file its text is saved
        // to.
        form->PanelE1->show();
        SetHint(form->MemoE1, QStringLiteral("id1_text1.txt"));
        form->MemoE1->SetText(typed);
        form->PanelE2->hide();
        SetHint(form->MemoE2, QStringLiteral("id1_text2.txt"));
        form->MemoE2->SetText(QStringLiteral("不写"));
        c.run();
        EXPECT_EQ(workFile(QStringLiteral("id1_text1.txt")), codepage::toAnsi(typed)) << c.name;
        // The second editor is hidden, so its text must not reach its file, which keeps the
        // starting text.
        EXPECT_EQ(workFile(QStringLiteral("id1_text2.txt")), kStartText) << c.name;
    }

    // A text that cannot be written is reported; the command goes on.
    form->PanelE1->show();
    SetHint(form->MemoE1, QStringLiteral("没有的目录/id1_text1.txt"));
    modal->expectInformation();
    press(form->BtnAppendFrame);
    EXPECT_EQ(modal->messages().size(), 1);
    // One frame at the start and one each from append, insert and palette make four; the tile
    // click adds none. The append whose text could not be saved makes the fifth.
    EXPECT_EQ(form->FrameX.size(), 5);
    expectInStep();
}

TEST_F(StripTest, FrameThatCannotBeMadeLeavesTheStripInStep) {
    makeFrame(form->ImgText);
    // A working folder that has gone: the frame is in the document up to the failed file.
    ASSERT_TRUE(QDir(workPath()).removeRecursively());
    // The shown text cannot be saved first, then the new frame's file cannot be written.
    modal->expectInformation();
    modal->expectInformation();
    press(form->BtnAppendFrame);
    ASSERT_EQ(modal->messages().size(), 2);
    EXPECT_TRUE(modal->messages().first().contains(QStringLiteral("id1_text.txt")));
    EXPECT_TRUE(modal->messages().last().contains(QStringLiteral("id2_text.txt")));
    // The frame whose file failed stays in the document, and its tile stays with it.
    EXPECT_EQ(form->FrameX.size(), 2);
    expectInStep(false);

    // A template without body: no frame can be made, and no tile may stay without one.
    ASSERT_TRUE(QDir().mkpath(workPath()));
    QFile tpl(appPath() + QStringLiteral("smil.tpl"));
    ASSERT_TRUE(tpl.open(QIODevice::WriteOnly | QIODevice::Truncate));
    tpl.write("<smil><head><layout><root-layout/></layout></head></smil>");
    tpl.close();
    // Counts the lost work as saved, so that New asks no question that would take the place of the
    // expected message.
    form->Session.MarkSaved(QString());
    form->BtnNew->click();
    // New removes the tiles without passing through remember(), so the old notes are cleared by
    // hand.
    ids.clear();
    modal->expectInformation();
    press(form->BtnAppendFrame);
    ASSERT_EQ(modal->messages().size(), 3);
    EXPECT_TRUE(modal->messages().last().contains(QStringLiteral("body")));
    EXPECT_TRUE(form->FrameX.isEmpty());
    EXPECT_EQ(form->CurrentTile(), nullptr);
    expectInStep();
}

}  // namespace
