// Video and audio: a chosen clip is copied into the working folder under its item's name, the item
// names the copy, and the chosen file plays at once.

#include "common/package/file_io.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>

namespace {

// The text from the last "." of the file's name, the dot included; empty when there is none.
QString fileExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// Copies `from` to `to`, replacing `to` only once every byte is on disk, so a failed copy leaves
// the old file as it was. Throws EInOutError naming `from` and the reason.
void copyMediaFile(const QString& from, const QString& to) {
    // The person may pick the copy itself: it is already in place, and copying it onto itself
    // must not be allowed to harm it.
    const QString same = QFileInfo(from).canonicalFilePath();
    if (!same.isEmpty() && same == QFileInfo(to).canonicalFilePath()) return;
    try {
        // A link in the working folder is never the editor's own: refused, not written through.
        struct stat st;
        if (::lstat(QFile::encodeName(to).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            throw package::FileError(QStringLiteral("写入文件“%1”失败: %2")
                                         .arg(to, S_ISLNK(st.st_mode) ? QStringLiteral("这是一个符号链接")
                                                                      : QStringLiteral("不是普通文件"))
                                         .toStdString());
        package::File in = package::File::openForReading(from, package::Links::Follow);
        package::SaveFile out(to, package::Links::Follow, package::Flush::No);
        char buffer[64 * 1024];
        while (const std::size_t n = in.read(buffer, sizeof buffer)) out.write(buffer, n);
        out.commit();
    } catch (const package::FileError& e) {
        throw EInOutError(
            QStringLiteral("无法复制“%1”: %2").arg(from, QString::fromUtf8(e.what())).toStdString());
    }
}

// The first element of `par`, skipping whitespace a loaded document keeps between items.
pugi::xml_node firstElement(pugi::xml_node par) {
    for (pugi::xml_node child : par.children())
        if (child.type() == pugi::node_element) return child;
    return {};
}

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
    if (!OpenDialogVideo.Execute()) return;
    MediaPlayer1->Close();
    const QString chosen = OpenDialogVideo.FileName;
    bool changed = false;
    RunCommand([&] {
        if (!curFrame) return;
        const pugi::xml_node video = GetParNode(xdoc, Tag(curFrame)).child("video");
        if (!video) return;  // the panel is shown only for a frame with a video item
        const QString name = Hint(PanelVideo) + fileExtension(chosen);
        // Before the document changes: a failed copy must not leave a src naming a missing file.
        copyMediaFile(chosen, spath + name);
        SetAttrText(video, "src", name);
        changed = true;
        CommitDocument();
    });
    if (!changed) return;
    MediaPlayer1->SetDisplay(PanelVideo);
    MediaPlayer1->SetDisplayRect(QRect(0, 0, PanelVideo->width(), PanelVideo->height()));
    playChosen(MediaPlayer1, chosen,
               QStringLiteral("以下错误仅供参考,有的视频格式本编辑器不支持，但手机支持，如rm"));
}

void TFrmMain::BtnAudioClick() {
    if (!OpenDialogAudio.Execute()) return;
    MediaPlayer1->Close();
    const QString chosen = OpenDialogAudio.FileName;
    bool changed = false;
    RunCommand([&] {
        if (!curFrame) return;
        const pugi::xml_node par = GetParNode(xdoc, Tag(curFrame));
        if (!par) return;
        // Named after the frame's first item, the audio item having no region of its own.
        const QString name =
            GetAttrText(firstElement(par), "region") + QStringLiteral("_audio") + fileExtension(chosen);
        copyMediaFile(chosen, spath + name);
        // A frame holds one audio item: made on the first insert, reused after.
        pugi::xml_node audio = par.child("audio");
        if (!audio) {
            AddMediaItem(xdoc, par, QString(), QStringLiteral("audio"), StartingMedia{spath, {}, {}});
            audio = par.child("audio");
        }
        SetAttrText(audio, "src", name);
        changed = true;
        CommitDocument();
    });
    if (!changed) return;
    playChosen(MediaPlayer1, chosen,
               QStringLiteral("以下错误仅供参考,有的音频格式本编辑器不支持，但手机支持"));
}

void TFrmMain::BtnAudioClearClick() {
    if (!curFrame) return;
    bool removed = false;
    RunCommand([&] {
        pugi::xml_node par = GetParNode(xdoc, Tag(curFrame));
        const pugi::xml_node audio = par.child("audio");
        if (!audio) return;  // nothing to clear, and whatever plays goes on
        par.remove_child(audio);
        removed = true;
        CommitDocument();
    });
    if (!removed) return;
    // The file stays in the working folder; no item names it, so no package takes it.
    MediaPlayer1->hide();
    MediaPlayer1->Close();
    MediaPlayer1->FileName.clear();
}
