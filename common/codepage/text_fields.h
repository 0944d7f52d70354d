#pragma once
// How both programs read what was typed into a field.

#include <QString>

// Removes the characters of code 32 or lower (blanks, tabs, line breaks, other control codes)
// from both ends, nothing inside.
QString TrimControls(const QString& text);
