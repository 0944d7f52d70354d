// The element property panel: the selected element's place, look, duration and picture fit.

#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "composer/window/UnitFrmMain.h"

#include <QSignalBlocker>

QString TFrmMain::FitModeText() const {
    // In the order of the entries of EFITX.
    static const char* const keywords[] = {"meet", "fill", "scroll", "hidden"};
    const int entry = EFITX->currentIndex();
    return entry >= 0 && entry < 4 ? QString::fromLatin1(keywords[entry]) : QString();
}

void TFrmMain::BtnUpdXClick() {
    if (Session.CurrentFrame < 0 || !Curctl || Session.Selected.editor == Selection::None) return;
    const std::array<ElementEditor, 5> editors = Editors();
    const size_t selected = size_t(Session.Selected.editor - Selection::Picture1);
    const ElementEditor& editor = editors[selected];

    SaveOpenTexts();
    ElementProperties props;
    const QLineEdit* const sides[] = {ELEFTX, ETOPX, EWIDTHX, EHEIGHTX};
    for (size_t i = 0; i < props.sides.size(); ++i)
        // The field shows the pixels on the canvas in whole percent, truncated; writing that back
        // would shift the element on every apply. Untouched, the region keeps its own value.
        if (sides[i]->text() != SelectedGeometry[i]) props.sides[i] = sides[i]->text();
    props.look = LookOf(ECOLORX->Color(), EFONTX->Font());
    props.duration = EDURX->text();
    if (QLatin1String(editor.element) == QLatin1String("img")) {
        if (EFITX->currentIndex() < 0) {
            const QSignalBlocker quiet(EFITX);
            EFITX->setCurrentIndex(0);
        }
        props.fit = FitModeText();
    }
    // A document made elsewhere may name a region it lacks: nothing is written, and the panel
    // stays as the user left it.
    if (!Session.ApplyElement(Session.CurrentFrame, Session.Selected.region, editor.element, props)) return;
    ShowDocument();
    ResetEditors();
    ShowCurrentFrame();
    // The selection handler of the element, in the order of the editors, with no sender.
    switch (selected) {
        case 0:
            ImageE1MouseEnter(nullptr);
            break;
        case 1:
            ImageE2MouseEnter(nullptr);
            break;
        case 2:
            MemoE1MouseEnter(nullptr);
            break;
        case 3:
            MemoE2MouseEnter(nullptr);
            break;
        default:
            PanelVideoEnter(nullptr);
            break;
    }
}

void TFrmMain::ECOLORXClick() { PickColor(ECOLORX, EFONTX); }

void TFrmMain::EFONTXClick() { PickFont(EFONTX); }
