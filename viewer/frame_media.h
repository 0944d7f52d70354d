#pragma once
// The sound and moving pictures of the frame on show: its audio clips and videos, through Qt
// Multimedia. Replaceable, so that tests play nothing.

#include "common/message/message.h"
#include "viewer/frame_player.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

class FrameMedia : public QObject {
    Q_OBJECT
public:
    // Stops the clips of the frame before and loads those of `frame`, playing them when `play`.
    virtual void start(const mms::Frame& frame, bool play) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;

signals:
    // The video of the frame's item `item` shows `image` now.
    void videoImage(int item, const QImage& image);
    // The clip of item `item` cannot be played.
    void failed(int item, const QString& why);
};

// Plays with QMediaPlayer: audio to the default output, video into images for the canvas. Qt
// Multimedia is a module of its own ("viewer_media"), loaded when the first frame with a clip
// starts, so that a message of pictures and texts, and every mode without a window, start
// without it.
class QtFrameMedia : public FrameMedia {
    Q_OBJECT
public:
    QtFrameMedia();
    ~QtFrameMedia() override;
    void start(const mms::Frame& frame, bool play) override;
    void pause() override;
    void resume() override;
    void stop() override;

private:
    std::unique_ptr<FramePlayer> player_;
};
