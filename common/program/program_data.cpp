#include "common/program/program_data.h"

#include <QDir>
#include <QFileInfo>

namespace program {

QString DataFolder(const QString& appPath, const QString& program, const QString& marker) {
    if (QFileInfo::exists(appPath + marker)) return appPath;
    const QString shared = QDir::cleanPath(appPath + QStringLiteral("../share/") + program) + u'/';
    return QFileInfo(shared).isDir() ? shared : appPath;
}

}  // namespace program
