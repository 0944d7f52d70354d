#pragma once
// Which frame shows and for how long: frames in their playing order, each for its duration,
// stopping on the last or looping where the message loops; paused, stepped and restarted on
// request. Time comes from a replaceable clock.

#include "common/message/message.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <functional>

// Milliseconds, and one wake-up call at a time.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual qint64 now() const = 0;
    // Calls `wake` once now() has reached `at`, in place of any call asked for before; `at` below
    // 0 asks for none.
    virtual void wakeAt(qint64 at, std::function<void()> wake) = 0;
};

// The real clock: a monotonic timer and a single-shot QTimer.
class SystemClock : public Clock {
public:
    SystemClock();
    qint64 now() const override { return elapsed_.elapsed(); }
    void wakeAt(qint64 at, std::function<void()> wake) override;

private:
    QElapsedTimer elapsed_;
    QTimer timer_;
    qint64 at_ = -1;
    std::function<void()> wake_;
};

// Time that moves only when told to: the video export plays a message faster than real time, and
// tests play it step by step.
class SteppedClock : public Clock {
public:
    qint64 now() const override { return now_; }
    void wakeAt(qint64 at, std::function<void()> wake) override;
    // Moves to `t`, making every wake-up call due on the way at its own time.
    void advanceTo(qint64 t);

private:
    qint64 now_ = 0;
    qint64 at_ = -1;
    std::function<void()> wake_;
};

class Playback : public QObject {
    Q_OBJECT
public:
    // Frames lasting `durations` milliseconds each, played as `order` gives them (each once, in
    // turn, when it holds no frames), at the first, paused.
    Playback(QVector<qint64> durations, Clock& clock, mms::Timeline order = {});

    // The frame shown, and how many frames there are.
    int frame() const { return steps_.isEmpty() ? 0 : steps_[index_]; }
    int count() const { return int(durations_.size()); }
    // Where in the playing order it stands, and how long that order is.
    int position() const { return index_; }
    int steps() const { return int(steps_.size()); }
    bool playing() const { return playing_; }
    // True once the last frame has run its time.
    bool ended() const { return ended_; }
    // The current frame's duration, the time it has shown and the time it has left, in ms.
    qint64 duration() const { return steps_.isEmpty() ? 0 : durations_[frame()]; }
    qint64 elapsed() const;
    qint64 remaining() const { return duration() - elapsed(); }

    // Plays on from where it stands; after the end, from the first frame again.
    void play();
    void pause();
    void toggle() { playing_ ? pause() : play(); }
    // Shows the frame at `position` of the playing order (frame `position` when nothing
    // repeats) from its start, playing or paused as before.
    void goTo(int position);
    void next();
    void previous();
    // The first frame from its start, playing.
    void restart();

signals:
    // Frame `index` begins, again too when it repeats.
    void frameChanged(int index);
    void playingChanged(bool playing);

private:
    void schedule();
    void wake();

    QVector<qint64> durations_;
    Clock& clock_;
    QVector<int> steps_;  // frames in playing order
    int loopFrom_ = -1, loopTo_ = -1;
    int index_ = 0;  // in steps_
    bool playing_ = false;
    bool ended_ = false;
    qint64 start_ = 0;  // while playing: the clock time at which the current frame began
    qint64 shown_ = 0;  // while paused: how long the current frame has shown
};
