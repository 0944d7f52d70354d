#include "composer/window/media_player.h"

#include "common/ui/guard.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStyle>
#include <QToolButton>

namespace {

// Where the backend module lies: beside the program in the build folder, under the library folder
// where the editor is installed.
QStringList moduleCandidates() {
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir + QStringLiteral("/composer_media.so"),
            dir + QStringLiteral("/../" MEDIA_MODULE_DIR "/composer_media.so")};
}

// Loads the Qt Multimedia backend on first use, so that the editor starts without Qt Multimedia.
class LoadingBackend : public MediaBackend {
public:
    void Open(const QString& path) override {
        MediaBackend* backend = Load();
        if (!backend) throw EMediaError(error_.toStdString());
        backend->Open(path);
    }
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
        display_ = display;
        // A module that cannot load is reported by Open.
        if (MediaBackend* backend = display ? Load() : loaded_.get()) backend->SetDisplay(display);
    }
    void SetDisplayRect(const QRect& rect) override {
        if (loaded_) loaded_->SetDisplayRect(rect);
    }

private:
    MediaBackend* Load() {
        if (loaded_ || tried_) return loaded_.get();
        tried_ = true;
        QStringList reasons;
        for (const QString& name : moduleCandidates()) {
            QLibrary module(name);
            using Make = MediaBackend* (*)();
            if (auto make = reinterpret_cast<Make>(module.resolve("MakeMediaBackend"))) {
                loaded_.reset(make());
                loaded_->OnFailure = [this](const QString& text) {
                    if (OnFailure) OnFailure(text);
                };
                if (display_) loaded_->SetDisplay(display_);
                return loaded_.get();
            }
            reasons << module.errorString();
        }
        error_ = QStringLiteral("无法加载媒体播放模块: %1").arg(reasons.join(QStringLiteral("; ")));
        return nullptr;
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

void TMediaPlayer::SetBackend(std::unique_ptr<MediaBackend> backend) {
    backend_ = std::move(backend);
    backend_->OnFailure = [this](const QString& text) { emit Failed(text); };
}
MediaBackend& TMediaPlayer::Backend() { return *backend_; }
