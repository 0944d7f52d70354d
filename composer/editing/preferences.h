#pragma once
// What the editor remembers for its user between runs: the packages opened or saved last, the
// folder each kind of file dialog was last in, and the size a message must keep under. Kept in one
// settings file of the user's.

#include <QString>
#include <QStringList>

class Preferences {
public:
    static constexpr int kRecentFiles = 10;

    // Settings in the file at `path`; nothing is remembered when it is empty.
    explicit Preferences(const QString& path = QString()) : path_(path) {}

    // The packages opened or saved last, the latest first.
    QStringList RecentFiles() const;
    // Puts `package` first in the list, which keeps the last ten.
    void AddRecentFile(const QString& package);

    // The folder the dialog of `kind` ("package", "text", "picture", "video", "audio") was last
    // in; empty when none yet.
    QString DialogFolder(const QString& kind) const;
    // The dialog of `kind` chose `file`: its folder is where that dialog opens next time.
    void ChoseIn(const QString& kind, const QString& file);

    // The size limit of a message: one of the OMA content classes by its name, the carriers' common
    // cap, or a size of the user's own.
    struct SizeLimit {
        QString choice;  // a content class's name, kCarrierLimit or kCustomLimit
        qint64 bytes = kDefaultLimitBytes;
    };
    static constexpr qint64 kDefaultLimitBytes = 300 * 1024;  // what many carriers take
    static const QString kCarrierLimit;
    static const QString kCustomLimit;
    // The limit chosen last; the carriers' 300K until one is chosen.
    SizeLimit Limit() const;
    void SetLimit(const SizeLimit& limit);

private:
    QString path_;
};
