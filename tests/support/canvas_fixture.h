#pragma once
// An editor window whose canvas the test draws and hovers: the current frame's par and regions,
// documents made elsewhere put in place of the editor's, and the panel fields the selection fills.

#include "common/ui/guard.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "tests/support/frame_fixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QStringList>

class CanvasFixture : public FrameTest {
protected:
    // root-layout as the editor writes it with the form's defaults.
    static QString rootLayoutMarkup() {
        return QStringLiteral(
            "<root-layout width=\"240\" height=\"320\" background-color=\"#FFFFFF\" color=\"#FF000008\" "
            "font-size=\"8\" font-family=\"Tahoma\" font-style=\"\" font-variant=\"\" font-weight=\"\"/>");
    }

    pugi::xml_node currentPar() { return GetParNode(form->xdoc, form->Session.CurrentFrame); }
    pugi::xml_node region(const char* id) { return FindRegion(form->xdoc, QString::fromLatin1(id)); }
    pugi::xml_node rootLayout() {
        return SelectNode(form->xdoc.document_element(), "//head/layout/root-layout");
    }

    // Draws the current frame again as the commands do, errors reaching the standard box.
    void redraw() {
        ui::guarded(form.get(), [this] {
            form->ResetEditors();
            form->ShowCurrentFrame();
        })();
    }

    // Replaces the document by one with these regions and pars (a tile is made first, so that
    // frame 0 is current) and draws frame 0.
    void useDocument(const QString& regions, const QString& pars) {
        if (form->FrameX.isEmpty()) makeFrame(form->ImgText);
        LoadDocumentText(form->xdoc,
                         QStringLiteral("<smil><head><layout>%1%2</layout></head><body>%3</body></smil>")
                             .arg(rootLayoutMarkup(), regions, pars),
                         QStringLiteral("test"));
        CommitDocument(*form);
        form->Session.CurrentFrame = 0;
        redraw();
    }

    // ELEFTX, ETOPX, EWIDTHX and EHEIGHTX.
    QStringList panelFields() {
        return {form->ELEFTX->text(), form->ETOPX->text(), form->EWIDTHX->text(), form->EHEIGHTX->text()};
    }

    // The mouse enters `w`.
    void hover(QWidget* w) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(w, &enter);
    }
};
