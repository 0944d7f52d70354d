/*
 * Gives a millisecond tick count, from an installed source or else from a timer started at the
 * first reading, and Qt's double-click interval.
 */
#include "composer/system_clock.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>

namespace {
std::function<quint32()> tickSource;

quint32 realTicks() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<quint32>(timer.elapsed());
}
}  // namespace

quint32 GetTickCount() { return tickSource ? tickSource() : realTicks(); }

int GetDoubleClickTime() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

void SetTickSource(std::function<quint32()> source) { tickSource = std::move(source); }
