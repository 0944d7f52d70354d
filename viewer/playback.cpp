/*
 * Moves through the playing order on a clock that holds one pending wake-up. While playing, the
 * time shown is derived from start_, the clock time at which the step began; while paused it is
 * kept in shown_. schedule() asks for a call at the step's end, and wake() then advances or ends,
 * counting each new step from the end of the one before so that late calls add no drift.
 */
#include "viewer/playback.h"

#include <algorithm>
#include <limits>
#include <utility>

SystemClock::SystemClock() {
    elapsed_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // A timer may fire a little early; never wake before the time asked for.
        if (now() < at_) {
            timer_.start(int(at_ - now()));
            return;
        }
        // Cleared before the call, because the callback may ask for its own next wake-up through
        // wakeAt().
        at_ = -1;
        if (auto wake = std::exchange(wake_, {})) wake();
    });
}

void SystemClock::wakeAt(qint64 at, std::function<void()> wake) {
    at_ = at;
    wake_ = std::move(wake);
    if (at < 0) {
        timer_.stop();
        return;
    }
    timer_.start(int(std::clamp<qint64>(at - now(), 0, std::numeric_limits<int>::max())));
}

void SteppedClock::wakeAt(qint64 at, std::function<void()> wake) {
    at_ = at;
    wake_ = std::move(wake);
}

void SteppedClock::advanceTo(qint64 t) {
    // A callback may ask for another time up to `t`: with one due at 100 that asks for 250,
    // advanceTo(300) makes both calls, with now() at 100 and then 250.
    while (at_ >= 0 && at_ <= t) {
        now_ = at_;
        at_ = -1;
        if (auto wake = std::exchange(wake_, {})) wake();
    }
    now_ = t;
}

Playback::Playback(QVector<qint64> durations, Clock& clock, mms::Timeline order)
    : durations_(std::move(durations)), clock_(clock), steps_(std::move(order.frames)) {
    if (steps_.isEmpty())
        for (int i = 0; i < durations_.size(); ++i) steps_ << i;
    else if (order.loopFrom >= 0 && order.loopFrom < order.loopTo && order.loopTo <= steps_.size()) {
        loopFrom_ = order.loopFrom;
        loopTo_ = order.loopTo;
    }
}

qint64 Playback::elapsed() const {
    const qint64 shown = playing_ ? clock_.now() - start_ : shown_;
    return std::clamp<qint64>(shown, 0, duration());
}

void Playback::play() {
    if (playing_ || steps_.isEmpty()) return;
    if (ended_) {
        restart();
        return;
    }
    // Backdated by the time already shown: resuming at 5000 after 400 ms shown gives a start of
    // 4600.
    start_ = clock_.now() - shown_;
    playing_ = true;
    schedule();
    emit playingChanged(true);
}

void Playback::pause() {
    if (!playing_) return;
    // Taken before playing_ is cleared, since elapsed() reads the clock only while playing.
    shown_ = elapsed();
    playing_ = false;
    clock_.wakeAt(-1, {});
    emit playingChanged(false);
}

void Playback::goTo(int position) {
    if (steps_.isEmpty()) return;
    index_ = std::clamp(position, 0, steps() - 1);
    ended_ = false;
    shown_ = 0;
    start_ = clock_.now();
    if (playing_) schedule();
    emit frameChanged(frame());
}

void Playback::next() {
    if (index_ + 1 < steps()) goTo(index_ + 1);
}

// At the first step, -1 is clamped to 0, so that step starts over.
void Playback::previous() { goTo(index_ - 1); }

void Playback::restart() {
    goTo(0);
    play();
}

void Playback::schedule() {
    clock_.wakeAt(start_ + duration(), [this] { wake(); });
}

void Playback::wake() {
    // Frames change on their own schedule, however late the call comes: each begins exactly
    // when the one before ends.
    while (playing_) {
        const qint64 end = start_ + duration();
        if (clock_.now() < end) {
            schedule();
            return;
        }
        // The end of a loop plays its start again, for as long as it plays.
        const int following = index_ + 1 == loopTo_ ? loopFrom_ : index_ + 1;
        if (following < steps()) {
            qint64 begins = end;
            if (following == loopFrom_) {
                // Passes a late call has missed whole are skipped, not each shown for no time.
                qint64 pass = 0;
                for (int i = loopFrom_; i < loopTo_; ++i) pass += durations_[steps_[i]];
                // With a loop of 100 and 200 ms whose pass ends at 300, a call at 950 skips two
                // passes of 300: the first frame begins at 900 and has shown for 50.
                if (pass > 0) begins += (clock_.now() - end) / pass * pass;
            }
            index_ = following;
            start_ = begins;
            emit frameChanged(frame());
            continue;
        }
        shown_ = duration();
        playing_ = false;
        ended_ = true;
        emit playingChanged(false);
    }
}
