#pragma once
// The media player control: three buttons (play, pause, stop) over a replaceable playback backend,
// so that tests can record what the window asked of it.

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

class QToolButton;

// A file the player cannot open or play; the message is the player's own error text.
class EMediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    // Called when playing fails after Open has succeeded (on the event loop).
    std::function<void(const QString& text)> OnFailure;
    // Prepares `path` for playing; throws EMediaError when it cannot.
    virtual void Open(const QString& path) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // Stops playing and lets the file go.
    virtual void Close() = 0;
    // Where video is shown: a window and a rectangle inside it.
    virtual void SetDisplay(QWidget* display) = 0;
    virtual void SetDisplayRect(const QRect& rect) = 0;
};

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

private:
    std::unique_ptr<MediaBackend> backend_;
    QToolButton* play_;
    QToolButton* pause_;
    QToolButton* stop_;
};
