#include "composer/UnitGlobalEdit.h"

#include "common/program/program_data.h"
#include "composer/working_folder.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

TGlobal::TGlobal(const QString& programPath, const QStringList& arguments) {
    AppPath = QFileInfo(programPath).absolutePath();
    if (!AppPath.endsWith(u'/')) AppPath += u'/';
    DataPath = program::DataFolder(AppPath, QStringLiteral("composer"), QStringLiteral("smil.tpl"));
    WorkRoot = WorkingFolderRoot(AppPath, DataPath, QFileInfo(AppPath).isWritable());
    SettingsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/composer/composer.ini");
    if (!arguments.isEmpty()) {
        IsCmd = 1;
        TmsFileName = arguments.first();
        StartPackage = TmsFileName;
    }
}

namespace {
TGlobal* global = nullptr;
}

TGlobal& Global() {
    if (!global) throw std::logic_error("TGlobal is not created");
    return *global;
}

void SetGlobal(TGlobal* g) { global = g; }
