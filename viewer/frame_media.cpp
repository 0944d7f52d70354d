#include "viewer/frame_media.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

// The player goes first, before the outputs it plays into.
struct QtFrameMedia::Clip {
    QAudioOutput audio;
    std::unique_ptr<QVideoSink> video;
    QMediaPlayer player;
};

QtFrameMedia::QtFrameMedia() = default;
QtFrameMedia::~QtFrameMedia() { stop(); }

void QtFrameMedia::start(const mms::Frame& frame, bool play) {
    stop();
    for (int i = 0; i < frame.items.size(); ++i) {
        const mms::Item& item = frame.items[i];
        if (item.kind != mms::ItemKind::Audio && item.kind != mms::ItemKind::Video)
            continue;
        // A missing file shows as a placeholder already; there is nothing to play.
        if (item.file.isEmpty() || !QFileInfo(item.file).isFile()) continue;
        auto clip = std::make_unique<Clip>();
        // Without a sound device a player with an audio output fails outright; a video still
        // shows without one.
        if (!QMediaDevices::audioOutputs().isEmpty()) clip->player.setAudioOutput(&clip->audio);
        if (item.kind == mms::ItemKind::Video) {
            clip->video = std::make_unique<QVideoSink>();
            clip->player.setVideoSink(clip->video.get());
            connect(clip->video.get(), &QVideoSink::videoFrameChanged, this,
                    [this, i](const QVideoFrame& f) { emit videoImage(i, f.toImage()); });
        }
        connect(&clip->player, &QMediaPlayer::errorOccurred, this,
                [this, i](QMediaPlayer::Error, const QString& why) { emit failed(i, why); });
        clip->player.setSource(QUrl::fromLocalFile(item.file));
        if (play) clip->player.play();
        clips_.push_back(std::move(clip));
    }
}

void QtFrameMedia::pause() {
    for (auto& clip : clips_) clip->player.pause();
}

void QtFrameMedia::resume() {
    for (auto& clip : clips_)
        if (clip->player.mediaStatus() != QMediaPlayer::EndOfMedia) clip->player.play();
}

void QtFrameMedia::stop() {
    for (auto& clip : clips_) {
        clip->player.disconnect(this);
        if (clip->video) clip->video->disconnect(this);
        clip->player.stop();
    }
    clips_.clear();
}
