#pragma once
// The editor's two boxes, both titled "信息" and owned by the main window.

#include <QString>

class QWidget;

// The window that owns the boxes (the application's main window).
void SetMainForm(QWidget* form);

// Shows `text` in a box titled "信息"; with `abort` it then ends the current command silently.
void ShowInfo(const QString& text, bool abort);

// Asks with Yes, No and Cancel in a box titled "信息": 6 Yes, 7 No, 2 Cancel (also Escape).
int AskYesNoCancel(const QString& text);
