#include "common/program/modules.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace program {

QFunctionPointer ResolveModule(const char* name, const char* symbol, QString& error) {
    // The program's own folder, the link on the PATH followed; known without a QCoreApplication,
    // which a fuzz target has not.
    const QString folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    QLibrary module(folder + QStringLiteral("/modules/") + QLatin1String(name) + QStringLiteral(".so"));
    if (QFunctionPointer f = module.resolve(symbol)) return f;
    // Qt's text names the file and says why, in the user's language.
    error = module.errorString();
    return nullptr;
}

}  // namespace program
