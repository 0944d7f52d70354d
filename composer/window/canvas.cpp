// The editing canvas: the current frame's items as editors at their regions' places.

#include "UnitFrmMain.h"

void TFrmMain::ResetEditors() {
    for (QWidget* editor : {static_cast<QWidget*>(PanelImgE1), static_cast<QWidget*>(PanelImgE2),
                            static_cast<QWidget*>(PanelE1), static_cast<QWidget*>(PanelE2),
                            static_cast<QWidget*>(PanelVideo)})
        editor->hide();
    MediaPlayer1->Close();
    PanelX->setEnabled(false);
    BtnAudio->setEnabled(false);
    BtnAudioClear->setEnabled(false);
    MediaPlayer1->hide();
}

void TFrmMain::ClearHighlight() {
    for (QFrame* editor : {static_cast<QFrame*>(MemoE1), static_cast<QFrame*>(MemoE2),
                           static_cast<QFrame*>(PanelVideo), static_cast<QFrame*>(PanelImgE1),
                           static_cast<QFrame*>(PanelImgE2)})
        SetBevel(editor, TBevel::None);
}
