/*
 * Draws slide documents on the composer's canvas and checks what the form then shows: each
 * editor's place, stacking, selection, style and file. A test gives the fixture a layout or a
 * whole document, or changes attributes and files and calls redraw, then compares the widgets with
 * numbers worked out for a 240 × 320 canvas. Dialogs and playback go through the fixture's modal
 * and media objects, which record what was asked of them, so a dialog's answer is queued before
 * the step that opens it. Later tests type, open files, hover and apply, and compare the files in
 * the work folder with the memos.
 */
#include "common/codepage/codepage.h"
#include "common/message/message.h"
#include "common/ui/guard.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "tests/support/canvas_fixture.h"
#include "tests/support/test_files.h"

#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace {

class CanvasTest : public CanvasFixture {
protected:
    // The editors shown, in stacking order from back to front.
    QList<QWidget*> shownStack() {
        // Qt keeps child widgets in stacking order and moves a raised one to the end of
        // children(), so walking the list gives back to front.
        QList<QWidget*> out;
        for (QObject* o : form->PanelE->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // isHidden asks only about the widget itself. isVisible would be false for all of them
            // as long as the form is not shown, which is the case in most tests here.
            if (w && !w->isHidden()) out << w;
        }
        return out;
    }
};

// Turns whole numbers into the texts panelFields is compared with, in the order left, top, width,
// height, in percent.
QStringList numbers(std::initializer_list<int> values) {
    QStringList out;
    for (int v : values) out << QString::number(v);
    return out;
}

TEST_F(CanvasTest, TextPictureTextFrameShowsEveryEditorAtItsRegion) {
    makeFrame(form->ImgTMT);
    TFrmMain& f = *form;
    EXPECT_TRUE(modal->shown.empty());
    // The picture is the second item but lies at the back: text panels are stacked over picture
    // panels, whatever the order of the items.
    EXPECT_EQ(shownStack(), (QList<QWidget*>{f.PanelImgE1, f.PanelE1, f.PanelE2}));
    // The layout's shares are 30, 40 and 30 percent of 320 pixels: 96, 128 and 96, so the panels
    // start at 0, 96 and 224.
    EXPECT_EQ(f.PanelE1->geometry(), QRect(0, 0, 240, 96));
    EXPECT_EQ(f.PanelImgE1->geometry(), QRect(0, 96, 240, 128));
    EXPECT_EQ(f.PanelE2->geometry(), QRect(0, 224, 240, 96));
    EXPECT_EQ(Hint(f.PanelE1), QStringLiteral("id1_text1"));
    EXPECT_EQ(Hint(f.MemoE1), QStringLiteral("id1_text1.txt"));
    EXPECT_EQ(Hint(f.PanelE2), QStringLiteral("id1_text2"));
    EXPECT_EQ(Hint(f.MemoE2), QStringLiteral("id1_text2.txt"));
    EXPECT_EQ(Hint(f.PanelImgE1), QStringLiteral("id1_img1"));
    EXPECT_EQ(Hint(f.ImageE1), QStringLiteral("id1_img1.jpg"));
    EXPECT_EQ(f.MemoE1->Text(), QStringLiteral("替换此处内容"));

    // Drawing selects the first item that has an editor; the other frames must then be without a
    // bevel.
    EXPECT_EQ(f.Curctl, f.MemoE1);
    // The casts give the list one element type; a braced list of different widget classes would
    // not compile in a range for.
    for (QFrame* bevel : {static_cast<QFrame*>(f.MemoE2), static_cast<QFrame*>(f.ImageE1),
                          static_cast<QFrame*>(f.ImageE2), static_cast<QFrame*>(f.PanelVideo)})
        EXPECT_EQ(Bevel(bevel), TBevel::None) << bevel->objectName().toStdString();
    EXPECT_EQ(Bevel(f.MemoE1), TBevel::Soft);
    EXPECT_TRUE(f.PanelX->isEnabled());
    EXPECT_EQ(panelFields(), numbers({0, 0, 100, 30}));

    // 33% of 320 is 105.6: truncated, not rounded. The fields come from the pixels, not the text.
    SetAttrText(region("id1_text1"), "top", QStringLiteral("33%"));
    // 40% of 320 is exactly 128, so only the top value loses a fraction.
    SetAttrText(region("id1_text1"), "height", QStringLiteral("40%"));
    SetAttrText(region("id1_img1"), "top", QStringLiteral("33%"));
    redraw();
    EXPECT_EQ(f.PanelE1->geometry(), QRect(0, 105, 240, 128));
    EXPECT_EQ(f.PanelImgE1->geometry(), QRect(0, 105, 240, 128));
    // The top went from 33% to pixel 105, and 105 · 100 / 320 = 32.8 is cut to 32. The height
    // comes back whole: 128 · 100 / 320 = 40.
    EXPECT_EQ(panelFields(), numbers({0, 32, 100, 40}));
}

TEST_F(CanvasTest, FirstShownEditorIsSelectedAndTextLiesOverPicture) {
    // The second text editor first.
    putWorkFile(QStringLiteral("b.txt"), "b");
    // The first argument is the layout, the second the body. Both name id1_text2 first, so the
    // order of items and the numbering of the editors disagree.
    useDocument(
        QStringLiteral("<region id=\"id1_text2\" left=\"25%\" top=\"50%\" width=\"50%\" height=\"25%\"/>"
                       "<region id=\"id1_text1\" left=\"0%\" top=\"0%\" width=\"100%\" height=\"50%\"/>"),
        QStringLiteral("<par dur=\"10s\"><text region=\"id1_text2\" src=\"b.txt\"/>"
                       "<text region=\"id1_text1\" src=\"b.txt\"/></par>"));
    // The region's id picks the editor, the order of the items picks the selection: id1_text2
    // belongs to MemoE2 and comes first.
    EXPECT_EQ(form->Curctl, form->MemoE2);
    EXPECT_EQ(Bevel(form->MemoE2), TBevel::Soft);
    EXPECT_EQ(Bevel(form->MemoE1), TBevel::None);
    EXPECT_EQ(panelFields(), numbers({25, 50, 50, 25}));
    EXPECT_EQ(form->EDURX->text(), QStringLiteral("10"));
    // Among text panels the one drawn later lies higher, so here PanelE1 is above PanelE2.
    EXPECT_EQ(shownStack(), (QList<QWidget*>{form->PanelE2, form->PanelE1}));

    // Text over picture: the picture comes first and is selected, the text panel lies above it.
    makeFrame(form->ImgTonM);
    EXPECT_EQ(form->Curctl, form->ImageE1);
    EXPECT_EQ(Bevel(form->ImageE1), TBevel::Soft);
    EXPECT_EQ(shownStack(), (QList<QWidget*>{form->PanelImgE1, form->PanelE1}));
    // The text covers a quarter to three quarters of the height: 80 to 240 of 320.
    EXPECT_EQ(form->PanelE1->geometry(), QRect(0, 80, 240, 160));
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(CanvasTest, AudioOnlyFrameSelectsNothingAndWhitespaceIsSkipped) {
    makeFrame(form->ImgTMT);
    // Something must be selected beforehand, or the null selection below would prove nothing about
    // clearing it.
    ASSERT_EQ(form->Curctl, form->MemoE1);
    useDocument(QString(), QStringLiteral("<par>\r\n  <audio src=\"a.amr\"/>\r\n</par>"));
    EXPECT_EQ(form->Curctl, nullptr);
    EXPECT_FALSE(form->PanelX->isEnabled());
    EXPECT_TRUE(shownStack().isEmpty());
    // The par has no dur attribute, so the field is emptied instead of keeping the last frame's
    // duration.
    EXPECT_EQ(form->EDURX->text(), QString());
    for (QFrame* bevel : {static_cast<QFrame*>(form->MemoE1), static_cast<QFrame*>(form->ImageE1)})
        EXPECT_EQ(Bevel(bevel), TBevel::None);
    EXPECT_TRUE(form->BtnAudio->isEnabled());
    EXPECT_TRUE(modal->shown.empty());

    // Whitespace between the items of a hand-formatted document.
    putWorkFile(QStringLiteral("t.txt"), "t");
    // Lengths without a percent sign are pixels: width 120 and height 160 give a panel of just
    // that size.
    useDocument(
        QStringLiteral(
            "\r\n  <region id=\"id1_text\" left=\"0\" top=\"0\" width=\"120\" height=\"160\"/>\r\n"),
        QStringLiteral("\r\n<par dur=\"5s\">\r\n  <text region=\"id1_text\" src=\"t.txt\"/>\r\n</par>\r\n"));
    EXPECT_TRUE(modal->shown.empty());
    EXPECT_EQ(form->Curctl, form->MemoE1);
    EXPECT_EQ(form->PanelE1->geometry(), QRect(0, 0, 120, 160));
    EXPECT_EQ(form->MemoE1->Text(), QStringLiteral("t"));
}

TEST_F(CanvasTest, VideoWithoutFileShowsItsCaptionAndNoPlayer) {
    makeFrame(form->ImgVideoText);
    TFrmMain& f = *form;
    EXPECT_FALSE(f.PanelVideo->isHidden());
    EXPECT_EQ(f.PanelVideo->Caption(), QStringLiteral("双击击替换视频"));
    EXPECT_TRUE(f.MediaPlayer1->isHidden());
    EXPECT_TRUE(f.MediaPlayer1->FileName.isEmpty());
    // A frame with a video takes no separate sound, so both audio buttons are off, with or without
    // a video file.
    EXPECT_FALSE(f.BtnAudio->isEnabled());
    EXPECT_FALSE(f.BtnAudioClear->isEnabled());
    EXPECT_EQ(f.Curctl, f.PanelVideo);
    EXPECT_EQ(panelFields(), numbers({0, 0, 100, 50}));
    // The recorded call carries the path after the word, so the joined log is searched for the
    // part; a lookup in the list would only match a whole entry.
    EXPECT_FALSE(media->calls.join(u' ').contains(QStringLiteral("open")));
    EXPECT_EQ(media->display, f.PanelVideo);
    EXPECT_TRUE(media->calls.contains(QStringLiteral("rect 0,0,240,160")));

    // With a file the player shows it in the panel at the panel's size.
    SetAttrText(currentPar().child("video"), "src", QStringLiteral("clip.3gp"));
    // The log is emptied so that the comparison below covers this redraw alone.
    media->calls.clear();
    redraw();
    EXPECT_FALSE(f.MediaPlayer1->isHidden());
    // The order counts: the old file is closed before the new one is opened, and the picture is
    // put in the panel and sized only after playing has started.
    EXPECT_EQ(media->calls, (QStringList{"close", "open " + workPath() + "clip.3gp", "play", "display",
                                         "rect 0,0,240,160"}));
    EXPECT_FALSE(f.BtnAudio->isEnabled());
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(CanvasTest, AudioItemPlaysAndItsErrorLeavesTheFrameShown) {
    makeFrame(form->ImgText);
    pugi::xml_node par = currentPar();
    // The sound goes before the text item, so that a failure to open it comes while the text is
    // still to be drawn.
    par.insert_child_before("audio", par.first_child()).append_attribute("src") = "声音 1.amr";
    media->calls.clear();
    redraw();
    EXPECT_FALSE(form->MediaPlayer1->isHidden());
    // Sound alone needs no place to show, so no display or rect call follows.
    EXPECT_EQ(media->calls,
              (QStringList{"close", "open " + workPath() + QStringLiteral("声音 1.amr"), "play"}));
    EXPECT_TRUE(form->BtnAudio->isEnabled());
    // A sound has no editor on the canvas; the selection passes over it to the text.
    EXPECT_EQ(form->Curctl, form->MemoE1);

    // Leaving the frame stops the player.
    media->calls.clear();
    form->ResetEditors();
    EXPECT_EQ(media->calls, QStringList{"close"});
    EXPECT_TRUE(form->MediaPlayer1->isHidden());

    // The next open fails with this text, which has to reach the user unchanged.
    media->failOpenWith = QStringLiteral("无法识别的音频格式");
    modal->expectInformation();
    redraw();
    ASSERT_EQ(modal->shown.size(), 1u);
    EXPECT_EQ(modal->shown[0].caption, QStringLiteral("信息"));
    EXPECT_EQ(modal->shown[0].text, QStringLiteral("无法识别的音频格式"));
    EXPECT_FALSE(media->calls.contains(QStringLiteral("play")));
    // The item after the sound is still drawn and selected. A broken picture or text file, by
    // contrast, ends the drawing, as the next test shows.
    EXPECT_FALSE(form->PanelE1->isHidden());
    EXPECT_EQ(form->MemoE1->Text(), QStringLiteral("替换此处内容"));
    EXPECT_EQ(form->Curctl, form->MemoE1);
}

TEST_F(CanvasTest, BrokenPictureEndsTheDrawingWithItsName) {
    makeFrame(form->ImgTMT);
    const struct {
        const char* name;
        // Run inside the loop, after the document and both files have been put back, so the damage
        // of one case does not reach the next.
        std::function<void()> breakIt;
        const char* named;
        // A pointer to a member, because the table names the panel and the form is applied to it
        // later. It is null for the last item, which has nothing after it.
        TPanel* TFrmMain::*notDrawn;  // the editor of a later item
    } cases[] = {
        {"picture that is no picture", [&] { putWorkFile(QStringLiteral("id1_img1.jpg"), "not a jpeg"); },
         "id1_img1.jpg", &TFrmMain::PanelE2},
        {"picture file missing", [&] { QFile::remove(workPath() + QStringLiteral("id1_img1.jpg")); },
         "id1_img1.jpg", &TFrmMain::PanelE2},
        {"text file missing", [&] { QFile::remove(workPath() + QStringLiteral("id1_text2.txt")); },
         "id1_text2.txt", nullptr},
    };
    // Taken while the frame is whole; the cases below destroy this file or remove it.
    const QByteArray picture = workFile(QStringLiteral("id1_img1.jpg"));
    const QString document = SerializeDocument(form->xdoc);
    for (const auto& c : cases) {
        LoadDocumentText(form->xdoc, document, QStringLiteral("test"));
        putWorkFile(QStringLiteral("id1_img1.jpg"), picture);
        putWorkFile(QStringLiteral("id1_text2.txt"), kStartText);
        c.breakIt();
        // The record must be empty, since the check below asks for exactly one message per case.
        modal->shown.clear();
        modal->expectError();
        redraw();
        ASSERT_EQ(modal->messages().size(), 1) << c.name;
        EXPECT_TRUE(modal->messages()[0].contains(QString::fromUtf8(c.named)))
            << c.name << ": " << modal->messages()[0].toStdString();
        // What came before stays shown; what comes after is not drawn.
        EXPECT_FALSE(form->PanelE1->isHidden()) << c.name;
        // The first text was drawn and selected before the broken item was reached, and the
        // failure does not undo that.
        EXPECT_EQ(form->Curctl, form->MemoE1) << c.name;
        if (c.notDrawn) {
            EXPECT_TRUE(((*form).*c.notDrawn)->isHidden()) << c.name;
        }
    }
}

// A region with a side missing or no length lies where the viewer and tmstool place it.
TEST_F(CanvasTest, RegionWithoutASideLiesWhereEveryReaderPlacesIt) {
    makeFrame(form->ImgTMT);
    const QString document = SerializeDocument(form->xdoc);
    const struct {
        const char* name;
        const char* side;
        const char* value;  // nullptr: removed
        // A missing or unreadable left or top counts as 0. A missing height reaches to the bottom
        // edge: 320 − 96 = 224. The value 60px is treated as no length and is not taken as 60
        // pixels.
        QRect placed;
    } cases[] = {
        {"no left", "left", nullptr, QRect(0, 96, 240, 128)},
        {"no top", "top", nullptr, QRect(0, 0, 240, 128)},
        {"no height", "height", nullptr, QRect(0, 96, 240, 224)},
        {"a word for left", "left", "左", QRect(0, 96, 240, 128)},
        {"a unit the editor does not write", "left", "60px", QRect(0, 96, 240, 128)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading the whole document again brings back the sides an earlier case removed. It also
        // replaces the nodes, so the region is looked up anew afterwards.
        LoadDocumentText(form->xdoc, document, QStringLiteral("test"));
        if (c.value)
            SetAttrText(region("id1_img1"), c.side, QString::fromUtf8(c.value));
        else
            region("id1_img1").remove_attribute(c.side);
        modal->shown.clear();
        redraw();
        EXPECT_TRUE(modal->shown.empty());
        EXPECT_EQ(form->PanelImgE1->geometry(), c.placed);
        // The odd region does not stop the drawing: the item after the picture still appears.
        EXPECT_FALSE(form->PanelE2->isHidden());
        // The same document is read by the message reader, whose rectangle must equal the panel's,
        // so that the editor and the reader cannot drift apart.
        const mms::Message read = mms::ReadMessage(form->xdoc, mms::MessageSource::folder(workPath()));
        for (const mms::Item& item : read.frames[0].items)
            if (item.region.id == QLatin1String("id1_img1")) {
                EXPECT_EQ(item.region.rect, c.placed);
            }
    }
}

// A picture with a red left half and a blue right half.
QImage twoColours(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The painter is a temporary and ends with this statement, so the image is no longer being
    // painted on when it is returned. For an odd width the middle column stays blue.
    QPainter(&image).fillRect(0, 0, w / 2, h, Qt::red);
    return image;
}

// The colour a pixel is closest to: 'r', 'b', 'w' (white) or '?'.
char colourAt(const QImage& image, int x, int y) {
    // A point outside gives '-', which no case expects, so a control that is too small fails the
    // check instead of reading a wrong pixel.
    if (!image.rect().contains(x, y)) return '-';
    const QColor c = image.pixelColor(x, y);
    // The limits leave room for the small shifts of JPEG and scaling. A blend at the border of two
    // colours meets none of them, so the points checked lie well away from borders.
    if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return 'r';
    if (c.blue() > 200 && c.green() < 60 && c.red() < 60) return 'b';
    if (c.red() > 200 && c.green() > 200 && c.blue() > 200) return 'w';
    return '?';
}

TEST_F(CanvasTest, PictureIsDrawnByItsRegionsFit) {
    // A 240 × 80 panel (room 236 × 76) and a 300 × 100 picture: red up to x 149, then blue.
    makeFrame(form->ImgImg);
    // 25% of 320 gives the panel height of 80.
    SetAttrText(region("id1_img1"), "height", QStringLiteral("25%"));
    ASSERT_TRUE(twoColours(300, 100).save(workPath() + QStringLiteral("id1_img1.jpg"), "JPG", 100));
    const struct {
        const char* fit;
        // Both the image's Tag and the index in the fit list. An empty value and "Meet" give 3
        // like "hidden", so the words are matched with their case.
        int code;
        QSize panel;
        // Pixels of the rendered control: x, y, expected colour.
        std::vector<std::tuple<int, int, char>> pixels;
    } cases[] = {
        // Proportions kept: 228 × 76 centred, white margins at both sides.
        {"meet",
         0,
         {240, 80},
         {{1, 38, 'w'},
          {10, 38, 'r'},
          {110, 38, 'r'},
          {126, 38, 'b'},
          {226, 38, 'b'},
          {237, 38, 'w'},
          {118, 78, 'w'}}},
        // Stretched over the room; nothing beyond it.
        {"fill",
         1,
         {240, 80},
         {{1, 1, 'r'}, {1, 74, 'r'}, {140, 38, 'b'}, {234, 74, 'b'}, {238, 38, 'w'}, {118, 78, 'w'}}},
        // The panel grows to the picture, drawn at its own size.
        {"scroll", 2, {300, 100}, {{1, 98, 'r'}, {140, 90, 'r'}, {160, 90, 'b'}, {298, 98, 'b'}}},
        // Own size, cut at the right and bottom of the room.
        {"hidden",
         3,
         {240, 80},
         {{1, 1, 'r'}, {140, 38, 'r'}, {160, 38, 'b'}, {234, 74, 'b'}, {238, 38, 'w'}, {100, 78, 'w'}}},
        {"", 3, {240, 80}, {{140, 38, 'r'}, {238, 38, 'w'}, {100, 78, 'w'}}},
        {"Meet", 3, {240, 80}, {{140, 38, 'r'}, {238, 38, 'w'}}},
    };
    for (const auto& c : cases) {
        SetAttrText(region("id1_img1"), "fit", QString::fromLatin1(c.fit));
        // Each redraw must also undo the last fit: after scroll has grown the panel to 300 × 100,
        // hidden needs it back at 240 × 80.
        redraw();
        EXPECT_TRUE(modal->shown.empty());
        EXPECT_EQ(Tag(form->ImageE1), c.code) << c.fit;
        EXPECT_EQ(form->EFITX->currentIndex(), c.code) << c.fit;
        EXPECT_EQ(form->PanelImgE1->pos(), QPoint(0, 0)) << c.fit;
        EXPECT_EQ(form->PanelImgE1->size(), c.panel) << c.fit;
        // The picture as drawn, without the selection mark over its edge.
        form->ClearHighlight();
        const QImage shown = form->ImageE1->grab().toImage();
        // The points tell the fits apart: x 140 is red at the picture's own size but blue when it
        // is shrunk to the room.
        for (const auto& [x, y, colour] : c.pixels)
            EXPECT_EQ(colourAt(shown, x, y), colour) << c.fit << " at " << x << "," << y;
    }
}

// A photo taken a quarter turn left stands upright on the canvas, as on its tile and in the viewer:
// stored red then blue from the left, it shows blue above red, its proportions those of the
// upright photo.
TEST_F(CanvasTest, PhotoIsDrawnUprightByItsExifOrientation) {
    makeFrame(form->ImgImg);
    SetAttrText(region("id1_img1"), "height", QStringLiteral("25%"));
    SetAttrText(region("id1_img1"), "fit", QStringLiteral("meet"));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(twoColours(300, 100).save(&buffer, "JPG", 100));
    // Turned upright the 300 × 100 picture is 100 × 300. Fitted to a height of 76 it becomes 100 ·
    // 76 / 300 = 25 wide.
    WriteFile(workPath() + QStringLiteral("id1_img1.jpg"), WithOrientation(jpeg, 8));
    redraw();
    EXPECT_TRUE(modal->shown.empty());
    form->ClearHighlight();
    const QImage shown = form->ImageE1->grab().toImage();
    // 25 × 76 in the middle of the 236 × 76 room.
    EXPECT_EQ(colourAt(shown, 118, 10), 'b');
    EXPECT_EQ(colourAt(shown, 118, 68), 'r');
    // Without the turn the picture would be 228 wide, and both this point and the one at x 180
    // would be coloured.
    EXPECT_EQ(colourAt(shown, 60, 38), 'w');
    EXPECT_EQ(colourAt(shown, 180, 38), 'w');
}

// Style cases: attributes of the region and of root-layout, and what the memo gets.
struct StyleCase {
    const char* name;
    // Pairs of attribute name and value. A style attribute a case does not name is absent from the
    // node, which is not the same as being empty.
    std::vector<std::pair<const char*, const char*>> region, root;
    std::function<void(const TMemo&)> check;
};

TEST_F(CanvasTest, TextStyleTakesTheRegionThenRootLayoutThenDefaults) {
    makeFrame(form->ImgText);
    // An empty region value passes on to root-layout, and so does the colour "transparent". A word
    // such as "oblique" or "BOLD" does not pass on: it stands, means neither italic nor bold, and
    // hides the root's value.
    const StyleCase cases[] = {
        {"size from root",
         {{"font-size", ""}},
         {{"font-size", "12pt"}},
         [](const TMemo& m) { EXPECT_EQ(m.Font().Size, 12); }},
        {"region size first",
         {{"font-size", "10"}},
         {{"font-size", "12pt"}},
         [](const TMemo& m) { EXPECT_EQ(m.Font().Size, 10); }},
        {"no usable size",
         {{"font-size", "big"}},
         {{"font-size", ""}},
         [](const TMemo& m) { EXPECT_EQ(m.Font().Size, 8); }},
        {"colour from root",
         {{"color", "transparent"}},
         {{"color", "#0000FF"}},
         [](const TMemo& m) {
             // The six digits become the colour number as they are, and its lowest byte is red. So
             // #0000FF gives 0x000000FF, which the palette shows as red.
             EXPECT_EQ(m.Font().Color, 0x000000FF);
             EXPECT_EQ(m.palette().color(QPalette::Text), QColor(Qt::red));
         }},
        {"no usable colours",
         {{"color", "nocolour"}, {"background-color", ""}},
         {{"color", ""}, {"background-color", "#zz"}},
         [](const TMemo& m) {
             EXPECT_EQ(m.Font().Color, clWindowText);
             EXPECT_EQ(m.Color(), clWindow);
         }},
        {"background from root",
         {{"background-color", ""}},
         {{"background-color", "#00FF00"}},
         [](const TMemo& m) { EXPECT_EQ(m.Color(), 0x0000FF00); }},
        {"family from root, then Tahoma",
         {{"font-family", ""}},
         {{"font-family", "SimSun"}},
         [](const TMemo& m) { EXPECT_EQ(m.Font().Name, QStringLiteral("SimSun")); }},
        {"no family",
         {},
         {{"font-family", ""}},
         [](const TMemo& m) { EXPECT_EQ(m.Font().Name, QStringLiteral("Tahoma")); }},
        {"root italic",
         {{"font-style", ""}},
         {{"font-style", "italic"}},
         [](const TMemo& m) { EXPECT_TRUE(m.Font().Italic); }},
        {"oblique is used and is not italic",
         {{"font-style", "oblique"}},
         {{"font-style", "italic"}},
         [](const TMemo& m) { EXPECT_FALSE(m.Font().Italic); }},
        {"Italic is not italic",
         {{"font-style", "Italic"}},
         {},
         [](const TMemo& m) { EXPECT_FALSE(m.Font().Italic); }},
        {"bold",
         {{"font-weight", "bold"}},
         {},
         [](const TMemo& m) {
             EXPECT_TRUE(m.Font().Bold);
             // The font record and the font Qt paints with are separate, so both are checked.
             EXPECT_TRUE(m.font().bold());
         }},
        {"BOLD is not bold",
         {{"font-weight", "BOLD"}},
         {{"font-weight", "bold"}},
         [](const TMemo& m) { EXPECT_FALSE(m.Font().Bold); }},
        {"small caps",
         {{"font-variant", "small-caps"}},
         {},
         [](const TMemo& m) { EXPECT_EQ(m.Font().Pitch, TFontPitch::Variable); }},
        {"Small-Caps is not",
         {{"font-variant", "Small-Caps"}},
         {{"font-variant", "small-caps"}},
         [](const TMemo& m) { EXPECT_EQ(m.Font().Pitch, TFontPitch::Default); }},
    };
    pugi::xml_node text = region("id1_text");
    pugi::xml_node root = rootLayout();
    // Has to hold each attribute the cases set; one left out would stay on the node and leak into
    // the cases after it.
    const char* const styles[] = {"background-color", "color",        "font-size",  "font-family",
                                  "font-style",       "font-variant", "font-weight"};
    for (const StyleCase& c : cases) {
        // Every case starts from a memo styled otherwise, so that nothing passes by leftovers.
        TFont odd;
        odd.Name = QStringLiteral("Courier");
        odd.Size = 30;
        odd.Italic = odd.Bold = true;
        odd.Pitch = TFontPitch::Fixed;
        odd.Color = 0x00123456;
        form->MemoE1->SetFont(odd);
        form->MemoE1->SetColor(0x00654321);
        for (const char* s : styles) {
            text.remove_attribute(s);
            root.remove_attribute(s);
        }
        for (const auto& [name, value] : c.region) SetAttrText(text, name, QString::fromUtf8(value));
        for (const auto& [name, value] : c.root) SetAttrText(root, name, QString::fromUtf8(value));
        // Called directly on the memo, without a redraw, so only the two nodes decide the result.
        form->ApplyTextStyle(form->MemoE1, text);
        // The checks carry no message of their own; the trace puts the case's name into a failure.
        SCOPED_TRACE(c.name);
        c.check(*form->MemoE1);
    }

    // No region and no root-layout: the fixed defaults.
    root.parent().remove_child(root);
    // An empty pugixml node may be asked for attributes and has none, which stands for an item
    // without a region.
    form->ApplyTextStyle(form->MemoE1, pugi::xml_node());
    const TFont f = form->MemoE1->Font();
    EXPECT_EQ(f.Size, 8);
    EXPECT_EQ(f.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(f.Color, clWindowText);
    EXPECT_FALSE(f.Italic || f.Bold);
    EXPECT_EQ(f.Pitch, TFontPitch::Default);
    EXPECT_EQ(form->MemoE1->Color(), clWindow);
}

TEST_F(CanvasTest, VideoBackgroundTakesTheRegionThenRootLayoutThenTheWindowColour) {
    makeFrame(form->ImgVideo);
    const struct {
        const char* region;
        const char* root;
        // Written like the attribute's digits: "#123456" is 0x00123456. "transparent" counts as no
        // colour and passes on to root-layout, as it does for text.
        qint32 expected;
    } cases[] = {{"#123456", "#00FF00", 0x00123456},
                 {"", "#00FF00", 0x0000FF00},
                 {"transparent", "#00FF00", 0x0000FF00},
                 {"", "", clWindow}};
    pugi::xml_node video = region("id1_video");
    for (const auto& c : cases) {
        SetAttrText(video, "background-color", QString::fromLatin1(c.region));
        SetAttrText(rootLayout(), "background-color", QString::fromLatin1(c.root));
        redraw();
        EXPECT_EQ(form->PanelVideo->Color(), c.expected) << c.region << " / " << c.root;
        // The selection shows the same colour.
        EXPECT_EQ(form->ECOLORX->Color(), c.expected) << c.region << " / " << c.root;
    }
}

// Text editor n's controls and its item's file in a frame of the text, picture, text layout.
struct TextEditor {
    // Pointers to members, since the table is made once while each test has its own form.
    TMemo* TFrmMain::*memo;
    QPushButton* TFrmMain::*open;
    QPushButton* TFrmMain::*save;
    const char* file;
};
const TextEditor kTextEditors[] = {
    {&TFrmMain::MemoE1, &TFrmMain::BtnE11, &TFrmMain::BtnE12, "id1_text1.txt"},
    {&TFrmMain::MemoE2, &TFrmMain::BtnE21, &TFrmMain::BtnE22, "id1_text2.txt"},
};

TEST_F(CanvasTest, EveryKeyReleaseRewritesTheItemsFile) {
    makeFrame(form->ImgTMT);
    form->show();
    for (const TextEditor& e : kTextEditors) {
        TMemo* memo = (*form).*e.memo;
        const QString file = QString::fromLatin1(e.file);
        QByteArrayList written;
        // Notes the file's content at each key release. The expected lists hold only if the form
        // has already written the file when this runs.
        auto watch = QObject::connect(memo, &TMemo::KeyUp, [&] { written << workFile(file); });

        memo->selectAll();
        QTest::keyClick(memo, Qt::Key_Delete);
        // One release, one write. Clearing the memo leaves an empty file behind and does not
        // remove it.
        EXPECT_EQ(written, QByteArrayList{""}) << e.file;
        EXPECT_TRUE(QFile::exists(workPath() + file));

        written.clear();
        QTest::keyClicks(memo, QStringLiteral("ab"));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClick(memo, Qt::Key_C);
        QTest::keyClick(memo, Qt::Key_Left);
        // Five releases give five entries. Return is stored as CR LF, and the Left key rewrites
        // the file although the text is the same.
        EXPECT_EQ(written, (QByteArrayList{"a", "ab", "ab\r\n", "ab\r\nc", "ab\r\nc"})) << e.file;

        // A text ending in a line break keeps it; characters beyond GBK (a no-break space too)
        // are not lost.
        memo->moveCursor(QTextCursor::End);
        // Text put in by code releases no key, so nothing is written until the Shift key below is
        // let go.
        memo->insertPlainText(QStringLiteral("😀丂\u00A0\n"));
        QTest::keyRelease(memo, Qt::Key_Shift);
        // Characters within GBK take two bytes, like 81 40; those beyond it take the four-byte
        // form of GB18030, like 94 39 FC 36.
        EXPECT_EQ(workFile(file), QByteArray("ab\r\nc\x94\x39\xFC\x36\x81\x40\x81\x30\x84\x32\r\n"))
            << e.file;
        // The slot holds references to file and written, which end with this pass of the loop; a
        // later key in the same memo must not reach them.
        QObject::disconnect(watch);
    }
    // Both survive a reload.
    redraw();
    EXPECT_EQ(form->MemoE1->Text(), QStringLiteral("ab\nc😀丂\u00A0\n"));
    EXPECT_EQ(form->MemoE2->Text(), QStringLiteral("ab\nc😀丂\u00A0\n"));
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(CanvasTest, FailedWriteIsShownAndTheMemoKeepsItsText) {
    makeFrame(form->ImgTMT);
    form->show();
    // Without the work folder the file cannot be created, so the write of the next key release
    // fails.
    ASSERT_TRUE(QDir(workPath()).removeRecursively());
    modal->expectInformation();
    QTest::keyClick(form->MemoE2, Qt::Key_X);
    ASSERT_EQ(modal->shown.size(), 1u);
    EXPECT_EQ(modal->shown[0].caption, QStringLiteral("信息"));
    EXPECT_TRUE(modal->shown[0].text.contains(QStringLiteral("id1_text2.txt")));
    EXPECT_TRUE(form->MemoE2->Text().contains(u'x'));

    // The next key release tries again.
    ASSERT_TRUE(QDir().mkpath(workPath()));
    QTest::keyClick(form->MemoE2, Qt::Key_Y);
    // The retry writes the whole memo, so the x typed during the failure reaches the file together
    // with the y.
    EXPECT_EQ(codepage::decodeText(workFile(QStringLiteral("id1_text2.txt"))), form->MemoE2->Text());
    // Only the memo that was typed in is written; the other items' files do not come back with the
    // folder.
    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("id1_text2.txt")});
}

TEST_F(CanvasTest, OpenReadsByTheMarkAndWritesBackWithoutOne) {
    makeFrame(form->ImgTMT);
    const QString text = QStringLiteral("第一行 😀\n丂€");
    QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
    // Replacing changes a string in place, hence the copy: text keeps its plain LF for the
    // comparison with the memo.
    const QString lines = QString(text).replace(u'\n', QStringLiteral("\r\n"));
    // Goes by UTF-16 units, so the emoji is written as its two surrogates, each in the byte order
    // of its mark.
    for (QChar ch : lines) {
        const char lo = char(ch.unicode() & 0xFF), hi = char(ch.unicode() >> 8);
        utf16le += lo;
        utf16le += hi;
        utf16be += hi;
        utf16be += lo;
    }
    // A mark at the start decides the encoding; without one the bytes are read as GB18030, with 80
    // as the euro sign. A lone CR or LF is a line break just as CR LF is.
    const struct {
        const char* name;
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8(),
         text},
        {"UTF-16 LE", utf16le, text},
        {"UTF-16 BE", utf16be, text},
        {"no mark: GB18030, lone CR and LF", QByteArray("\xB5\xDA\r\x80\n\x81\x40"),
         QStringLiteral("第\n€\n丂")},
    };
    const QString chosen = appPath() + QStringLiteral("选 的.txt");
    for (const TextEditor& e : kTextEditors) {
        for (const auto& c : cases) {
            WriteFile(chosen, c.bytes);
            modal->expectOpenFile(chosen);
            ((*form).*e.open)->click();
            EXPECT_EQ(((*form).*e.memo)->Text(), c.shown) << c.name;
            // Whatever the chosen file's encoding, the item's file gets CR LF breaks and the
            // editor's own encoding, with no mark.
            EXPECT_EQ(workFile(QString::fromLatin1(e.file)),
                      codepage::encodeText(QString(c.shown).replace(u'\n', QStringLiteral("\r\n"))))
                << c.name;
            EXPECT_EQ(ReadAll(chosen), c.bytes) << c.name;
        }
    }
    // The last dialog's filter, as pairs of description and pattern divided by bars.
    EXPECT_EQ(modal->shown.back().text, QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*"));
    // The list of messages leaves out the file dialogs, which are only in shown.
    EXPECT_EQ(modal->messages(), QStringList());
    // Opening copies the content into the item's own file; the document does not point to the
    // chosen file.
    EXPECT_EQ(GetAttrText(currentPar().first_child(), "src"), QStringLiteral("id1_text1.txt"));
}

TEST_F(CanvasTest, OpenThatFailsOrIsCancelledChangesNothing) {
    makeFrame(form->ImgTMT);
    form->MemoE1->SetText(QStringLiteral("旧"));
    // Setting the text from code does not save it; the save button writes it, so that the file and
    // the memo agree at the start.
    form->BtnE12->click();
    const QByteArray saved = workFile(QStringLiteral("id1_text1.txt"));
    ASSERT_EQ(saved, codepage::encodeText(QStringLiteral("旧")));

    // No value stands for a cancelled dialog. The memo and file must come through both this and
    // the failed open unchanged.
    modal->expectOpenFile(std::nullopt);
    form->BtnE11->click();
    modal->expectOpenFile(appPath() + QStringLiteral("没有.txt"));
    modal->expectInformation();
    form->BtnE11->click();
    ASSERT_EQ(modal->messages().size(), 1);
    EXPECT_TRUE(modal->messages()[0].contains(QStringLiteral("没有.txt")));
    EXPECT_EQ(form->MemoE1->Text(), QStringLiteral("旧"));
    EXPECT_EQ(workFile(QStringLiteral("id1_text1.txt")), saved);
}

TEST_F(CanvasTest, HoverSelectsAnotherEditorOnlyAndNeverApplies) {
    makeFrame(form->ImgTMT);
    TFrmMain& f = *form;
    const QString document = f.Memo1->Text();
    // Unapplied edits.
    f.ELEFTX->setText(QStringLiteral("77"));
    f.ECOLORX->SetColor(0x00ABCDEF);
    f.EDURX->setText(QStringLiteral("9"));

    // Hovering over the editor already selected does nothing, so the unapplied 77 and the colour
    // survive. Selecting it again would refill the fields.
    hover(f.MemoE1);
    EXPECT_EQ(f.Curctl, f.MemoE1);
    EXPECT_EQ(f.ELEFTX->text(), QStringLiteral("77"));
    EXPECT_EQ(f.ECOLORX->Color(), 0x00ABCDEF);

    // The fit list goes from no entry to the picture's fit without anyone picking it.
    QSignalSpy picked(f.EFITX, &QComboBox::currentIndexChanged);
    // Two signals, because currentIndexChanged also reports changes made by code, while activated
    // reports only the user's choice.
    QSignalSpy activated(f.EFITX, &QComboBox::activated);
    ASSERT_EQ(f.EFITX->currentIndex(), -1);
    hover(f.ImageE1);
    EXPECT_EQ(f.Curctl, f.ImageE1);
    EXPECT_EQ(Bevel(f.ImageE1), TBevel::Soft);
    EXPECT_EQ(Bevel(f.MemoE2), TBevel::None);
    // The selection moved, so the unapplied 77 is replaced by the picture's own left value.
    EXPECT_EQ(panelFields(), numbers({0, 30, 100, 40}));
    EXPECT_EQ(f.ECOLORX->Color(), 0x00FFFFFF);
    EXPECT_FALSE(f.ECOLORX->isEnabled());
    EXPECT_FALSE(f.EFONTX->isEnabled());
    EXPECT_TRUE(f.EFITX->isEnabled());
    EXPECT_EQ(f.EFITX->currentIndex(), 0);
    // The duration belongs to the frame, not to one editor, so the unapplied 9 outlives the change
    // of selection.
    EXPECT_EQ(f.EDURX->text(), QStringLiteral("9"));

    hover(f.MemoE2);
    EXPECT_EQ(f.Curctl, f.MemoE2);
    EXPECT_EQ(panelFields(), numbers({0, 70, 100, 30}));
    EXPECT_TRUE(f.ECOLORX->isEnabled());
    EXPECT_TRUE(f.EFONTX->isEnabled());
    EXPECT_FALSE(f.EFITX->isEnabled());
    EXPECT_EQ(f.EFITX->currentIndex(), -1);
    EXPECT_EQ(f.EFONTX->Font(), f.MemoE2->Font());

    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(f.Memo1->Text(), document);
    // Neither the document text nor the file on disk took up the edits: hovering only selects.
    EXPECT_EQ(workFile(QStringLiteral("smil.smil")), codepage::toAnsi(document));
    EXPECT_TRUE(modal->shown.empty());
}

// What the canvas shows is what is sent: no colour carried over from the text shown before, a
// selected picture shows its mark, and a replaced picture keeps the place a fresh look gives it.
TEST_F(CanvasTest, CanvasShowsEachFrameAsItIsAfterAnyEditor) {
    makeFrame(form->ImgText);
    form->MemoE1MouseEnter(form->MemoE1);
    // Queues the font dialog's answer; the colour reaches the memo's palette when the update
    // button applies it.
    modal->expectFont(QFont(QStringLiteral("Tahoma"), 8), QColor(0x80, 0, 0));
    form->EFONTXClick();
    form->BtnUpdX->click();
    ASSERT_EQ(form->MemoE1->palette().color(QPalette::Text), QColor(0x80, 0, 0));
    makeFrame(form->ImgText);  // its region has no colour: the window's text colour, as the viewer's black
    EXPECT_EQ(form->MemoE1->palette().color(QPalette::Text),
              QApplication::palette(form->MemoE1).color(QPalette::Text));

    makeFrame(form->ImgImg);
    form->ImageE1MouseEnter(form->ImageE1);
    ASSERT_EQ(Bevel(form->ImageE1), TBevel::Soft);
    form->show();
    const QImage shown = form->PanelImgE1->grab().toImage();
    // Halfway down the left edge, where the mark of a selected picture must be visible over the
    // picture itself.
    const QColor corner = shown.pixelColor(0, shown.height() / 2);
    EXPECT_EQ(corner, QColor(0x33, 0x99, 0xFF)) << "the mark lies over the picture's edge";

    // Noted before the replacement, as the reference for the geometry and picture size after it.
    const QRect fresh = form->ImageE1->geometry();
    const QImage freshPicture = form->ImageE1->Picture();
    // The placeholder again, chosen as a file: drawn where a fresh look at the frame draws it.
    const QString again = appPath() + QStringLiteral("nopic.jpg");
    WriteFile(again, ReadAll(QStringLiteral(":/pictures/nopic.jpg")));
    modal->expectOpenFile(again);
    // Calls the double-click handler itself, which asks for a file and gets the placeholder's
    // copy.
    form->ImageE1DblClick(form->ImageE1);
    EXPECT_EQ(form->ImageE1->geometry(), fresh);
    EXPECT_EQ(form->ImageE1->Picture().size(), freshPicture.size());
    form->hide();
}

}  // namespace
