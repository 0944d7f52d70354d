/*
 * Calls the MIME reader through a module looked up at run time, turning a failed lookup or a
 * failed read into DecodeError.
 */
#include "common/message/import/mime_reader.h"
#include "common/program/modules.h"

namespace message_import {

ReceivedMessage ReadMimeFromModule(const QByteArray& bytes) {
    using Read = bool (*)(const QByteArray&, ReceivedMessage&, QString&);
    QString error;
    // The cast checks nothing, so `Read` must match the signature of ReadMimeMessage exactly.
    const auto read =
        reinterpret_cast<Read>(program::ResolveModule("message_mime", "ReadMimeMessage", error));
    if (!read) throw DecodeError(error);
    ReceivedMessage message;
    if (!read(bytes, message, error)) throw DecodeError(error);
    return message;
}

}  // namespace message_import
