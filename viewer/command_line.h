#pragma once
// The viewer without a window, for tests and scripts: a frame as a PNG, or a line per frame.

#include <QDir>
#include <QStringList>
#include <QTextStream>
#include <functional>

// True when `arguments` (without the program name) begin with an option: the modes without a
// window, and options that are none of them, which get the usage.
bool IsHeadless(const QStringList& arguments);

// Runs such a mode; the exit code: 0 done, 1 wrong arguments or an output that cannot be written,
// 2 a package that cannot be shown, or has no frame to put in a video (its message names the file and
// the reason).
//   --render N out.png package.tms   frame N (from 0) at the message's own size as a PNG
//   --info package.tms               each frame's duration and items, one line per frame
//   --video out.mp4 [--scale N] package.tms   the message as an MP4 video, as the window plays it
//   --help
// `beforeDrawing`, when given, is called before the first text or picture is drawn, once the
// message has been read.
int RunHeadless(const QStringList& arguments, QTextStream& out, QTextStream& err,
                const QString& tempParent = QDir::tempPath(),
                const std::function<void()>& beforeDrawing = {});

// What "Lumaret --help" prints.
QString ViewerUsage();
