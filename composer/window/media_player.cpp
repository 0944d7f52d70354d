#include "composer/window/media_player.h"

#include "common/program/modules.h"
#include "common/ui/guard.h"

#include <QStyle>
#include <QToolButton>

namespace {

// Loads the Qt Multimedia backend on first use, so that the editor starts without Qt Multimedia.
class LoadingBackend : public MediaBackend {
public:
    void Open(const QString& path) override {
        MediaBackend* backend = Load();
        if (!backend) throw EMediaError(error_.toStdString());
        backend->Open(path);
    }
    // Playing, pausing, stopping and closing never trigger the load: before it there is nothing to
    // act on, so they do nothing.
    void Play() override {
        if (loaded_) loaded_->Play();
    }
    void Pause() override {
        if (loaded_) loaded_->Pause();
    }
    void Stop() override {
        if (loaded_) loaded_->Stop();
    }
    void Close() override {
        if (loaded_) loaded_->Close();
    }
    void SetDisplay(QWidget* display) override {
        // Remembered even when the load fails or the display is null; a null display is passed on
        // only to a backend already loaded.
        display_ = display;
        // A module that cannot load is reported by Open.
        if (MediaBackend* backend = display ? Load() : loaded_.get()) backend->SetDisplay(display);
    }
    void SetDisplayRect(const QRect& rect) override {
        // A rectangle given before the load is dropped, not kept as the display is, so the display
        // has to be set first.
        if (loaded_) loaded_->SetDisplayRect(rect);
    }

private:
    MediaBackend* Load() {
        if (loaded_ || tried_) return loaded_.get();
        // Set before the attempt, so a failed load is not repeated: each later Open throws the
        // text kept in error_.
        tried_ = true;
        using Make = MediaBackend* (*)();
        auto make =
            reinterpret_cast<Make>(program::ResolveModule("composer_media", "MakeMediaBackend", error_));
        if (!make) return nullptr;
        loaded_.reset(make());
        // Reads the outer OnFailure at the time of the failure, so a handler assigned after the
        // load is still called.
        loaded_->OnFailure = [this](const QString& text) {
            if (OnFailure) OnFailure(text);
        };
        if (display_) loaded_->SetDisplay(display_);
        return loaded_.get();
    }

    std::unique_ptr<MediaBackend> loaded_;
    bool tried_ = false;
    QString error_;
    QWidget* display_ = nullptr;
};

}  // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent) {
    SetBackend(std::make_unique<LoadingBackend>());
    const struct {
        QToolButton** button;
        void (MediaBackend::*action)();
        const char* tip;
    } buttons[] = {{&play_, &MediaBackend::Play, "播放"},
                   {&pause_, &MediaBackend::Pause, "暂停"},
                   {&stop_, &MediaBackend::Stop, "停止"}};
    // The buttons stand side by side, 28 wide, at x = 0, 28 and 56.
    int left = 0;
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setGeometry(left, 0, 28, 30);
        button->setToolTip(QString::fromUtf8(b.tip));
        left += 28;
        // Copied because the table is gone once the constructor returns. The click asks Backend()
        // afresh, so it reaches a backend set later.
        auto action = b.action;
        connect(button, &QToolButton::clicked, this,
                ui::guarded(this, [this, action] { (Backend().*action)(); }));
        *b.button = button;
    }
}

TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::showEvent(QShowEvent* event) {
    // The style's icons are files whose format Qt finds by asking every image plugin: the player
    // is hidden at start, so they are taken when it is first shown.
    if (play_->icon().isNull()) {
        play_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        pause_->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
        stop_->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    }
    QWidget::showEvent(event);
}

void TMediaPlayer::Open() { backend_->Open(FileName); }
void TMediaPlayer::Play() { backend_->Play(); }
void TMediaPlayer::Close() { backend_->Close(); }
void TMediaPlayer::SetDisplay(QWidget* display) { backend_->SetDisplay(display); }
void TMediaPlayer::SetDisplayRect(const QRect& rect) { backend_->SetDisplayRect(rect); }

void TMediaPlayer::SetBackend(std::unique_ptr<MediaBackend> backend) {
    // The previous backend is destroyed here. The new one must not be null, since the next line
    // uses it, and any OnFailure it already had is replaced.
    backend_ = std::move(backend);
    backend_->OnFailure = [this](const QString& text) { emit Failed(text); };
}
MediaBackend& TMediaPlayer::Backend() { return *backend_; }
