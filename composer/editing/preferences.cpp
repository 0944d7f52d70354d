#include "composer/editing/preferences.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const QString kRecentKey = QStringLiteral("recent/files");
QString folderKey(const QString& kind) { return QStringLiteral("folders/") + kind; }
}  // namespace

QStringList Preferences::RecentFiles() const {
    if (path_.isEmpty()) return {};
    return QSettings(path_, QSettings::IniFormat).value(kRecentKey).toStringList();
}

void Preferences::AddRecentFile(const QString& package) {
    if (path_.isEmpty()) return;
    const QString path = QFileInfo(package).absoluteFilePath();
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFiles) files.removeLast();
    QSettings(path_, QSettings::IniFormat).setValue(kRecentKey, files);
}

QString Preferences::DialogFolder(const QString& kind) const {
    if (path_.isEmpty()) return {};
    return QSettings(path_, QSettings::IniFormat).value(folderKey(kind)).toString();
}

void Preferences::ChoseIn(const QString& kind, const QString& file) {
    if (path_.isEmpty() || file.isEmpty()) return;
    QSettings(path_, QSettings::IniFormat).setValue(folderKey(kind), QFileInfo(file).absolutePath());
}
