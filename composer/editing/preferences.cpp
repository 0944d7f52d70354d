/*
 * Keeps recent packages, the last folder per kind of dialog, and the size limit in an INI file at
 * `path_`. Each call opens its own QSettings, whose destructor writes changes out, so no values
 * are cached in the object. With an empty `path_`, reads give empty results or the default limit
 * and writes do nothing.
 */
#include "composer/editing/preferences.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const QString kRecentKey = QStringLiteral("recent/files");
const QString kLimitChoiceKey = QStringLiteral("limit/choice");
const QString kLimitBytesKey = QStringLiteral("limit/bytes");
QString folderKey(const QString& kind) { return QStringLiteral("folders/") + kind; }
}  // namespace

QStringList Preferences::RecentFiles() const {
    if (path_.isEmpty()) return {};
    return QSettings(path_, QSettings::IniFormat).value(kRecentKey).toStringList();
}

// Newest first, without duplicates: with A, B, C stored, adding C gives C, A, B. The path is made
// absolute first, so that a relative name matches its stored entry.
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

// Stores only the folder: "/a/b.x" leaves "/a" under `kind`. An empty `file` keeps the folder
// remembered before.
void Preferences::ChoseIn(const QString& kind, const QString& file) {
    if (path_.isEmpty() || file.isEmpty()) return;
    QSettings(path_, QSettings::IniFormat).setValue(folderKey(kind), QFileInfo(file).absolutePath());
}

// These strings are written to the file, so changing one orphans choices already stored.
const QString Preferences::kCarrierLimit = QStringLiteral("carrier");
const QString Preferences::kCustomLimit = QStringLiteral("custom");

Preferences::SizeLimit Preferences::Limit() const {
    SizeLimit limit{kCarrierLimit, kDefaultLimitBytes};
    if (path_.isEmpty()) return limit;
    const QSettings settings(path_, QSettings::IniFormat);
    bool ok = false;
    const qint64 bytes = settings.value(kLimitBytesKey).toLongLong(&ok);
    // A hand-edited file with no usable size keeps the default.
    if (!ok || bytes <= 0) return limit;
    // A valid size without a stored choice counts as custom.
    return {settings.value(kLimitChoiceKey, kCustomLimit).toString(), bytes};
}

// A size of zero or less is stored, but Limit then returns the default and ignores the choice too.
void Preferences::SetLimit(const SizeLimit& limit) {
    if (path_.isEmpty()) return;
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kLimitChoiceKey, limit.choice);
    settings.setValue(kLimitBytesKey, limit.bytes);
}
