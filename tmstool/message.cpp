/*
 * Opens a package, checks and indexes its entries, then parses its document and ties the elements
 * of the frames to the entries that hold their files. LoadMessage drives this: PackageData must be
 * complete first, since both the search for the document and the media lookup go through its
 * names. Package faults leave as ToolError, while a document that is absent or does not parse
 * gives a Message with documentError set and no items.
 */
#include "tmstool/message.h"

#include "common/codepage/codepage.h"
#include "composer/package/entry_names.h"

#include <QFileInfo>

namespace tmstool {

PackageData::PackageData(const QString& p) : path(p), file_(p) {
    const QFileInfo info(p);
    if (!info.exists()) throw ToolError(QStringLiteral("%1: no such file").arg(p));
    // A pipe would block and a device may never end.
    if (!info.isFile()) throw ToolError(QStringLiteral("%1: not a regular file").arg(p));
    if (!file_.open(QIODevice::ReadOnly))
        throw ToolError(QStringLiteral("%1: cannot open: %2").arg(p, file_.errorString()));
    const qint64 size = file_.size();
    // An empty file cannot be mapped, so bytes_ stays empty and the walker gets zero bytes.
    if (size > 0) {
        // The mapped bytes are not copied: bytes_ points into the mapping, which ends with file_,
        // so file_ must stay open as long as bytes_ is used.
        if (uchar* mapped = file_.map(0, size))
            bytes_ = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size));
        else
            bytes_ = file_.readAll();
        if (bytes_.size() != size)
            throw ToolError(QStringLiteral("%1: cannot read: %2").arg(p, file_.errorString()));
    }
    const auto malformed = [&p](const QString& why) {
        return ToolError(QStringLiteral("%1: not a well-formed package: %2").arg(p, why));
    };
    // Entry by entry, names judged as the editor's reader judges them: the walk stops at the first
    // entry the reader refuses, before it can take a package's worth of bytes as tiny entries.
    package::Walker walker({bytes_.constData(), std::size_t(bytes_.size())});
    package::Entry e;
    while (walker.next(e)) {
        // Judged before anything is stored, so entries and names stay the same length and one
        // index serves both.
        const QString fault = EntryFileName(e.name).fault;
        if (!fault.isEmpty()) throw malformed(EntryMessage(e.name, e.offset, false, fault));
        entries.push_back(e);
        names.push_back(codepage::fromAnsi(QByteArray(e.name.data(), qsizetype(e.name.size()))));
        // A later entry replaces the index of an earlier one: with one name at 2 and 5, find()
        // gives 5.
        byName_.insert(names.back(), int(names.size()) - 1);
    }
    // The loop ends at a fault as well as at the end of the package; only this check tells them
    // apart.
    if (walker.error()) throw malformed(QString::fromUtf8(package::describe(walker.error()).c_str()));
}

// Copies the bytes out. There is no range check, so an index of -1 must be sorted out by the
// caller.
QByteArray PackageData::content(int index) const {
    const package::Entry& e = entries[std::size_t(index)];
    return QByteArray(e.content.data(), qsizetype(e.content.size()));
}

QString MediaItem::label() const {
    return QStringLiteral("frame %1, %2 %3")
        .arg(frame)
        .arg(element, src.isEmpty() ? QStringLiteral("(no src)") : src);
}

QString Attr(pugi::xml_node node, const char* name) {
    return QString::fromUtf8(node.attribute(name).value());
}

std::unique_ptr<Message> LoadMessage(const QString& path) {
    auto message = std::make_unique<Message>();
    message->package = std::make_unique<PackageData>(path);
    const PackageData& pkg = *message->package;
    for (std::size_t i = 0; i < pkg.names.size(); ++i)
        if (pkg.names[i].endsWith(QLatin1String(".smil"), Qt::CaseInsensitive)) {
            message->documentEntry = int(i);
            break;
        }
    if (message->documentEntry < 0) {
        message->documentError = QStringLiteral("the package holds no .smil document");
        return message;
    }
    const QString docName = pkg.names[std::size_t(message->documentEntry)];
    try {
        LoadDocumentText(message->document, codepage::decodeText(pkg.content(message->documentEntry)),
                         docName);
    } catch (const std::exception& e) {
        message->documentError = QString::fromUtf8(e.what());
        return message;
    }
    const pugi::xpath_node_set frames = SelectFrames(message->document);
    message->frames = int(frames.size());
    int frame = 0;
    for (const pugi::xpath_node& par : frames) {
        ++frame;
        for (pugi::xml_node child : par.node().children()) {
            if (child.type() != pugi::node_element) continue;
            MediaItem item;
            item.frame = frame;
            item.element = QString::fromUtf8(child.name());
            item.src = Attr(child, "src");
            item.region = Attr(child, "region");
            // A handle into message->document, of use only while that document exists.
            item.node = child;
            // An item without a src, or whose file the package lacks, keeps entry -1 and an
            // Unknown media type.
            if (!item.src.isEmpty()) item.entry = pkg.find(item.src);
            if (item.entry >= 0) item.media = SniffMedia(pkg.content(item.entry), item.element == u"text");
            message->items.push_back(item);
        }
    }
    return message;
}

}  // namespace tmstool
