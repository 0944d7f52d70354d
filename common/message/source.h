#pragma once
// Where a message's document and media come from: the entries of a package, read where they lie,
// or the files of a folder; and which entry a "src" names.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace package {
class File;
}
namespace message_import {
struct ImportedMessage;
}

namespace mms {

// Input that cannot be read at all; the text names the file and the reason and is shown as it is.
class MessageError : public std::runtime_error {
public:
    explicit MessageError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

struct Entry {
    QString name;         // decoded; for a folder, the file's name
    qint64 size = 0;      // content bytes
    qint64 offset = 0;         // where the entry starts in the package
    qint64 contentOffset = 0;  // where its content starts in the package
    bool shadowed = false;     // a later entry of the same name replaces it when unpacked
};

// What a received message says of itself beyond its parts. A package keeps none of it: its
// format has no place for it, so only the received file tells it.
struct Envelope {
    QString subject;  // empty when none
    QString from;     // empty when none
    QDateTime date;   // invalid when none
};

class MessageSource {
public:
    // The entries of the package at `path`, walked once with a bounded buffer, with the names the
    // editor's reader takes; nothing is read into memory. Throws MessageError for a missing or
    // unreadable file, a malformed package or an entry name the reader refuses.
    static MessageSource package(const QString& path);
    // A package, or a received message (an MMS PDU or a MIME message, told by its content, not
    // its name) imported into memory as the files a package of it would hold. Throws MessageError
    // naming the file and the reason for either that cannot be read.
    static MessageSource open(const QString& path);
    // The files of a received message read from `path`, held in memory (their bytes shared with
    // `imported`, not copied).
    static MessageSource received(const QString& path, const message_import::ImportedMessage& imported);
    // The files directly in `folder`: in the order of `order` (an unpacked package's entries),
    // else by name.
    static MessageSource folder(const QString& folder, const QStringList& order = {});

    MessageSource(MessageSource&&) noexcept;
    MessageSource& operator=(MessageSource&&) noexcept;
    ~MessageSource();

    // The package file or the folder.
    const QString& path() const { return path_; }
    bool isPackage() const { return bool(file_); }
    // True for a received message opened by open(); its envelope is then what it said.
    bool isReceived() const { return received_; }
    const Envelope& envelope() const { return envelope_; }
    const std::vector<Entry>& entries() const { return entries_; }
    QStringList names() const;

    // `length` bytes (all when -1) of entry `index` from `offset`. Throws MessageError naming the
    // file and the reason.
    QByteArray read(int index, qint64 offset = 0, qint64 length = -1) const;
    // As read(), into `bytes`, whose room is kept: a body read piece by piece into one buffer.
    void read(int index, qint64 offset, qint64 length, QByteArray& bytes) const;
    // The file of entry `index` in a folder; empty for a package.
    QString filePath(int index) const;

    // The entry a file of `name` comes from when unpacked (the last of that name), or -1.
    int find(const QString& name) const;
    // The entry a "src" names: a file name (its folder part dropped, percent escapes read), a
    // "cid:" Content-ID or a Content-Location; in any letter case when only one entry fits.
    // -1 when none does.
    int resolve(const QString& src) const;

private:
    MessageSource() = default;
    void index();

    QString path_;
    std::unique_ptr<package::File> file_;
    bool received_ = false;
    std::vector<QByteArray> held_;  // a received message's files, by entry
    Envelope envelope_;
    std::vector<Entry> entries_;
    QHash<QString, int> byName_;
    QHash<QString, QList<int>> byLower_;  // entries that win for their name, by lower-case name
};

}  // namespace mms
