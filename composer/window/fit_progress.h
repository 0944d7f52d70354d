#pragma once
// The progress box of a fit or a conversion, which may take a while for video.

#include "common/picture/fit.h"

#include <functional>

class QWidget;

// Runs `work` on a thread of its own while a box modal to `owner`, titled `title`, says which
// file it is at and how far it has come; the box's "取消" makes the hook `work` is given answer
// false. False when the person cancelled: what `work` made is then to be dropped. Rethrows what
// `work` threw otherwise.
bool RunWithProgress(QWidget* owner, const QString& title,
                     const std::function<void(const mms::FitProgress&)>& work);
