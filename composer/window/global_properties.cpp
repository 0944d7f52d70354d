// The message's size, background colour and default font, written into root-layout.

#include "common/codepage/text_fields.h"
#include "common/message/message.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "composer/window/UnitFrmMain.h"

Look LookOf(qint32 background, const TFont& font) {
    Look look;
    look.background = background;
    look.family = font.Name;
    look.points = font.Size;
    look.color = font.Color;
    look.italic = font.Italic;
    look.bold = font.Bold;
    // A proportional font picked in the font dialog has variable pitch.
    look.smallCaps = font.Pitch == TFontPitch::Variable;
    return look;
}

GlobalProperties TFrmMain::GlobalFields() {
    EWIDTH->setText(TrimControls(EWIDTH->text()));
    EHEIGHT->setText(TrimControls(EHEIGHT->text()));
    // Not a whole number, beyond 32 bits or below 100: back to the defaults.
    qint32 width = 0, height = 0;
    if (!TryStrToInt(EWIDTH->text(), width) || width < 100) {
        EWIDTH->setText(QStringLiteral("240"));
        width = 240;
    }
    if (!TryStrToInt(EHEIGHT->text(), height) || height < 100) {
        EHEIGHT->setText(QStringLiteral("320"));
        height = 320;
    }
    // In decimal, as every reader takes a size ("$1F4" is no length to them).
    EWIDTH->setText(QString::number(width));
    EHEIGHT->setText(QString::number(height));
    return {QSize(width, height), LookOf(ECOLOR->Color(), EFONT->Font())};
}

void TFrmMain::ShowMessageArea(qint32 width, qint32 height) {
    TW = width;
    TH = height;
    PanelE->resize(width, height);
    const int clientWidth = ScrollBoxE->ClientWidth();
    const int clientHeight = ScrollBoxE->ClientHeight();
    PanelE->move(width < clientWidth ? (clientWidth - width) / 2 : 0,
                 height < clientHeight ? (clientHeight - height) / 2 : 0);
    PanelE->SetColor(ECOLOR->Color());
    ScrollBoxE->UpdateRange();
}

void TFrmMain::TakeGlobalProperties() {
    const pugi::xml_node root = FindRootLayout(xdoc);
    // Pixels in any unit the core reads ("320", "320px"); below 100 the apply would refuse them.
    for (const auto& [name, field] : {std::pair{"width", EWIDTH}, std::pair{"height", EHEIGHT}}) {
        const std::optional<mms::Length> side = mms::ParseLength(GetAttrText(root, name));
        if (side && !side->percent && side->value >= 100)
            field->setText(QString::number(qint32(side->value)));
    }
    // Where the message gives no look of its own, the one every reader shows (white, Tahoma 8
    // points), not what the fields held for the message before it.
    qint32 ground = ParseColor(GetAttrText(root, "background-color"));
    if (ground == clNoColor) ground = 0x00FFFFFF;
    ECOLOR->SetColor(ground);
    EFONT->SetColor(ground);
    TFont font;
    if (const qint32 c = ParseColor(GetAttrText(root, "color")); c != clNoColor) font.Color = c;
    if (const int size = ParseFontSize(GetAttrText(root, "font-size")); size != -1) font.Size = size;
    if (const QString family = GetAttrText(root, "font-family"); !family.isEmpty()) font.Name = family;
    font.Italic = GetAttrText(root, "font-style") == u"italic";
    font.Pitch =
        GetAttrText(root, "font-variant") == u"small-caps" ? TFontPitch::Variable : TFontPitch::Default;
    font.Bold = GetAttrText(root, "font-weight") == u"bold";
    EFONT->SetFont(font);
}

void TFrmMain::btnUpdLayOutClick() {
    SaveOpenTexts();
    const GlobalProperties globals = GlobalFields();
    Session.ApplyGlobals(globals);
    ShowMessageArea(globals.size.width(), globals.size.height());
    ShowDocument();
    ResetEditors();
    ShowCurrentFrame();
}

void TFrmMain::ECOLORClick() { PickColor(ECOLOR, EFONT); }

void TFrmMain::EFONTClick() { PickFont(EFONT); }

void TFrmMain::PickColor(TLabel* swatch, TLabel* sample) {
    // Opens on the colour it gave last, whichever panel asked.
    if (!ColorDialog1.Execute()) return;
    const qint32 colour = ColorValue(ColorDialog1.Color);
    swatch->SetColor(colour);
    sample->SetColor(colour);
}

void TFrmMain::PickFont(TLabel* sample) {
    // Opens on the font it gave last, whichever panel asked.
    if (!FontDialog1.Execute()) return;
    TFont font;
    font.Assign(FontDialog1.Font);
    font.Color = FontDialog1.Color.isValid() ? ColorValue(FontDialog1.Color) : clWindowText;
    sample->SetFont(font);
}

namespace {

// The first usable colour of `name`: the region's, else root-layout's; -1 when neither parses.
qint32 styleColor(pugi::xml_node region, pugi::xml_node root, const char* name) {
    const qint32 c = ParseColor(GetAttrText(region, name));
    return c != -1 ? c : ParseColor(GetAttrText(root, name));
}

// The region's text of `name`, else root-layout's when the region's is empty.
QString styleText(pugi::xml_node region, pugi::xml_node root, const char* name) {
    const QString t = GetAttrText(region, name);
    return t.isEmpty() ? GetAttrText(root, name) : t;
}

}  // namespace

void TFrmMain::ApplyTextStyle(TMemo* memo, pugi::xml_node region) {
    const pugi::xml_node root = FindRootLayout(xdoc);
    const qint32 background = styleColor(region, root, "background-color");
    memo->SetColor(background != -1 ? background : clWindow);

    TFont font = memo->Font();
    const qint32 colour = styleColor(region, root, "color");
    font.Color = colour != -1 ? colour : clWindowText;
    int size = ParseFontSize(GetAttrText(region, "font-size"));
    if (size == -1) size = ParseFontSize(GetAttrText(root, "font-size"));
    font.Size = size != -1 ? size : 8;
    const QString family = styleText(region, root, "font-family");
    font.Name = family.isEmpty() ? QStringLiteral("Tahoma") : family;
    font.Italic = styleText(region, root, "font-style") == u"italic";
    font.Pitch =
        styleText(region, root, "font-variant") == u"small-caps" ? TFontPitch::Variable : TFontPitch::Default;
    font.Bold = styleText(region, root, "font-weight") == u"bold";
    memo->SetFont(font);
}

void TFrmMain::ApplyBackground(TPanel* panel, pugi::xml_node region) {
    const qint32 c = styleColor(region, FindRootLayout(xdoc), "background-color");
    panel->SetColor(c != -1 ? c : clWindow);
}
