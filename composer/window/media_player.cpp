#include "composer/window/media_player.h"
#include "composer/window/message_boxes.h"

#include "common/ui/guard.h"
#include "composer/UnitLibEditor.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVideoWidget>

namespace {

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
        // Playback fails after opening, on the event loop: say so the way the editor says things.
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                         ui::guarded(nullptr, [this] { ShowInfo(player_->errorString(), false); }));
    }

    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    QWidget* display_ = nullptr;
    QVideoWidget* video_ = nullptr;
};

}  // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent), backend_(std::make_unique<QtBackend>()) {
    const struct {
        QToolButton** button;
        QStyle::StandardPixmap icon;
        void (MediaBackend::*action)();
    } buttons[] = {{&play_, QStyle::SP_MediaPlay, &MediaBackend::Play},
                   {&pause_, QStyle::SP_MediaPause, &MediaBackend::Pause},
                   {&stop_, QStyle::SP_MediaStop, &MediaBackend::Stop}};
    int left = 0;
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setIcon(style()->standardIcon(b.icon));
        button->setGeometry(left, 0, 28, 30);
        left += 28;
        auto action = b.action;
        connect(button, &QToolButton::clicked, this,
                ui::guarded(this, [this, action] { (Backend().*action)(); }));
        *b.button = button;
    }
}

TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::Open() { backend_->Open(FileName); }
void TMediaPlayer::Play() { backend_->Play(); }
void TMediaPlayer::Close() { backend_->Close(); }
void TMediaPlayer::SetDisplay(QWidget* display) { backend_->SetDisplay(display); }
void TMediaPlayer::SetDisplayRect(const QRect& rect) { backend_->SetDisplayRect(rect); }

void TMediaPlayer::SetBackend(std::unique_ptr<MediaBackend> backend) { backend_ = std::move(backend); }
MediaBackend& TMediaPlayer::Backend() { return *backend_; }
