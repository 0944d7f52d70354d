// The element property panel: the selected element's place, look, duration and picture fit.

#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "composer/window/UnitFrmMain.h"

#include <QSignalBlocker>
#include <string>

namespace {

// The first child of `par` that is an element `element` showing the region `id`; the id travels
// as an XPath variable.
pugi::xml_node itemOfRegion(pugi::xml_node par, const char* element, const QString& id) {
    if (!par) return {};
    pugi::xpath_variable_set vars;
    vars.set("id", id.toUtf8().constData());
    const std::string xpath = std::string(element) + "[@region=$id]";
    const pugi::xpath_query query(xpath.c_str(), &vars);
    return par.select_node(query).node();
}

}  // namespace

QString TFrmMain::FitModeText() const {
    // In the order of the entries of EFITX.
    static const char* const keywords[] = {"meet", "fill", "scroll", "hidden"};
    const int entry = EFITX->currentIndex();
    return entry >= 0 && entry < 4 ? QString::fromLatin1(keywords[entry]) : QString();
}

void TFrmMain::BtnUpdXClick() {
    if (!curFrame || !Curctl) return;
    const std::array<ElementEditor, 5> editors = Editors();
    size_t selected = 0;
    while (selected < editors.size() && editors[selected].control != Curctl) ++selected;
    if (selected == editors.size()) return;
    const ElementEditor& editor = editors[selected];

    const pugi::xml_node item =
        itemOfRegion(GetParNode(xdoc, Tag(curFrame)), editor.element, Hint(editor.panel));
    const pugi::xml_node region = FindRegion(xdoc, GetAttrText(item, "region"));
    // A document made elsewhere may name a region it lacks: there is nothing to write to, and the
    // panel stays as the user left it.
    if (!item || !region) return;
    SaveOpenTexts();
    Session.Edit(QStringLiteral("更改元素属性"), [&] {
        const struct {
            QLineEdit* field;
            const char* name;
        } geometry[] = {{ELEFTX, "left"}, {ETOPX, "top"}, {EWIDTHX, "width"}, {EHEIGHTX, "height"}};
        for (size_t i = 0; i < std::size(geometry); ++i) {
            const QString text = geometry[i].field->text();
            // The field shows the pixels on the canvas in whole percent, truncated; writing that back
            // would shift the element on every apply. Untouched, the region keeps its own value.
            if (text == SelectedGeometry[i]) continue;
            if (IsValidValue(text, 1))
                SetAttrText(region, geometry[i].name, text + u'%');
            else
                geometry[i].field->setText(GetPercentAttr(region, QLatin1String(geometry[i].name), TW, TH));
        }

        WriteStyle(region, ECOLORX->Color(), EFONTX->Font());

        pugi::xml_node par = item.parent();
        if (const QString dur = DurationFromField(EDURX->text()); !dur.isEmpty())
            SetAttrText(par, "dur", dur);
        else
            EDURX->setText(DurationFieldText(GetAttrText(par, "dur")));

        if (QLatin1String(editor.element) == QLatin1String("img")) {
            if (EFITX->currentIndex() < 0) {
                const QSignalBlocker quiet(EFITX);
                EFITX->setCurrentIndex(0);
            }
            SetAttrText(region, "fit", FitModeText());
        }
    });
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
