#pragma once
// Which frame shows and for how long: frames in order, each for its duration, stopping on the
// last; paused, stepped and restarted on request. Time comes from a replaceable clock.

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
    // Frames lasting `durations` milliseconds each, at the first frame, paused.
    Playback(QVector<qint64> durations, Clock& clock);

    int frame() const { return index_; }
    int count() const { return int(durations_.size()); }
    bool playing() const { return playing_; }
    // True once the last frame has run its time.
    bool ended() const { return ended_; }
    // The current frame's duration, the time it has shown and the time it has left, in ms.
    qint64 duration() const { return durations_.isEmpty() ? 0 : durations_[index_]; }
    qint64 elapsed() const;
    qint64 remaining() const { return duration() - elapsed(); }

    // Plays on from where it stands; after the end, from the first frame again.
    void play();
    void pause();
    void toggle() { playing_ ? pause() : play(); }
    // Shows frame `index` from its start, playing or paused as before.
    void goTo(int index);
    void next();
    void previous();
    // The first frame from its start, playing.
    void restart();

signals:
    void frameChanged(int index);
    void playingChanged(bool playing);

private:
    void schedule();
    void wake();

    QVector<qint64> durations_;
    Clock& clock_;
    int index_ = 0;
    bool playing_ = false;
    bool ended_ = false;
    qint64 start_ = 0;  // while playing: the clock time at which the current frame began
    qint64 shown_ = 0;  // while paused: how long the current frame has shown
};
