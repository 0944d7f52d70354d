#pragma once
// tmstool import: a received MMS (a PDU or a MIME message) as a package.

#include <QString>
#include <QTextStream>

namespace tmstool {

// What "tmstool import --help" prints.
QString ImportHelp();

// Reads the message at `input` and writes its files as the package `output`, the SMIL document
// first; prints its subject, sender and date on `out`. The package is replaced only once it is
// whole. Throws ToolError naming the file and what is wrong.
void ImportToPackage(const QString& input, const QString& output, QTextStream& out);

}  // namespace tmstool
