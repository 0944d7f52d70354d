// The message's size, background colour and default font, written into root-layout.

#include "common/codepage/text_fields.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "composer/window/UnitFrmMain.h"

void TFrmMain::ApplyGlobalProperties() {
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

    // A document without root-layout (made elsewhere) keeps its head as it is; the canvas still follows.
    pugi::xml_node root = SelectNode(xdoc.document_element(), "//head/layout/root-layout");
    const TFont font = EFONT->Font();
    if (root) {
        SetAttrText(root, "width", EWIDTH->text());
        SetAttrText(root, "height", EHEIGHT->text());
        SetAttrText(root, "background-color", ColorToHex(ECOLOR->Color()));
        SetAttrText(root, "color", ColorToHex(font.Color));
        SetAttrText(root, "font-size", QString::number(font.Size));
        SetAttrText(root, "font-family", font.Name);
        SetAttrText(root, "font-style", font.Italic ? QStringLiteral("italic") : QString());
        SetAttrText(root, "font-variant",
                    font.Pitch == TFontPitch::Variable ? QStringLiteral("small-caps") : QString());
        SetAttrText(root, "font-weight", font.Bold ? QStringLiteral("bold") : QString());
    }
    TW = width;
    TH = height;

    PanelE->resize(width, height);
    const int clientWidth = ScrollBoxE->ClientWidth();
    const int clientHeight = ScrollBoxE->ClientHeight();
    PanelE->move(width < clientWidth ? (clientWidth - width) / 2 : 0,
                 height < clientHeight ? (clientHeight - height) / 2 : 0);
    PanelE->SetColor(ECOLOR->Color());
    ScrollBoxE->UpdateRange();

    CommitDocument();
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

pugi::xml_node rootLayout(const SmilDocument& doc) {
    return SelectNode(doc.document_element(), "//head/layout/root-layout");
}

}  // namespace

void TFrmMain::ApplyTextStyle(TMemo* memo, pugi::xml_node region) {
    const pugi::xml_node root = rootLayout(xdoc);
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
    const qint32 c = styleColor(region, rootLayout(xdoc), "background-color");
    panel->SetColor(c != -1 ? c : clWindow);
}
