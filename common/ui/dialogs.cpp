/*
 * Each Execute hands its properties to modal() and copies the answer back only when there is one,
 * so a cancelled dialog leaves the earlier values untouched.
 */
#include "common/ui/dialogs.h"

#include "common/ui/modal.h"

namespace ui {

bool TOpenDialog::Execute() {
    auto path = modal().openFile(owner_, Filter, InitialDir);
    if (!path) return false;
    FileName = *path;
    return true;
}

bool TSaveDialog::Execute() {
    auto path = modal().saveFile(owner_, Filter, DefaultExt, InitialDir);
    if (!path) return false;
    FileName = *path;
    return true;
}

bool TFontDialog::Execute() {
    // Font and colour travel together, both ways.
    auto f = modal().font(owner_, {Font, Color});
    if (!f) return false;
    Font = f->font;
    Color = f->color;
    return true;
}

bool TColorDialog::Execute() {
    auto c = modal().color(owner_, Color);
    if (!c) return false;
    Color = *c;
    return true;
}

}  // namespace ui
