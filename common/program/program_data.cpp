/*
 * Tells an installed program's folder by its path alone.
 */
#include "common/program/program_data.h"

#include <QDir>

namespace program {

bool IsInstalled(const QString& appPath) {
    return QDir::cleanPath(appPath).endsWith(QStringLiteral("/" PROGRAM_FOLDER));
}

}  // namespace program
