#pragma once
// Text that came from outside (a received message, a package, a file name) on its way to a
// terminal, a log, a title or a box: a control character there could forge a line or send the
// terminal an escape code, so each is shown as an escape instead.

#include <QString>

// Whether "\n" and "\r" are the layout of a text the program composed (a box of several lines) or
// part of what came (a subject, a name), which must stay one line.
enum class LineBreaks { Escaped, Kept };

// `text` with every control character (C0, DEL, C1) and every line or paragraph separator written
// visibly: "\n", "\r" and "\t", else "\x1b" for those up to U+00FF and "\u2028" above.
QString EscapeControls(const QString& text, LineBreaks breaks = LineBreaks::Escaped);
