// The element property panel: the selected element's place, look, duration and picture fit.

#include "composer/window/UnitFrmMain.h"

QString TFrmMain::FitModeText() const {
    // In the order of the entries of EFITX.
    static const char* const keywords[] = {"meet", "fill", "scroll", "hidden"};
    const int entry = EFITX->currentIndex();
    return entry >= 0 && entry < 4 ? QString::fromLatin1(keywords[entry]) : QString();
}
