/*
 * Works out the editor's paths and start package once, in the constructor, and keeps a non-owning
 * pointer through which other code reaches that object.
 */
#include "composer/UnitGlobalEdit.h"

#include "common/program/program_data.h"
#include "composer/working_folder.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

TGlobal::TGlobal(const QString& programPath, const QStringList& arguments) {
    AppPath = QFileInfo(programPath).absolutePath();
    // absolutePath() ends in a slash only for the root folder; WorkRoot below is computed from the
    // completed path.
    if (!AppPath.endsWith(u'/')) AppPath += u'/';
    WorkRoot = WorkingFolderRoot(AppPath, program::IsInstalled(AppPath), QFileInfo(AppPath).isWritable());
    // PHP Composer keeps its own files in ~/.config/composer.
    SettingsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/mms-composer/mms-composer.ini");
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
    // Reached before SetGlobal(), or after it was given null.
    if (!global) throw std::logic_error("TGlobal is not created");
    return *global;
}

void SetGlobal(TGlobal* g) { global = g; }
