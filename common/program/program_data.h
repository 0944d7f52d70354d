#pragma once
// Where a program finds the files it reads at run time: beside itself. The build folder and the
// install lay the programs, the template and the modules out side by side alike.

#include <QString>

namespace program {

// True when `appPath` (a program's folder, ending with "/") is the folder the install puts the
// programs in, "<prefix>/lib/mms-composer/", rather than a build folder.
bool IsInstalled(const QString& appPath);

}  // namespace program
