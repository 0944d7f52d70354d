// The viewer's player on Qt Multimedia, built as a module of its own: the viewer loads it, and
// with it Qt Multimedia and the sound libraries, when the first frame with a clip starts.
#include "viewer/frame_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>
#include <vector>

namespace {

// The player goes first, before the outputs it plays into.
struct Clip {
    QAudioOutput audio;
    std::unique_ptr<QVideoSink> video;
    QMediaPlayer player;
};

class QtPlayer : public FramePlayer {
public:
    ~QtPlayer() override { stop(); }

    void start(const mms::Frame& frame, bool play) override {
        stop();
        for (int i = 0; i < frame.items.size(); ++i) {
            const mms::Item& item = frame.items[i];
            if (item.kind != mms::ItemKind::Audio && item.kind != mms::ItemKind::Video) continue;
            // A missing file shows as a placeholder already; there is nothing to play.
            if (item.file.isEmpty() || !QFileInfo(item.file).isFile()) continue;
            auto clip = std::make_unique<Clip>();
            // Without a sound device a player with an audio output fails outright; a video still
            // shows without one.
            if (!QMediaDevices::audioOutputs().isEmpty()) clip->player.setAudioOutput(&clip->audio);
            if (item.kind == mms::ItemKind::Video) {
                clip->video = std::make_unique<QVideoSink>();
                clip->player.setVideoSink(clip->video.get());
                QObject::connect(clip->video.get(), &QVideoSink::videoFrameChanged, &context_,
                                 [this, i](const QVideoFrame& f) { showsImage(i, f.toImage()); });
            }
            QObject::connect(&clip->player, &QMediaPlayer::errorOccurred, &context_,
                             [this, i](QMediaPlayer::Error, const QString& why) { fails(i, why); });
            clip->player.setSource(QUrl::fromLocalFile(item.file));
            if (play) clip->player.play();
            clips_.push_back(std::move(clip));
        }
    }

    void pause() override {
        for (auto& clip : clips_) clip->player.pause();
    }

    void resume() override {
        for (auto& clip : clips_)
            if (clip->player.mediaStatus() != QMediaPlayer::EndOfMedia) clip->player.play();
    }

    void stop() override {
        for (auto& clip : clips_) {
            clip->player.disconnect(&context_);
            if (clip->video) clip->video->disconnect(&context_);
            clip->player.stop();
        }
        clips_.clear();
    }

private:
    QObject context_;  // the clips' connections end with the player
    std::vector<std::unique_ptr<Clip>> clips_;
};

}  // namespace

extern "C" Q_DECL_EXPORT FramePlayer* MakeFramePlayer() { return new QtPlayer; }
