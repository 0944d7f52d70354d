#pragma once
// The command line of tmstool: list, pack, unpack, check, export and import.

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tmstool {

// Runs one command (`args` without the program name) and returns the exit status: 0 done,
// 1 check found warnings only, 2 bad input, an error in the message or a failed write.
int Run(const QStringList& args, QTextStream& out, QTextStream& err);

// What "tmstool --help" prints.
QString Usage();

}  // namespace tmstool
