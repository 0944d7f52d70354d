#include "viewer/package_source.h"

#include "common/message/import/message_import.h"
#include "common/package/file_io.h"
#include "common/package/package_reader.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw ViewerError(
        QCoreApplication::translate("Lumaret", "Cannot play “%1”: %2").arg(path, why).toStdString());
}

}  // namespace

OpenedPackage OpenPackage(const QString& path, const QString& tempParent) {
    if (!QFileInfo::exists(path))
        Fail(path, QCoreApplication::translate("Lumaret", "the file does not exist"));
    OpenedPackage opened;
    opened.path = path;
    opened.folder = std::make_unique<QTemporaryDir>(tempParent + QStringLiteral("/Lumaret-XXXXXX"));
    if (!opened.folder->isValid())
        Fail(path, QCoreApplication::translate("Lumaret", "cannot make a temporary folder: %1")
                       .arg(opened.folder->errorString()));
    opened.removal = std::make_unique<program::RemovedOnSignal>(opened.folder->path());

    QStringList files;
    if (message_import::IsReceivedMessageFile(path)) {
        // A received message plays as the package an import of it would make; its media go from
        // the file into the folder a piece at a time.
        const message_import::ImportedMessage imported =
            message_import::ImportMessage(path, message_import::Reading::InPlace);
        // The error names the file already; Fail names it once.
        const QString named = path + QStringLiteral(": ");
        if (!imported)
            Fail(path, imported.error.startsWith(named) ? imported.error.mid(named.size()) : imported.error);
        try {
            message_import::WriteFiles(imported, opened.mediaFolder());
        } catch (const package::FileError& e) {
            Fail(path, QString::fromUtf8(e.what()));
        }
        for (const message_import::ImportedFile& f : imported.files) files << f.name;
        opened.subject = imported.subject;
    } else {
        const UnpackResult unpacked = UnpackPackage(path, opened.mediaFolder());
        if (!unpacked) Fail(path, unpacked.error);
        files = unpacked.files;
    }
    try {
        const mms::MessageSource source = mms::MessageSource::folder(opened.mediaFolder(), files);
        opened.message = mms::ReadMessage(source);
    } catch (const mms::MessageError& e) {
        Fail(path, e.text());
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
