#pragma once
// What the viewer's media module gives the program: the player of a frame's clips.

#include "common/message/message.h"

#include <QImage>
#include <QString>
#include <functional>

// The player in the media module: FrameMedia's calls, and what it tells back through functions,
// so that the module and the program share no signals.
class FramePlayer {
public:
    virtual ~FramePlayer() = default;
    virtual void start(const mms::Frame& frame, bool play) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;

    std::function<void(int item, const QImage& image)> showsImage;
    std::function<void(int item, const QString& why)> fails;
};
