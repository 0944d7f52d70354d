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
