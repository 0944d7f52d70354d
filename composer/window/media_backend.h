#pragma once
// What the media player asks of its playback backend; the Qt Multimedia one is a module of its own.

#include <QRect>
#include <QString>
#include <functional>
#include <stdexcept>

class QWidget;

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
