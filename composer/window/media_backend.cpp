// The player's backend on Qt Multimedia, built as a module of its own: the editor loads it, and
// with it Qt Multimedia and the sound libraries, when the first media file is played.

#include "composer/window/media_backend.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <memory>

namespace {

// How long Open waits for the media to load or fail, in milliseconds.
constexpr int kLoadWait = 2000;

// Plays through Qt Multimedia; the video widget is made inside the display window on demand.
class QtBackend : public MediaBackend {
public:
    void Open(const QString& path) override {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable())
            throw EMediaError(
                QStringLiteral("无法打开媒体文件“%1”: 文件不存在或不可读").arg(path).toStdString());
        Ensure();
        player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        // Loading runs in the background; a file that will fail a moment later must fail here.
        QEventLoop wait;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
        QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, &wait,
                         [&wait](auto) { wait.quit(); });
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, &wait,
                         [&wait](auto...) { wait.quit(); });
        limit.start(kLoadWait);
        // A failure while opening is Open's to report, once.
        opening_ = true;
        while (player_->mediaStatus() == QMediaPlayer::LoadingMedia &&
               player_->error() == QMediaPlayer::NoError && limit.isActive())
            wait.exec(QEventLoop::ExcludeUserInputEvents);
        opening_ = false;
        if (player_->error() != QMediaPlayer::NoError ||
            player_->mediaStatus() == QMediaPlayer::InvalidMedia) {
            const QString reason = player_->errorString().isEmpty()
                                       ? QStringLiteral("无法播放媒体文件“%1”").arg(path)
                                       : player_->errorString();
            player_->setSource(QUrl());
            throw EMediaError(reason.toStdString());
        }
    }
    void Play() override {
        if (player_) player_->play();
    }
    void Pause() override {
        if (player_) player_->pause();
    }
    void Stop() override {
        if (player_) player_->stop();
    }
    void Close() override {
        if (!player_) return;
        player_->stop();
        player_->setSource(QUrl());
    }
    void SetDisplay(QWidget* display) override {
        if (display_ == display) return;
        display_ = display;
        delete video_;
        video_ = nullptr;
        if (!display_) return;
        Ensure();
        video_ = new QVideoWidget(display_);
        video_->setAttribute(Qt::WA_TransparentForMouseEvents);
        player_->setVideoOutput(video_);
        video_->show();
    }
    void SetDisplayRect(const QRect& rect) override {
        if (video_) video_->setGeometry(rect);
    }

private:
    void Ensure() {
        if (player_) return;
        player_ = std::make_unique<QMediaPlayer>();
        audio_ = std::make_unique<QAudioOutput>();
        player_->setAudioOutput(audio_.get());
        // Playback can also fail after opening, on the event loop.
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(), [this] {
            if (!opening_ && OnFailure) OnFailure(player_->errorString());
        });
    }

    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    QWidget* display_ = nullptr;
    QVideoWidget* video_ = nullptr;
    bool opening_ = false;
};

}  // namespace

extern "C" Q_DECL_EXPORT MediaBackend* MakeMediaBackend() { return new QtBackend; }
