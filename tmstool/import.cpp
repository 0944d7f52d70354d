/*
 * Turns a received message into a package: the input is parsed, a presentation is added if it
 * needs one, the files are copied into a new package, and that package is committed. Only after
 * the commit are the envelope lines and the notes printed, so a failed import prints nothing on
 * `out`. Errors of the package, of decoding and of a part's size all leave as ToolError, the one
 * type the caller has to expect from them.
 */
#include "tmstool/import.h"

#include "common/codepage/escaped_text.h"
#include "common/message/import/message_import.h"
#include "common/message/import/received_message.h"
#include "common/message/message.h"
#include "common/package/package_files.h"
#include "tmstool/export.h"

#include <QCoreApplication>

namespace tmstool {

QString ImportHelp() {
    return QCoreApplication::translate(
        "tmstool",
        "usage: tmstool import IN.mms|IN.eml|IN.xml OUT.tms\n"
        "Reads a received message, a binary MMS PDU (m-retrieve-conf or m-send-req), a MIME\n"
        "message (multipart/related or multipart/mixed) or an MM7 SubmitReq or DeliverReq, and\n"
        "writes its parts as a package: the\n"
        "SMIL document first, its references rewritten to the files' names, then every other part.\n"
        "Each file is named by its Content-Location, else its name, else its Content-ID, else by\n"
        "its type, made a safe file name; texts are converted to GB18030, HTML texts kept as they\n"
        "came in files named .html. The subject, the sender and the date are printed; the subject\n"
        "is kept as the SMIL document's title (a message without a document gets the presentation\n"
        "it is shown with stored for it). OUT.tms is replaced only once it is whole.\n");
}

void ImportToPackage(const QString& input, const QString& output, QTextStream& out) {
    // In place: the media are copied or decoded from the file through the package's buffer, never
    // held whole or mapped.
    message_import::ImportedMessage message =
        message_import::ImportMessage(input, message_import::Reading::InPlace);
    if (!message) throw ToolError(message.error);
    // Has to come before AddFiles, which writes what the message holds by then; the result is kept
    // for the remark printed at the end.
    const bool made = mms::AddMadePresentation(message, input);
    // An exception anywhere in this block skips commit(), so the output is not replaced by a
    // partial package.
    try {
        package::PackageFile package(output);
        message_import::AddFiles(message, package);
        package.commit();
    } catch (const package::FileError& e) {
        throw ToolError(QString::fromUtf8(e.what()));
    } catch (const message_import::DecodeError& e) {
        // Reading in place puts decoding off until the files are added, so a broken part can show
        // up here although ImportMessage succeeded.
        throw ToolError(QStringLiteral("%1: %2").arg(input, e.text()));
    } catch (const std::length_error&) {
        throw ToolError(QCoreApplication::translate("tmstool", "%1: a part is too large for a package").arg(input));
    }
    out << message_import::EnvelopeLines(message.subject, message.from, message.date);
    if (made)
        out << QCoreApplication::translate(
            "tmstool", "No SMIL document: a made presentation is packed first as smil.smil\n");
    // Escaped so that control characters in a note do not reach the output raw.
    for (const QString& note : message.notes)
        out << QCoreApplication::translate("tmstool", "Note: %1\n").arg(EscapeControls(note));
}

}  // namespace tmstool
