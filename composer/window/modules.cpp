/*
 * Looks the symbol up by a full path under the program's own folder, so the current working
 * directory plays no part in the search.
 */
#include "composer/window/modules.h"

#include <QCoreApplication>
#include <QLibrary>

QFunctionPointer ResolveModule(const char* name, const char* symbol, QString& error) {
    const QString file = QLatin1String(name) + QStringLiteral(".so");
    QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/modules/") + file);
    if (QFunctionPointer f = module.resolve(symbol)) return f;
    error = QStringLiteral("无法加载模块%1: %2").arg(file, module.errorString());
    return nullptr;
}
