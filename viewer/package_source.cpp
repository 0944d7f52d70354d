#include "viewer/package_source.h"

#include "common/message/import/message_import.h"
#include "common/message/import/received_message.h"
#include "common/package/file_io.h"
#include "common/package/package_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw ViewerError(
        QCoreApplication::translate("Lumaret", "Cannot play “%1”: %2").arg(path, why).toStdString());
}

// Copies entry `index` of `source` to `file` in pieces of a fixed size; a temporary file needs no
// durable save. False, with nothing left at `file`, when it cannot be written.
bool WriteEntry(const mms::MessageSource& source, int index, const QString& file) {
    constexpr qint64 kPiece = 1 << 20;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray piece;
    bool whole = true;
    try {
        const qint64 size = source.entries().at(std::size_t(index)).size;
        for (qint64 at = 0; whole && at < size; at += kPiece) {
            source.read(index, at, kPiece, piece);
            whole = !piece.isEmpty() && out.write(piece) == piece.size();
        }
    } catch (const mms::MessageError&) {
        whole = false;
    }
    if (whole && out.flush()) return true;
    out.remove();
    return false;
}

}  // namespace

OpenedPackage OpenPackage(const QString& path, const QString& tempParent) {
    if (!QFileInfo::exists(path))
        Fail(path, QCoreApplication::translate("Lumaret", "the file does not exist"));
    OpenedPackage opened;
    opened.path = path;
    opened.tempParent = tempParent;

    // The reader's errors name the file already; Fail names it once.
    const QString named = path + QStringLiteral(": ");
    const auto unnamed = [&named](const QString& error) {
        return error.startsWith(named) ? error.mid(named.size()) : error;
    };
    try {
        if (message_import::IsReceivedMessageFile(path)) {
            // A received message plays as the package its import would write: written once into
            // the private folder, its media from the file a piece at a time, then read where it
            // lies as a package is. One file, not one a part: thousands of parts open in a moment.
            const message_import::ImportedMessage imported =
                message_import::ImportMessage(path, message_import::Reading::InPlace);
            if (!imported) Fail(path, unnamed(imported.error));
            const QString folder = opened.mediaFolder();
            if (folder.isEmpty())
                Fail(path, QCoreApplication::translate("Lumaret", "cannot make a temporary folder: %1")
                               .arg(opened.folder->errorString()));
            const QString package = folder + QStringLiteral("message.tms");
            try {
                // A temporary file needs no durable save.
                package::PackageFile out(package, package::Links::Refuse, package::Flush::No);
                message_import::AddFiles(imported, out);
                out.commit();
            } catch (const package::FileError& e) {
                Fail(path, QString::fromUtf8(e.what()));
            } catch (const message_import::DecodeError& e) {
                Fail(path, e.text());
            } catch (const std::length_error&) {
                Fail(path, QCoreApplication::translate("Lumaret", "a part is too large for a package"));
            }
            opened.subject = imported.subject;
            opened.source = std::make_shared<mms::MessageSource>(mms::MessageSource::package(package));
        } else {
            opened.source = std::make_shared<mms::MessageSource>(mms::MessageSource::package(path));
        }
        opened.message = mms::ReadMessage(*opened.source);
    } catch (const mms::MessageError& e) {
        Fail(path, unnamed(e.text()));
    }
    if (opened.message.frames.isEmpty()) {
        // The first error found says why, such as a document that is no XML.
        QString why = QCoreApplication::translate("Lumaret", "the message has no frame to play");
        for (const mms::Finding& f : opened.message.findings)
            if (f.severity == mms::Severity::Error) {
                why += QStringLiteral(": %1: %2").arg(f.where, f.text);
                break;
            }
        Fail(path, why);
    }
    if (opened.message.documentEntry >= 0) opened.document = opened.message.documentName;
    return opened;
}

QString OpenedPackage::mediaFolder() {
    // A package's own frames need none: it is read where it lies.
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(tempParent + QStringLiteral("/Lumaret-XXXXXX"));
        if (folder->isValid()) removal = std::make_unique<program::RemovedOnSignal>(folder->path());
    }
    return folder->isValid() ? folder->path() + u'/' : QString();
}

mms::Frame OpenedPackage::playable(int index) {
    mms::Frame frame = message.frames.at(index);
    for (mms::Item& item : frame.items) {
        if ((item.kind != mms::ItemKind::Audio && item.kind != mms::ItemKind::Video) ||
            !item.file.isEmpty() || item.entry < 0)
            continue;
        if (const auto it = written_.constFind(item.entry); it != written_.constEnd()) {
            item.file = *it;
            continue;
        }
        // In a folder of its entry's number, as two entries may share a name; the name stays, as
        // players go by its extension and messages name the clip by it.
        const QString name = QFileInfo(source->entries().at(std::size_t(item.entry)).name).fileName();
        const QString parent = mediaFolder();
        const QString folder = parent + QString::number(item.entry);
        if (!parent.isEmpty() && QDir().mkdir(folder) &&
            WriteEntry(*source, item.entry, folder + u'/' + name))
            item.file = folder + u'/' + name;
        written_.insert(item.entry, item.file);
    }
    return frame;
}

mms::Message OpenedPackage::playableMessage() {
    mms::Message whole = message;
    for (int i = 0; i < whole.frames.size(); ++i) whole.frames[i] = playable(i);
    return whole;
}
