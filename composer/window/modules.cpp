#include "composer/window/modules.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

QFunctionPointer ResolveModule(const char* name, const char* symbol, QString& error) {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString file = QLatin1String(name) + QStringLiteral(".so");
    QStringList reasons;
    for (const QString& folder : {dir, dir + QStringLiteral("/../" MODULE_DIR)}) {
        QLibrary module(folder + u'/' + file);
        if (QFunctionPointer f = module.resolve(symbol)) return f;
        reasons << module.errorString();
    }
    error = QStringLiteral("无法加载模块%1: %2").arg(file, reasons.join(QStringLiteral("; ")));
    return nullptr;
}
