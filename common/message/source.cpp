/*
 * Turns a package, a received message or a folder into one list of entries whose bytes are read on
 * demand. Each way in fills entries_ and then calls index() once, which builds the name tables
 * behind find() and resolve(). A package keeps its file open and records where each content
 * starts, a received message holds its files in memory, and a folder keeps only names and sizes.
 * read() tells the three apart by received_ and file_, and an entry's index means the same in all
 * of them.
 */
#include "common/message/source.h"

#include "common/codepage/codepage.h"
#include "common/message/import/message_import.h"
#include "common/message/message.h"
#include "common/message/texts.h"
#include "common/package/entry_names.h"
#include "common/package/file_io.h"
#include "common/package/package_files.h"
#include "common/package/package_format.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace mms {

namespace {

// A dot in first place does not count: "a.b.txt" gives "a.b", but ".smil" stays whole.
QString Stem(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

}  // namespace

// Defined here because the header only declares package::File, and destroying the unique_ptr to it
// needs the complete type.
MessageSource::MessageSource(MessageSource&&) noexcept = default;
MessageSource& MessageSource::operator=(MessageSource&&) noexcept = default;
MessageSource::~MessageSource() = default;

MessageSource MessageSource::package(const QString& path) {
    MessageSource source;
    source.path_ = path;
    const QFileInfo info(path);
    if (!info.exists()) throw MessageError(Texts::tr("%1: no such file").arg(path));
    // A pipe would block and a device may never end.
    if (!info.isFile()) throw MessageError(Texts::tr("%1: not a regular file").arg(path));
    try {
        // The open file moves along with the source, so later reads use the same file the offsets
        // were taken from.
        source.file_ = std::make_unique<package::File>(package::File::openForReading(path, package::Links::Follow));
    } catch (const package::FileError& e) {
        throw MessageError(QString::fromUtf8(e.what()));
    }
    package::File& file = *source.file_;
    const auto malformed = [&path](const QString& why) {
        return MessageError(Texts::tr("%1: not a well-formed package: %2").arg(path, why));
    };
    package::FileSource bytes(file);
    package::StreamWalker walker(bytes, std::size_t(file.size()));
    package::EntryHead head;
    // Each distinct name is decoded once: a package may repeat one name thousands of times.
    QHash<QByteArray, EntryTarget> decoded;
    try {
        // Entry by entry, names judged as the editor's reader judges them: the walk stops at the
        // first entry the reader refuses.
        while (walker.next(head)) {
            // Tested before decoding, so a cut name is reported for its length and not for what
            // decoding the remainder would find.
            if (head.nameCut)
                throw malformed(EntryMessage(head.name, head.offset, true,
                                             QStringLiteral("名称超过%1字节").arg(qulonglong(package::kMaxStreamName))));
            const QByteArray raw = QByteArray::fromStdString(head.name);
            auto known = decoded.constFind(raw);
            if (known == decoded.constEnd()) known = decoded.insert(raw, EntryFileName(head.name));
            // This reference into the hash holds only until the next insert, so it must not
            // outlive this round of the loop.
            const EntryTarget& target = *known;
            if (!target.fault.isEmpty()) throw malformed(EntryMessage(head.name, head.offset, false, target.fault));
            source.entries_.push_back({target.name, qint64(head.length), qint64(head.offset), qint64(head.contentOffset)});
        }
    } catch (const package::FileError& e) {
        throw MessageError(QString::fromUtf8(e.what()));
    } catch (const package::SourceEnded& e) {
        throw MessageError(Texts::tr("%1: cannot read: %2").arg(path, QString::fromUtf8(e.what())));
    } catch (const std::bad_alloc&) {
        throw MessageError(Texts::tr("%1: cannot read: out of memory").arg(path));
    }
    // The loop also ends when the walker stops on a fault, so the entries gathered count only once
    // error() has been asked.
    if (walker.error()) throw malformed(QString::fromUtf8(package::describe(walker.error()).c_str()));
    source.index();
    return source;
}

MessageSource MessageSource::open(const QString& path) {
    if (!message_import::IsReceivedMessageFile(path)) return package(path);
    message_import::ImportedMessage imported = message_import::ImportMessage(path);
    if (!imported) throw MessageError(imported.error);
    // Read as the package its import writes: with a document, made when it came without one.
    AddMadePresentation(imported, path);
    // Must follow AddMadePresentation, since received() copies the list of files as it stands, and
    // a made document shifts the others by one.
    return received(path, imported);
}

MessageSource MessageSource::received(const QString& path, const message_import::ImportedMessage& imported) {
    MessageSource source;
    source.path_ = path;
    source.received_ = true;
    source.envelope_ = {imported.subject, imported.from, imported.date};
    for (const message_import::ImportedFile& f : imported.files) {
        // entries_ and held_ grow in step, because read() uses one index for both. The offsets
        // stay 0, as held bytes have no place in a package.
        source.entries_.push_back({f.name, f.bytes.size(), 0, 0});
        source.held_.push_back(f.bytes);
    }
    source.index();
    return source;
}

MessageSource MessageSource::folder(const QString& folder, const QStringList& order) {
    MessageSource source;
    // filePath() and read() join folder and name directly, so path_ must end in a slash.
    source.path_ = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList names = order;
    // Hidden files are asked for too, or a document named just ".smil" would be missed on systems
    // that hide dot files.
    if (names.isEmpty())
        names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QSet<QString> seen;
    for (const QString& name : names) {
        // An unpacked package holds the last entry of a repeated name; it takes the first's place.
        if (seen.contains(name)) continue;
        seen.insert(name);
        const QFileInfo info(source.path_ + name);
        // A name in `order` with no regular file behind it stays in the list with size 0.
        source.entries_.push_back({name, info.isFile() ? info.size() : 0, 0, 0});
    }
    source.index();
    return source;
}

// The last entry of a name wins: for "a", "b", "a", entry 0 is marked shadowed and "a" leads to 2.
// Call it once only, after entries_ is full; a second call would mark winners as shadowed and list
// them twice in byLower_.
void MessageSource::index() {
    for (int i = 0; i < int(entries_.size()); ++i) {
        if (const auto it = byName_.constFind(entries_[i].name); it != byName_.constEnd())
            entries_[std::size_t(*it)].shadowed = true;
        byName_.insert(entries_[i].name, i);
    }
    // Built from the finished byName_, so shadowed entries stay out and cannot make a name look
    // ambiguous.
    for (auto it = byName_.cbegin(); it != byName_.cend(); ++it) byLower_[it.key().toLower()].append(it.value());
}

QStringList MessageSource::names() const {
    QStringList names;
    for (const Entry& e : entries_) names << e.name;
    return names;
}

QByteArray MessageSource::read(int index, qint64 offset, qint64 length) const {
    QByteArray bytes;
    read(index, offset, length, bytes);
    return bytes;
}

// The range is cut to the entry: with size 100, offset 90 and length 20 give 10 bytes, and an
// offset past the end gives none. An index out of range throws std::out_of_range, not
// MessageError.
void MessageSource::read(int index, qint64 offset, qint64 length, QByteArray& bytes) const {
    const Entry& e = entries_.at(std::size_t(index));
    offset = std::clamp<qint64>(offset, 0, e.size);
    const qint64 n = length < 0 ? e.size - offset : std::min(length, e.size - offset);
    try {
        std::size_t got = 0;
        if (received_) {
            bytes = held_.at(std::size_t(index)).mid(qsizetype(offset), qsizetype(n));
            got = std::size_t(bytes.size());
        } else if (file_) {
            bytes.resize(qsizetype(n));
            got = file_->readAt(std::uint64_t(e.contentOffset + offset), bytes.data(), std::size_t(n));
        } else {
            // A folder's file is opened anew for each read, while the limit remains the size noted
            // when the folder was listed.
            bytes.resize(qsizetype(n));
            package::File file = package::File::openForReading(filePath(index), package::Links::Follow);
            got = file.readAt(std::uint64_t(offset), bytes.data(), std::size_t(n));
        }
        // Fewer bytes than asked for is no error here; the buffer shrinks to what arrived, so
        // callers must go by its size.
        bytes.resize(qsizetype(got));
    } catch (const package::FileError& e) {
        throw MessageError(QString::fromUtf8(e.what()));
    } catch (const std::bad_alloc&) {
        throw MessageError(Texts::tr("%1: cannot read %2: out of memory").arg(path_, e.name));
    }
}

QString MessageSource::filePath(int index) const {
    return file_ ? QString() : path_ + entries_.at(std::size_t(index)).name;
}

int MessageSource::find(const QString& name) const { return byName_.value(name, -1); }

int MessageSource::resolve(const QString& src) const {
    QString s = src.trimmed();
    const bool contentId = s.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive);
    if (contentId) s = s.mid(4).trimmed();
    if (s.startsWith(u'<') && s.endsWith(u'>')) s = s.mid(1, s.size() - 2);
    const QString name = package::fileNamePart(s);
    if (name.isEmpty()) return -1;
    // Decoded from the whole text, not from `name`, so an escaped slash also separates folders:
    // "dir%2Fa.jpg" gives "a.jpg".
    const QString decoded = package::fileNamePart(QUrl::fromPercentEncoding(s.toUtf8()));
    // The name as written goes first, so a file really called "a%20b.jpg" is preferred to "a
    // b.jpg".
    for (const QString& candidate : {name, decoded}) {
        if (const int i = find(candidate); i >= 0) return i;
        // With both "A.jpg" and "a.jpg" present, "A.JPG" fits two entries and is not settled here.
        if (const QList<int> same = byLower_.value(candidate.toLower()); same.size() == 1) return same.first();
    }
    if (!contentId) return -1;
    // A Content-ID often names the part without its extension.
    int found = -1;
    for (auto it = byName_.cbegin(); it != byName_.cend(); ++it)
        if (Stem(it.key()).compare(name, Qt::CaseInsensitive) == 0) {
            // Two fits mean no answer: "cid:pic" finds "pic.jpg", but not when "pic.txt" is there
            // as well. The hash has no fixed order, so taking the first could give different
            // results from run to run.
            if (found >= 0) return -1;
            found = it.value();
        }
    return found;
}

}  // namespace mms
