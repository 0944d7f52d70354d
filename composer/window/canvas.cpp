// The editing canvas: the current frame's items as editors at their regions' places.

#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/window/UnitFrmMain.h"

void TFrmMain::ResetEditors() {
    for (QWidget* editor :
         {static_cast<QWidget*>(PanelImgE1), static_cast<QWidget*>(PanelImgE2),
          static_cast<QWidget*>(PanelE1), static_cast<QWidget*>(PanelE2), static_cast<QWidget*>(PanelVideo)})
        editor->hide();
    MediaPlayer1->Close();
    PanelX->setEnabled(false);
    BtnAudio->setEnabled(false);
    BtnAudioClear->setEnabled(false);
    MediaPlayer1->hide();
}

void TFrmMain::ClearHighlight() {
    for (QFrame* editor :
         {static_cast<QFrame*>(MemoE1), static_cast<QFrame*>(MemoE2), static_cast<QFrame*>(PanelVideo),
          static_cast<QFrame*>(PanelImgE1), static_cast<QFrame*>(PanelImgE2)})
        SetBevel(editor, TBevel::None);
}

void TFrmMain::ShowCurrentFrame() {
    if (!curFrame) return;
    BtnAudio->setEnabled(true);
    BtnAudioClear->setEnabled(true);
    Curctl = nullptr;
    ClearHighlight();

    const pugi::xpath_node_set frames = SelectFrames(xdoc);
    const size_t index = static_cast<size_t>(Tag(curFrame));
    const pugi::xml_node par = index < frames.size() ? frames[index].node() : pugi::xml_node();
    const QString dur = GetAttrText(par, "dur");
    EDURX->setText(dur.isEmpty() ? QString() : dur.chopped(1));  // without the unit "s"
    for (QObject* editor :
         {static_cast<QObject*>(ImageE1), static_cast<QObject*>(ImageE2), static_cast<QObject*>(MemoE1),
          static_cast<QObject*>(MemoE2), static_cast<QObject*>(PanelVideo)})
        SetHint(editor, QString());

    for (pugi::xml_node child : par.children()) {
        // Only elements are items; a hand-written document may have whitespace between them.
        if (child.type() != pugi::node_element || QLatin1String(child.name()) == QLatin1String("audio"))
            continue;
        const QString rid = GetAttrText(child, "region");
        // A frame with a video has no audio of its own.
        if (rid.right(5) == QLatin1String("video")) {
            BtnAudio->setEnabled(false);
            BtnAudioClear->setEnabled(false);
        }
    }
}
