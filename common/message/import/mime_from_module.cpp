/*
 * Reads MIME messages through functions found by name in a module, turning the failures they
 * report back into DecodeError.
 */
#include "common/message/import/mime_reader.h"
#include "common/program/modules.h"

namespace message_import {

namespace {

// Calls the module's `symbol`, a reader of type Read, with `args`.
template <typename Read, typename... Args>
ReceivedMessage FromModule(const char* symbol, const Args&... args) {
    QString error;
    // The cast is unchecked: Read must match the exported function's signature exactly.
    const auto read = reinterpret_cast<Read>(program::ResolveModule("message_mime", symbol, error));
    if (!read) throw DecodeError(error);
    ReceivedMessage message;
    // The module returns false with the DecodeError's text in `error`; it is thrown anew here.
    if (!read(args..., message, error)) throw DecodeError(error);
    return message;
}

}  // namespace

ReceivedMessage ReadMimeFromModule(const QByteArray& bytes) {
    return FromModule<bool (*)(const QByteArray&, ReceivedMessage&, QString&)>("ReadMimeMessage", bytes);
}

// With MimeParts::InPlace, any part's `content` in the result keeps the file open.
ReceivedMessage ReadMimeFileFromModule(const QString& path, MimeParts parts) {
    return FromModule<bool (*)(const QString&, MimeParts, ReceivedMessage&, QString&)>("ReadMimeMessageFile",
                                                                                       path, parts);
}

}  // namespace message_import
