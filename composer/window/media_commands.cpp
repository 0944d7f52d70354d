// Video and audio: a chosen clip is copied into the working folder under its item's name (or, when
// no phone plays it or it alone is over the limit and the person agrees, converted there), the
// item names the copy, and the chosen file plays at once.

#include "common/message/check.h"
#include "common/picture/fit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/fit_progress.h"
#include "composer/window/message_boxes.h"

#include <QFileInfo>

namespace {

// Plays the chosen clip at once: the file the person chose, or its conversion. A clip this player cannot
// handle may still suit the phone, so its error is only a note after the sentence `note`.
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

// "12.3 MB", "412 KB"
QString clipBytes(qint64 bytes) {
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(mms::KilobytesUp(bytes));
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

// "视频不是手机格式 (H.264 1280×720, 12.3 MB), 转换为 3GP (H.263 176×144)?"
QString conversionQuestion(const mms::ChosenClip& clip, bool video) {
    const auto picture = [](const QString& codec, QSize size) {
        return QStringLiteral("%1 %2×%3").arg(codec).arg(size.width()).arg(size.height());
    };
    const QString from = video ? picture(clip.info.video, clip.info.size) : clip.info.audio;
    const QString to = video
                           ? QStringLiteral("3GP (%1)")
                                 .arg(picture(clip.to.codec == media::Codec::Mpeg4 ? QStringLiteral("MPEG-4")
                                                                                   : QStringLiteral("H.263"),
                                              clip.to.size))
                           : QStringLiteral("AMR (AMR-NB)");
    return QStringLiteral("%1%2 (%3, %4), 转换为 %5?")
        .arg(video ? QStringLiteral("视频") : QStringLiteral("音频"),
             clip.phoneFormat ? QStringLiteral("大于限额") : QStringLiteral("不是手机格式"), from,
             clipBytes(clip.bytes), to);
}

}  // namespace

bool TFrmMain::OfferConversion(const QString& chosen, bool video, std::pair<QSize, mms::Fit> room,
                               QByteArray& converted) {
    const mms::ItemKind kind = video ? mms::ItemKind::Video : mms::ItemKind::Audio;
    const qint64 limit = Limit.bytes;
    std::optional<mms::ChosenClip> clip;
    // Quick for a clip, but a damaged file can keep GStreamer waiting a while.
    if (!RunWithProgress(
            this, QStringLiteral("读取 %1").arg(QFileInfo(chosen).fileName()),
            [&](const mms::FitProgress&) { clip = mms::ProbeChosenClip(chosen, kind, room, limit); }))
        return false;
    if (!clip || (clip->phoneFormat && clip->bytes <= limit)) return true;
    const int answer = AskYesNoCancel(conversionQuestion(*clip, video));
    if (answer == 7) return true;
    if (answer != 6) return false;
    bool finished = false;
    const bool converts = RunCommand([&] {
        finished = RunWithProgress(this, video ? QStringLiteral("转换视频") : QStringLiteral("转换音频"),
                                   [&](const mms::FitProgress& progress) {
                                       converted =
                                           mms::ConvertChosenClip(chosen, kind, room, limit, progress);
                                   });
    });
    return converts && finished;
}

void TFrmMain::PanelVideoDblClick() {
    if (!RunDialog(OpenDialogVideo, QStringLiteral("video"))) return;
    MediaPlayer1->Close();
    const QString chosen = OpenDialogVideo.FileName;
    // The panel is shown only for a frame with a video item.
    if (Session.CurrentFrame < 0 || !GetParNode(xdoc, Session.CurrentFrame).child("video")) return;
    QByteArray converted;
    const mms::Fit fit = mms::ParseFit(GetAttrText(FindRegion(xdoc, Hint(PanelVideo)), "fit"));
    // The panel has its region's place and size in message pixels.
    if (!OfferConversion(chosen, true, {PanelVideo->size(), fit}, converted)) return;
    QString name;
    RunCommand([&] {
        name = Session.ChooseVideo(Session.CurrentFrame, Hint(PanelVideo), chosen, converted);
        ShowDocument();
    });
    if (name.isEmpty()) return;
    MediaPlayer1->SetDisplay(PanelVideo);
    MediaPlayer1->SetDisplayRect(QRect(0, 0, PanelVideo->width(), PanelVideo->height()));
    // A conversion plays as the phone will get it.
    playChosen(MediaPlayer1, converted.isEmpty() ? chosen : spath + name,
               QStringLiteral("以下错误仅供参考,有的视频格式本编辑器不支持，但手机支持，如rm"));
}

void TFrmMain::BtnAudioClick() {
    if (!RunDialog(OpenDialogAudio, QStringLiteral("audio"))) return;
    MediaPlayer1->Close();
    const QString chosen = OpenDialogAudio.FileName;
    if (Session.CurrentFrame < 0 || !GetParNode(xdoc, Session.CurrentFrame)) return;
    QByteArray converted;
    if (!OfferConversion(chosen, false, {}, converted)) return;
    QString name;
    RunCommand([&] {
        name = Session.ChooseAudio(Session.CurrentFrame, chosen, converted);
        ShowDocument();
    });
    if (name.isEmpty()) return;
    playChosen(MediaPlayer1, converted.isEmpty() ? chosen : spath + name,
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
