/*
 * Drives the two property groups of the editor form and compares the document, the canvas and the
 * written "smil.smil" with what was entered. The global group goes to the root-layout through
 * btnUpdLayOut; the element panel goes to the region of the selected element, Curctl, through
 * BtnUpdX. Hovering an element selects it and fills the panel, and both applies draw the canvas
 * again. Tests call Session.MarkSaved first where they need to see whether an apply counted as a
 * change, and queue dialog answers on modal before the click that opens the dialog.
 */
#include "common/message/document.h"
#include "common/ui/guard.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "tests/support/canvas_fixture.h"
#include "tests/support/test_files.h"

#include <QTest>

namespace {

// The helpers reach the document in two ways: setGeometry edits the tree directly, while
// setPanelFields only types into the panel, so nothing is written until BtnUpdX is pressed.
class PropertiesTest : public CanvasFixture {
protected:
    QString document() { return SerializeDocument(form->xdoc); }

    // The region's left, top, width and height as the document writes them.
    QStringList geometry(const char* id) {
        // The order left, top, width, height is shared by geometry, setGeometry, setPanelFields
        // and the expected lists; change it in all of them or in none.
        QStringList out;
        for (const char* side : {"left", "top", "width", "height"}) out << GetAttrText(region(id), side);
        return out;
    }
    // Bypasses the form, so the canvas and the panel keep their old values until an apply or
    // redraw() reads the document again. The texts are written as given, units included.
    void setGeometry(const char* id, const QStringList& sides) {
        const char* names[] = {"left", "top", "width", "height"};
        for (int i = 0; i < 4; ++i) SetAttrText(region(id), names[i], sides[i]);
    }
    void setPanelFields(const QStringList& texts) {
        QLineEdit* fields[] = {form->ELEFTX, form->ETOPX, form->EWIDTHX, form->EHEIGHTX};
        for (int i = 0; i < 4; ++i) fields[i]->setText(texts[i]);
    }

    // The SMIL tab and "smil.smil" show the document.
    void expectCommitted() {
        EXPECT_EQ(form->Memo1->Text(), document());
        EXPECT_EQ(mms::DecodeDocument(workFile(QStringLiteral("smil.smil"))), document());
    }
};

// A font as the font dialog gives it: window-text colour, variable pitch.
TFont Font(const char* name, int size, bool italic = false, bool bold = false) {
    // Color keeps its default here. A test that expects another font colour sets it on the result,
    // as the shared-dialog test does for blue.
    TFont f;
    f.Name = QString::fromLatin1(name);
    f.Size = size;
    f.Italic = italic;
    f.Bold = bold;
    f.Pitch = TFontPitch::Variable;
    return f;
}

// ---- The global group ----

TEST_F(PropertiesTest, ApplyButtonChecksTheSizeAndCentresTheCanvas) {
    makeFrame(form->ImgText);
    // The expected left is (366 - width) / 2, but never below 0: 240 gives 63, 300 gives 33, 100
    // gives 133, and 500 or 5000 gives 0. The refused texts come first, while the width is still
    // 240, so that is the value they fall back to. 99 is refused and 100 taken, which pins the
    // lower limit.
    const struct {
        const char* typed;
        const char* kept;
        int left;
    } cases[] = {{"abc", "240", 63},  {"99", "240", 63},   {"-5", "240", 63}, {" 300 ", "300", 33},
                 {"100", "100", 133}, {"5000", "5000", 0}, {"500", "500", 0}};
    for (const auto& c : cases) {
        // Makes HasSave() true, so that the check at the end of the loop shows whether this one
        // apply counted as a change.
        form->Session.MarkSaved(QString());
        const QString before = form->Memo1->Text();
        form->EWIDTH->setText(QString::fromLatin1(c.typed));
        press(form->btnUpdLayOut);
        EXPECT_EQ(form->EWIDTH->text(), QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(GetAttrText(rootLayout(), "width"), QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(form->PanelE->x(), c.left) << c.typed;
        EXPECT_EQ(form->PanelE->width(), form->TW) << c.typed;
        // An apply that leaves the document as it was is no change.
        EXPECT_EQ(form->HasSave(), form->Memo1->Text() == before) << c.typed;
    }
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(PropertiesTest, RegionsInPercentBecomePixelsOfTheNewSizeAndStayPut) {
    makeFrame(form->ImgTextImg);
    setGeometry("id1_text", {"33%", "0%", "33%", "50%"});
    form->EWIDTH->setText(QStringLiteral("480"));
    form->EHEIGHT->setText(QStringLiteral("640"));
    press(form->btnUpdLayOut);

    // 33% of 480 is 158.4, truncated.
    EXPECT_EQ(geometry("id1_text"), (QStringList{"158", "0", "158", "320"}));
    // The picture started at 0%, 50%, 100%, 50%; half of the new height 640 is 320. Both regions
    // are measured against the new size, not the old 240 by 320.
    EXPECT_EQ(geometry("id1_img1"), (QStringList{"0", "320", "480", "320"}));
    EXPECT_EQ(GetAttrText(region("id1_text"), "z-index"), QStringLiteral("0"));
    EXPECT_EQ(form->PanelE->size(), QSize(480, 640));
    // The canvas draws pixels through whole percent: 158 of 480 is 32%, drawn at 153.
    EXPECT_EQ(form->PanelE1->geometry(), QRect(153, 0, 153, 320));
    EXPECT_EQ(form->PanelImgE1->geometry(), QRect(0, 320, 480, 320));
    EXPECT_EQ(form->Curctl, form->MemoE1);
    expectCommitted();

    // Applying again without a change leaves every region as it is, byte for byte.
    const QString once = document();
    // Takes the file's bytes as well as the tree, so that a rewrite with other formatting would
    // show up too.
    const QByteArray file = workFile(QStringLiteral("smil.smil"));
    for (int again = 0; again < 2; ++again) {
        press(form->btnUpdLayOut);
        EXPECT_EQ(document(), once);
        EXPECT_EQ(workFile(QStringLiteral("smil.smil")), file);
        EXPECT_EQ(form->PanelE1->geometry(), QRect(153, 0, 153, 320));
    }

    // A new size: pixels go through percent of that size and back, each step truncated.
    form->EWIDTH->setText(QStringLiteral("240"));
    form->EHEIGHT->setText(QStringLiteral("320"));
    press(form->btnUpdLayOut);
    // 158 * 100 / 240 is 65.8, truncated to 65, and 65% of 240 is 156. The height 320 is 100% of
    // the new height and comes back as 320.
    EXPECT_EQ(geometry("id1_text"), (QStringList{"156", "0", "156", "320"}));
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(PropertiesTest, PixelRegionsKeepTheirTextWhileTheSizeStays) {
    makeFrame(form->ImgTextImg);
    // 33% of 240 is 79 pixels; the plain rule would give 76 and then 74 on the next applies.
    setGeometry("id1_text", {"33%", "0", " 40", "$A0"});
    press(form->btnUpdLayOut);
    EXPECT_EQ(geometry("id1_text"), (QStringList{"79", "0", " 40", "$A0"}));
    press(form->btnUpdLayOut);
    press(form->btnUpdLayOut);
    EXPECT_EQ(geometry("id1_text"), (QStringList{"79", "0", " 40", "$A0"}));
    // "$A0" is no length the readers take: the region reaches the message's foot, as they show it.
    EXPECT_EQ(form->PanelE1->geometry(), QRect(76, 0, 38, 320));
}

TEST_F(PropertiesTest, AudioItemIsPassedOver) {
    makeFrame(form->ImgText);
    pugi::xml_node par = currentPar();
    pugi::xml_node audio = par.append_child("audio");
    SetAttrText(audio, "src", QStringLiteral("声音.amr"));
    // A percentage that would turn into 79 if the apply treated the audio element like a region.
    SetAttrText(audio, "left", QStringLiteral("33%"));
    par.append_child(pugi::node_pcdata).set_value("\r\n");
    const QString before = NodeMarkup(audio);
    press(form->btnUpdLayOut);
    EXPECT_EQ(NodeMarkup(currentPar().child("audio")), before);
    // Shows that the apply did run and convert the text's region, so the unchanged audio is not
    // just the result of nothing happening.
    EXPECT_EQ(geometry("id1_text"), (QStringList{"0", "0", "240", "320"}));
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(PropertiesTest, RegionWithAnUnusableSideIsSkippedAndTheOthersConverted) {
    // Each case spoils one side and leaves the other three convertible, so the test can tell a
    // region skipped as a whole from one converted in part.
    const struct {
        const char* name;
        std::function<void(pugi::xml_node)> breakIt;
    } cases[] = {
        {"height missing", [](pugi::xml_node r) { r.remove_attribute("height"); }},
        {"left not whole", [](pugi::xml_node r) { SetAttrText(r, "left", QStringLiteral("12.5%")); }},
        {"width a word", [](pugi::xml_node r) { SetAttrText(r, "width", QStringLiteral("宽")); }},
        {"top beyond 32 bits",
         [](pugi::xml_node r) { SetAttrText(r, "top", QStringLiteral("99999999999")); }},
    };
    // The broken region is in frame 0; frame 1 is shown, so the canvas has nothing to say.
    makeFrame(form->ImgTextImg);
    makeFrame(form->ImgTextImg);
    ASSERT_EQ(form->Session.CurrentFrame, 1);
    for (const auto& c : cases) {
        // Puts all four sides back on both regions, including a height that the previous case
        // removed, so every case starts from the same percentages.
        setGeometry("id1_text", {"33%", "0%", "100%", "50%"});
        setGeometry("id2_text", {"33%", "0%", "100%", "50%"});
        c.breakIt(region("id1_text"));
        const QString broken = NodeMarkup(region("id1_text"));
        press(form->btnUpdLayOut);
        // Even the usable left of "33%" has to stay: a region is converted completely or not at
        // all.
        EXPECT_EQ(NodeMarkup(region("id1_text")), broken) << c.name;
        // In the first round this comes from percent. In later rounds the region already holds
        // these pixels and must keep them.
        EXPECT_EQ(geometry("id1_img1"), (QStringList{"0", "160", "240", "160"})) << c.name;
        EXPECT_EQ(geometry("id2_text"), (QStringList{"79", "0", "240", "160"})) << c.name;
        EXPECT_TRUE(modal->shown.empty()) << c.name;
    }
}

TEST_F(PropertiesTest, MissingRootLayoutIsMadeWhereItBelongs) {
    makeFrame(form->ImgText);
    // Each case lacks one more level than the one before, so the apply has to create root-layout,
    // then layout as well, then head as well. The first also demands that root-layout goes before
    // an existing region, the second that layout goes after an existing meta.
    const struct {
        const char* name;
        const char* before;
        const char* after;
    } cases[] = {
        {"no root-layout", "<smil><head><layout><region id=\"r\"/></layout></head><body/></smil>",
         "<smil><head><layout><root-layout/><region id=\"r\"/></layout></head><body/></smil>"},
        {"no layout", "<smil><head><meta/></head><body/></smil>",
         "<smil><head><meta/><layout><root-layout/></layout></head><body/></smil>"},
        {"no head", "<smil><body/></smil>",
         "<smil><head><layout><root-layout/></layout></head><body/></smil>"},
    };
    form->EWIDTH->setText(QStringLiteral("320"));
    for (const auto& c : cases) {
        // Replaces the whole tree, so nodes fetched in an earlier round must not be used again;
        // rootLayout() is asked anew after the apply.
        LoadDocumentText(form->xdoc, QString::fromLatin1(c.before), QStringLiteral("test"));
        ui::guarded(form.get(), [this] { form->btnUpdLayOutClick(); })();
        pugi::xml_node root = rootLayout();
        ASSERT_TRUE(root) << c.name;
        EXPECT_EQ(GetAttrText(root, "width"), QStringLiteral("320")) << c.name;
        EXPECT_EQ(GetAttrText(root, "font-family"), QStringLiteral("Tahoma")) << c.name;
        // Without the attributes, the elements stand where the document had room for them.
        while (root.first_attribute()) root.remove_attribute(root.first_attribute());
        EXPECT_EQ(document(), QString::fromLatin1(c.after)) << c.name;
        EXPECT_EQ(form->PanelE->width(), 320) << c.name;
    }
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(PropertiesTest, GlobalDialogsOpenOnTheirLastAnswerAndWriteOnlyOnApply) {
    makeFrame(form->ImgText);
    const QString before = document();

    modal->expectColor(QColor(255, 0, 0));
    click(form->ECOLOR);
    EXPECT_EQ(modal->lastInitialColor, QColor(Qt::black));
    // Colour numbers hold red in the lowest byte and blue in the highest, so QColor(255, 0, 0)
    // becomes 0x0000FF. The font sample takes the same value as its background.
    EXPECT_EQ(form->ECOLOR->Color(), 0x0000FF);
    EXPECT_EQ(form->EFONT->Color(), 0x0000FF);

    modal->expectFont(QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold));
    click(form->EFONT);
    EXPECT_EQ(modal->lastInitialFont.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(modal->lastInitialFont.pointSize(), 8);
    EXPECT_EQ(form->EFONT->Font(), Font("DejaVu Sans", 12, false, true));
    // Both dialogs have been accepted by now, yet they changed only the swatch and the sample. The
    // document waits for the apply button.
    EXPECT_EQ(document(), before);

    // Cancelled dialogs change nothing; they open on what they gave last.
    modal->expectColor(std::nullopt).expectFont(std::nullopt);
    click(form->ECOLOR);
    click(form->EFONT);
    EXPECT_EQ(modal->lastInitialColor, QColor(255, 0, 0));
    EXPECT_EQ(modal->lastInitialFont.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(modal->lastInitialFont.pointSize(), 12);
    EXPECT_EQ(form->ECOLOR->Color(), 0x0000FF);
    EXPECT_EQ(form->EFONT->Font(), Font("DejaVu Sans", 12, false, true));
    EXPECT_EQ(document(), before);

    form->EWIDTH->setText(QStringLiteral("320"));
    form->EHEIGHT->setText(QStringLiteral("480"));
    press(form->btnUpdLayOut);
    pugi::xml_node root = rootLayout();
    // Colours are written as the hex digits of the colour number. "#FF000008" is the font's
    // window-text colour, which the dialogs left alone, and "small-caps" stands for the variable
    // pitch.
    const std::pair<const char*, const char*> written[] = {{"width", "320"},
                                                           {"height", "480"},
                                                           {"background-color", "#0000FF"},
                                                           {"color", "#FF000008"},
                                                           {"font-size", "12"},
                                                           {"font-family", "DejaVu Sans"},
                                                           {"font-style", ""},
                                                           {"font-variant", "small-caps"},
                                                           {"font-weight", "bold"}};
    for (const auto& [name, value] : written)
        EXPECT_EQ(GetAttrText(root, name), QString::fromUtf8(value)) << name;
    EXPECT_EQ(form->PanelE->Color(), 0x0000FF);
    EXPECT_EQ(form->PanelE->size(), QSize(320, 480));
    // The text takes the message's font and colour.
    EXPECT_EQ(form->MemoE1->Color(), 0x0000FF);
    EXPECT_EQ(form->MemoE1->Font(), Font("DejaVu Sans", 12, false, true));
    expectCommitted();
}

// ---- The element panel ----

TEST_F(PropertiesTest, HoveringSelectsAndReplacesEveryFilledField) {
    makeFrame(form->ImgTextImg);
    ASSERT_EQ(form->Curctl, form->MemoE1);
    // Lets HasSave() further down prove that neither hovering nor filling the panel counted as a
    // change.
    form->Session.MarkSaved(QString());
    const QString before = document();

    // Unapplied edits: fields, a colour and a font.
    setPanelFields({"7", "8", "9", "10"});
    // The answers are used in the order they were queued, so the colour swatch has to be clicked
    // before the font sample.
    modal->expectColor(QColor(0, 255, 0)).expectFont(QFont(QStringLiteral("DejaVu Serif"), 20));
    click(form->ECOLORX);
    click(form->EFONTX);
    ASSERT_EQ(form->ECOLORX->Color(), 0x00FF00);

    // The selected element again: nothing happens.
    hover(form->MemoE1);
    // Hovering the element that is already selected must not refill the panel, or a passing mouse
    // would wipe edits not yet applied.
    EXPECT_EQ(panelFields(), (QStringList{"7", "8", "9", "10"}));
    EXPECT_EQ(form->ECOLORX->Color(), 0x00FF00);
    EXPECT_EQ(form->EFONTX->Font(), Font("DejaVu Serif", 20));

    // Another element: every field is its own, the edits are gone.
    hover(form->ImageE1);
    EXPECT_EQ(form->Curctl, form->ImageE1);
    EXPECT_EQ(panelFields(), (QStringList{"0", "50", "100", "50"}));
    // A picture has no colour or font to choose, so the swatch shows white, the sample shows a
    // default font, and both are disabled. The fit list is the opposite: enabled for a picture.
    EXPECT_EQ(form->ECOLORX->Color(), 0xFFFFFF);
    EXPECT_EQ(form->EFONTX->Font(), TFont());
    EXPECT_EQ(form->EFONTX->Color(), 0xFFFFFF);
    EXPECT_FALSE(form->ECOLORX->isEnabled());
    EXPECT_FALSE(form->EFONTX->isEnabled());
    EXPECT_EQ(form->EFITX->currentIndex(), 0);
    EXPECT_TRUE(form->EFITX->isEnabled());

    // Filling the fit list is no user's pick: nothing was applied.
    EXPECT_EQ(document(), before);
    EXPECT_TRUE(form->HasSave());

    // A disabled swatch or sample opens no dialog (the script would fail on one).
    click(form->ECOLORX);
    click(form->EFONTX);
    EXPECT_TRUE(modal->done());
}

TEST_F(PropertiesTest, ApplyOnAPictureWritesTheWindowFontAndTheFit) {
    makeFrame(form->ImgTextImg);
    hover(form->ImageE1);
    form->Session.MarkSaved(QString());
    press(form->BtnUpdX);
    pugi::xml_node r = region("id1_img1");
    // The picture's swatch and font sample are disabled, but the apply still writes what they
    // show: white, and the default font in the window-text colour.
    const std::pair<const char*, const char*> written[] = {{"background-color", "#FFFFFF"},
                                                           {"color", "#FF000008"},
                                                           {"font-size", "8"},
                                                           {"font-family", "Tahoma"},
                                                           {"font-style", ""},
                                                           {"font-variant", ""},
                                                           {"font-weight", ""},
                                                           {"fit", "meet"}};
    for (const auto& [name, value] : written) {
        // Presence is checked separately because three of the expected values are empty, and those
        // attributes still have to be there.
        EXPECT_TRUE(r.attribute(name)) << name;
        EXPECT_EQ(GetAttrText(r, name), QString::fromLatin1(value)) << name;
    }
    // The panel works in percent, so its apply leaves the region in percent, whereas the global
    // apply turns regions into pixels.
    EXPECT_EQ(geometry("id1_img1"), (QStringList{"0%", "50%", "100%", "50%"}));
    EXPECT_FALSE(form->HasSave());
    // Drawn again and selected again.
    EXPECT_EQ(form->Curctl, form->ImageE1);
    EXPECT_EQ(Bevel(form->ImageE1), TBevel::Soft);
    expectCommitted();
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(PropertiesTest, ElementDialogsShareTheGlobalOnesAndWriteOnlyOnApply) {
    makeFrame(form->ImgTextImg);
    const QString before = document();
    modal->expectColor(QColor(0, 0, 255));
    // This answer goes to the global group. The element's swatch below must then open on blue,
    // which shows that both use one colour dialog.
    click(form->ECOLOR);

    // Text 1 is selected: the shared dialogs open on what they gave last.
    modal->expectColor(QColor(0, 128, 0));
    click(form->ECOLORX);
    EXPECT_EQ(modal->lastInitialColor, QColor(0, 0, 255));
    EXPECT_EQ(form->ECOLORX->Color(), 0x008000);
    EXPECT_EQ(form->EFONTX->Color(), 0x008000);

    QFont chosen(QStringLiteral("DejaVu Serif"), 14);
    chosen.setItalic(true);
    // Blue, picked with the font dialog's own colour button.
    modal->expectFont(chosen, QColor(0, 0, 255));
    click(form->EFONTX);
    // The colour dialog has been used twice by now, but the font dialog not yet, so it still opens
    // on its starting font.
    EXPECT_EQ(modal->lastInitialFont.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(modal->lastInitialFont.pointSize(), 8);
    TFont blue = Font("DejaVu Serif", 14, true);
    // Blue sits in the highest byte of the colour number. The text colour comes from the font
    // dialog's answer, the background from the swatch, so the region ends up with both.
    blue.Color = 0xFF0000;
    EXPECT_EQ(form->EFONTX->Font(), blue);
    EXPECT_EQ(document(), before);

    press(form->BtnUpdX);
    pugi::xml_node r = region("id1_text");
    const std::pair<const char*, const char*> written[] = {{"background-color", "#008000"},
                                                           {"color", "#FF0000"},
                                                           {"font-size", "14"},
                                                           {"font-family", "DejaVu Serif"},
                                                           {"font-style", "italic"},
                                                           {"font-variant", "small-caps"},
                                                           {"font-weight", ""}};
    for (const auto& [name, value] : written)
        EXPECT_EQ(GetAttrText(r, name), QString::fromLatin1(value)) << name;
    // The fit belongs to pictures; applying to a text or a video adds no such attribute.
    EXPECT_FALSE(r.attribute("fit"));
    EXPECT_EQ(form->MemoE1->Color(), 0x008000);
    EXPECT_EQ(form->MemoE1->Font(), blue);
    EXPECT_EQ(form->Curctl, form->MemoE1);
    EXPECT_EQ(form->ECOLORX->Color(), 0x008000);
    // The global group still holds its own colour.
    EXPECT_EQ(form->ECOLOR->Color(), 0xFF0000);
    expectCommitted();

    // The video has a colour dialog and no font dialog.
    makeFrame(form->ImgVideoText);
    ASSERT_EQ(form->Curctl, form->PanelVideo);
    EXPECT_TRUE(form->ECOLORX->isEnabled());
    EXPECT_FALSE(form->EFONTX->isEnabled());
    modal->expectColor(QColor(255, 255, 0));
    click(form->ECOLORX);
    // The sample is disabled for a video and no font answer is queued, so a dialog opening here
    // would fail the test.
    click(form->EFONTX);
    press(form->BtnUpdX);
    // Yellow is full red and full green, the two lower bytes, which gives 0x00FFFF and the text
    // "#00FFFF".
    EXPECT_EQ(GetAttrText(region("id2_video"), "background-color"), QStringLiteral("#00FFFF"));
    EXPECT_EQ(form->PanelVideo->Color(), 0x00FFFF);
    EXPECT_FALSE(region("id2_video").attribute("fit"));
}

TEST_F(PropertiesTest, FontPitchFollowsTheChosenFont) {
    makeFrame(form->ImgText);
    // The pitch travels in the font-variant attribute: "small-caps" for variable, empty for fixed.
    // The fixed font comes second, so its apply also has to clear the value left by the first.
    const struct {
        const char* family;
        TFontPitch pitch;
        const char* variant;
    } cases[] = {{"DejaVu Sans", TFontPitch::Variable, "small-caps"},
                 {"DejaVu Sans Mono", TFontPitch::Fixed, ""}};
    for (const auto& c : cases) {
        modal->expectFont(QFont(QString::fromLatin1(c.family), 9));
        click(form->EFONTX);
        EXPECT_EQ(form->EFONTX->Font().Pitch, c.pitch) << c.family;
        press(form->BtnUpdX);
        EXPECT_EQ(GetAttrText(region("id1_text"), "font-variant"), QString::fromLatin1(c.variant))
            << c.family;
    }
}

TEST_F(PropertiesTest, TextWithANonItalicFontTakesTheMessageItalicAgain) {
    makeFrame(form->ImgText);
    QFont italic(QStringLiteral("Tahoma"), 8);
    italic.setItalic(true);
    modal->expectFont(italic);
    click(form->EFONT);
    press(form->btnUpdLayOut);
    // The message's italic has to reach the text before the region gets a font of its own;
    // otherwise the last checks would prove nothing.
    ASSERT_TRUE(form->MemoE1->Font().Italic);

    modal->expectFont(QFont(QStringLiteral("Tahoma"), 10));
    click(form->EFONTX);
    EXPECT_FALSE(form->EFONTX->Font().Italic);
    press(form->BtnUpdX);
    EXPECT_TRUE(region("id1_text").attribute("font-style"));
    EXPECT_EQ(GetAttrText(region("id1_text"), "font-style"), QString());
    EXPECT_EQ(GetAttrText(region("id1_text"), "font-size"), QStringLiteral("10"));
    // An empty font-style in the region does not override the message's italic when the text is
    // drawn, while the region's own size of 10 does replace the message's 8.
    EXPECT_TRUE(form->MemoE1->Font().Italic);
    EXPECT_EQ(form->MemoE1->Font().Size, 10);
}

TEST_F(PropertiesTest, PickingAFitAppliesTheWholePanel) {
    makeFrame(form->ImgImg);
    ASSERT_EQ(form->Curctl, form->ImageE1);
    ASSERT_EQ(form->EFITX->currentIndex(), 0);
    // Edits a region field and the duration without applying them, so the later checks can show
    // that picking a fit writes the whole panel and not just the fit.
    form->ELEFTX->setText(QStringLiteral("10"));
    form->EDURX->setText(QStringLiteral("7"));

    // Set by the program: nothing is applied.
    const QString before = document();
    // Qt reports a change of index for program and user alike, but activation only for the user.
    // An apply tied to the former would run each time the panel is filled.
    form->EFITX->setCurrentIndex(2);
    EXPECT_EQ(document(), before);
    form->EFITX->setCurrentIndex(0);

    // Picked by the user.
    form->EFITX->setFocus();
    // One step down from index 0 picks index 1, "fill". This is why the list was put back to 0
    // above.
    QTest::keyClick(form->EFITX, Qt::Key_Down);
    EXPECT_EQ(GetAttrText(region("id1_img1"), "fit"), QStringLiteral("fill"));
    EXPECT_EQ(GetAttrText(region("id1_img1"), "left"), QStringLiteral("10%"));
    EXPECT_EQ(GetAttrText(currentPar(), "dur"), QStringLiteral("7s"));
    EXPECT_EQ(GetAttrText(region("id1_img1"), "font-family"), QStringLiteral("Tahoma"));
    EXPECT_EQ(form->Curctl, form->ImageE1);
    EXPECT_EQ(form->EFITX->currentIndex(), 1);
    // The element carries its fit as the index in the list, so the tag has to agree with EFITX
    // after the redraw.
    EXPECT_EQ(Tag(form->ImageE1), 1);
    expectCommitted();
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(PropertiesTest, DurationIsWrittenInSecondsOrRestored) {
    makeFrame(form->ImgText);
    EXPECT_EQ(form->EDURX->text(), QStringLiteral("5"));
    // The cases build on each other: a refused text brings back the last duration accepted. "2.5"
    // falls back to the initial 5, and those after "8" fall back to 8 until " 12" is taken.
    // Reordering them changes the expected values.
    const struct {
        const char* typed;
        const char* dur;
        const char* shown;
    } cases[] = {{"2.5", "5s", "5"},
                 {"8", "8s", "8"},
                 {"abc", "8s", "8"},
                 {"", "8s", "8"},
                 // Whole numbers to the panel's syntax, but no duration any reader plays.
                 {"$10", "8s", "8"},
                 {"0x10", "8s", "8"},
                 {"-5", "8s", "8"},
                 {"+3", "8s", "8"},
                 {"0", "8s", "8"},
                 {" 12", "12s", "12"}};
    for (const auto& c : cases) {
        form->EDURX->setText(QString::fromLatin1(c.typed));
        press(form->BtnUpdX);
        EXPECT_EQ(GetAttrText(currentPar(), "dur"), QString::fromLatin1(c.dur)) << c.typed;
        EXPECT_EQ(form->EDURX->text(), QString::fromLatin1(c.shown)) << c.typed;
    }

    // Durations written elsewhere: whole seconds show as seconds and go back as such on the next
    // apply; any other stays as written.
    const struct {
        const char* written;
        const char* shown;
        const char* applied;
    } others[] = {
        {"5000ms", "5", "5s"}, {"2000ms", "2", "2s"}, {"1.5s", "1.5s", "1.5s"}, {"0:00:03", "3", "3s"}};
    for (const auto& c : others) {
        SetAttrText(currentPar(), "dur", QString::fromLatin1(c.written));
        // The duration was set directly in the tree, so the panel has to be filled again before it
        // can show it.
        redraw();
        EXPECT_EQ(form->EDURX->text(), QString::fromLatin1(c.shown)) << c.written;
        press(form->BtnUpdX);
        EXPECT_EQ(GetAttrText(currentPar(), "dur"), QString::fromLatin1(c.applied)) << c.written;
        EXPECT_EQ(form->EDURX->text(), QString::fromLatin1(c.shown)) << c.written;
    }

    // A new frame's duration follows the same rule: a refused one is the default.
    for (const char* typed : {"$10", "-5"}) {
        // EDUR is the duration for new frames, EDURX the one of the current frame. A refused EDUR
        // falls back to 5 and not to the previous frame's value.
        form->EDUR->setText(QString::fromLatin1(typed));
        makeFrame(form->ImgText);
        EXPECT_EQ(GetAttrText(currentPar(), "dur"), QStringLiteral("5s")) << typed;
        EXPECT_EQ(form->EDUR->text(), QStringLiteral("5")) << typed;
    }
}

TEST_F(PropertiesTest, GeometryIsWrittenAsTypedOrLeftAlone) {
    makeFrame(form->ImgTextImg);
    hover(form->ImageE1);
    ASSERT_EQ(panelFields(), (QStringList{"0", "50", "100", "50"}));
    // No range is enforced: a negative left and a height above 100 are both written. The leading
    // space in " 50" also stays in the attribute, though the field shows "50" afterwards.
    setPanelFields({"-10", "0", " 50", "250"});
    press(form->BtnUpdX);
    EXPECT_EQ(geometry("id1_img1"), (QStringList{"-10%", "0%", " 50%", "250%"}));
    // On the 240 by 320 canvas, -10% is -24, 50% is 120 and 250% is 800.
    EXPECT_EQ(form->PanelImgE1->geometry(), QRect(-24, 0, 120, 800));
    EXPECT_EQ(panelFields(), (QStringList{"-10", "0", "50", "250"}));

    // No whole number: the attribute stays, the other fields are still applied.
    setPanelFields({"12.5", "abc", "", "60"});
    press(form->BtnUpdX);
    EXPECT_EQ(geometry("id1_img1"), (QStringList{"-10%", "0%", " 50%", "60%"}));
    EXPECT_EQ(panelFields(), (QStringList{"-10", "0", "50", "60"}));
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(PropertiesTest, ApplyingWithoutAnEditMovesNothing) {
    makeFrame(form->ImgTextImg);
    // Values whose percentage on the panel differs from the text in the document: 33% of 240 is
    // drawn at 79, and 79 of 240 reads back as 32%. Writing unedited fields back would therefore
    // move the region a little with every apply.
    setGeometry("id1_text", {"33%", "33%", "100%", "50%"});
    setGeometry("id1_img1", {"79", "$A0", "33%", " 50%"});
    redraw();
    // 33% is drawn at 79 and 105 pixels, which the fields show as 32 percent.
    ASSERT_EQ(panelFields(), (QStringList{"32", "32", "100", "50"}));

    for (QWidget* element : {static_cast<QWidget*>(form->MemoE1), static_cast<QWidget*>(form->ImageE1)}) {
        hover(element);
        press(form->BtnUpdX);
        // Taken after the first apply, because that one may still add the style attributes. From
        // then on another apply must change nothing.
        const QString once = document();
        press(form->BtnUpdX);
        EXPECT_EQ(document(), once) << element->objectName().toStdString();
    }
    EXPECT_EQ(geometry("id1_text"), (QStringList{"33%", "33%", "100%", "50%"}));
    EXPECT_EQ(geometry("id1_img1"), (QStringList{"79", "$A0", "33%", " 50%"}));
    EXPECT_EQ(form->PanelE1->geometry(), QRect(79, 105, 240, 160));
    // The style is written as the panel shows it.
    EXPECT_EQ(GetAttrText(region("id1_text"), "background-color"), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(GetAttrText(region("id1_text"), "font-family"), QStringLiteral("Tahoma"));
    EXPECT_EQ(GetAttrText(region("id1_img1"), "fit"), QStringLiteral("meet"));
    expectCommitted();
}

TEST_F(PropertiesTest, ItemOrRegionThatCannotBeFoundGetsNothingWritten) {
    // Gives the src of the text item in both documents below a file to refer to.
    putWorkFile(QStringLiteral("t.txt"), "t");
    // A text item under another element name, as a document made elsewhere may have it.
    useDocument(
        QStringLiteral("<region id=\"id1_text\" left=\"0%\" top=\"0%\" width=\"100%\" height=\"50%\"/>"),
        QStringLiteral("<par dur=\"5s\"><ref region=\"id1_text\" src=\"t.txt\"/></par>"));
    ASSERT_EQ(form->Curctl, form->MemoE1);

    // Fills the panel with values that differ from the document and applies. Nothing may be
    // written, and the typed texts have to stay, which shows that the panel was not filled again
    // either. HasSave() staying true shows that no change was recorded.
    const auto tryApply = [this](const char* name) {
        const QString before = document();
        const QByteArray file = workFile(QStringLiteral("smil.smil"));
        form->Session.MarkSaved(QString());
        setPanelFields({"1", "2", "3", "4"});
        form->EDURX->setText(QStringLiteral("9"));
        press(form->BtnUpdX);
        EXPECT_EQ(document(), before) << name;
        EXPECT_EQ(workFile(QStringLiteral("smil.smil")), file) << name;
        EXPECT_EQ(panelFields(), (QStringList{"1", "2", "3", "4"})) << name;
        EXPECT_EQ(form->EDURX->text(), QStringLiteral("9")) << name;
        EXPECT_TRUE(form->HasSave()) << name;
    };
    // The canvas draws the ref element as text and selects it, but the apply finds no text item
    // for it and gives up.
    tryApply("no text item");

    // The region went away after the frame was drawn.
    useDocument(
        QStringLiteral("<region id=\"id1_text\" left=\"0%\" top=\"0%\" width=\"100%\" height=\"50%\"/>"),
        QStringLiteral("<par dur=\"5s\"><text region=\"id1_text\" src=\"t.txt\"/></par>"));
    ASSERT_EQ(form->Curctl, form->MemoE1);
    // Removes the region from the tree only. The canvas still shows the element and keeps it
    // selected, so the apply has to look the region up again and cope with not finding it.
    region("id1_text").parent().remove_child(region("id1_text"));
    tryApply("no region");

    // No selected element, or no current frame.
    form->Curctl = nullptr;
    tryApply("nothing selected");
    // Selects the text again, so that the missing current frame is the only thing wrong in the
    // last case.
    hover(form->MemoE1);
    form->Session.CurrentFrame = -1;
    tryApply("no frame");
    EXPECT_TRUE(modal->shown.empty());
}

}  // namespace
