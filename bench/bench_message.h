#pragma once
// The message both package benchmarks measure: 200 media files of about 50 MB in all, as the
// editor keeps them in its working folder.

#include "composer/document/smil_document.h"

#include <QString>
#include <QStringList>

// Writes the media files and "smil.smil" into `folder` (ending with "/", made if missing) and
// loads the document into `doc`. Returns the file names, the document first. Aborts on a write
// that fails: a benchmark has no one to tell.
QStringList WriteBenchMessage(const QString& folder, SmilDocument& doc);
