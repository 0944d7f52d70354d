#pragma once
// The media player control: three buttons (play, pause, stop) over a replaceable playback backend,
// so that tests can record what the window asked of it.

#include "composer/window/media_backend.h"

#include <QString>
#include <QWidget>
#include <memory>

class QToolButton;

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent);
    ~TMediaPlayer() override;

    QString FileName;
    // Opens FileName; throws EMediaError with the player's text when it cannot.
    void Open();
    void Play();
    void Close();
    void SetDisplay(QWidget* display);
    void SetDisplayRect(const QRect& rect);

    // Tests put a recording backend in place of the real one.
    void SetBackend(std::unique_ptr<MediaBackend> backend);
    MediaBackend& Backend();

signals:
    // Playing failed after opening; the text is the player's own.
    void Failed(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<MediaBackend> backend_;
    QToolButton* play_;
    QToolButton* pause_;
    QToolButton* stop_;
};
