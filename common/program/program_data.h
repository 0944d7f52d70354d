#pragma once
// Where a program finds the files it reads at run time, relative to its own executable, so that
// the same program works from the build folder and from any install prefix.

#include <QString>

namespace program {

// The folder of `program`'s data, ending with "/": `appPath` (the program's folder, ending with
// "/") when `marker` lies there, as in the build folder; else `appPath` + "../share/<program>/"
// when that folder exists, as where it is installed; else `appPath`.
QString DataFolder(const QString& appPath, const QString& program, const QString& marker);

}  // namespace program
