#pragma once
// The video export as the programs' windows run it: a progress bar the person can stop it with,
// and what to tell the person afterwards.

#include "common/message/message.h"

#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// Writes `message` (its pictures and texts read from `source`, none: from the items' files) to
// `out` as ExportVideo does while a modal progress bar of `owner` shows how far it is; `shown` is
// given the bar as it comes up. Returns what to tell the person (where the video went, and what it
// lacks), or an empty text when the person stopped it. Throws VideoExportError.
QString ExportVideoShowingProgress(QWidget* owner, const mms::Message& message,
                                   std::shared_ptr<const mms::MessageSource> source, const QString& out,
                                   const std::function<void(QProgressDialog*)>& shown = {});
