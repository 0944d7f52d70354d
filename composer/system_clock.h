#pragma once
// The system's millisecond tick count and double-click time, replaceable by tests.

#include <QtGlobal>
#include <functional>

// Milliseconds since an arbitrary start, wrapping at 32 bits like the system tick count.
quint32 GetTickCount();
// The longest gap between two clicks that still makes a double click, in milliseconds.
int GetDoubleClickTime();

// Tests: replace the tick source; an empty function brings the real clock back.
void SetTickSource(std::function<quint32()> source);
