// Video and audio: a chosen clip is copied into the working folder under its item's name, the item
// names the copy, and the chosen file plays at once.

#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

namespace {

// Plays the file the person chose (not the copy) at once. A clip this player cannot handle may
// still suit the phone, so its error is only a note after the sentence `note`.
void playChosen(TMediaPlayer* player, const QString& path, const QString& note) {
    player->show();
    player->FileName = path;
    try {
        player->Open();
        player->Play();
    } catch (const EMediaError& e) {
        ShowInfo(note + QStringLiteral("\r\n") + QString::fromUtf8(e.what()), false);
    }
}

}  // namespace

void TFrmMain::PanelVideoDblClick() {
    if (!RunDialog(OpenDialogVideo, QStringLiteral("video"))) return;
    MediaPlayer1->Close();
    const QString chosen = OpenDialogVideo.FileName;
    bool changed = false;
    RunCommand([&] {
        if (Session.CurrentFrame < 0) return;
        // The panel is shown only for a frame with a video item.
        if (!GetParNode(xdoc, Session.CurrentFrame).child("video")) return;
        Session.ChooseVideo(Session.CurrentFrame, Hint(PanelVideo), chosen);
        changed = true;
        ShowDocument();
    });
    if (!changed) return;
    MediaPlayer1->SetDisplay(PanelVideo);
    MediaPlayer1->SetDisplayRect(QRect(0, 0, PanelVideo->width(), PanelVideo->height()));
    playChosen(MediaPlayer1, chosen,
               QStringLiteral("以下错误仅供参考,有的视频格式本编辑器不支持，但手机支持，如rm"));
}

void TFrmMain::BtnAudioClick() {
    if (!RunDialog(OpenDialogAudio, QStringLiteral("audio"))) return;
    MediaPlayer1->Close();
    const QString chosen = OpenDialogAudio.FileName;
    bool changed = false;
    RunCommand([&] {
        if (Session.CurrentFrame < 0) return;
        if (!GetParNode(xdoc, Session.CurrentFrame)) return;
        Session.ChooseAudio(Session.CurrentFrame, chosen);
        changed = true;
        ShowDocument();
    });
    if (!changed) return;
    playChosen(MediaPlayer1, chosen,
               QStringLiteral("以下错误仅供参考,有的音频格式本编辑器不支持，但手机支持"));
}

void TFrmMain::BtnAudioClearClick() {
    if (Session.CurrentFrame < 0) return;
    bool removed = false;
    RunCommand([&] {
        // Nothing to clear, and whatever plays goes on.
        if (!Session.ClearAudio(Session.CurrentFrame)) return;
        removed = true;
        ShowDocument();
    });
    if (!removed) return;
    // The file stays in the working folder; no item names it, so no package takes it.
    MediaPlayer1->hide();
    MediaPlayer1->Close();
    MediaPlayer1->FileName.clear();
}
