#pragma once
// MIME messages as MM7 and e-mail gateways carry MMS: multipart/related or multipart/mixed, parts
// in base64 or quoted-printable, names in RFC 2047 encoded words or RFC 2231 parameters. GMime
// reads the grammar.

#include "common/message/import/received_message.h"

#include <QByteArray>
#include <QString>

namespace message_import {

// How a MIME message read from a file gives its parts.
enum class MimeParts {
    Held,  // every part's content decoded into its body
    // Texts and SMIL documents (ConvertedByImport) in their bodies while no longer than
    // kHeldText; every other part, and a longer text, left in the file as its content, decoded
    // when read. The file must not change while the parts are used.
    InPlace,
};

// Reads a whole MIME message: its subject, sender and date, and every leaf part of its body.
// Throws DecodeError for input with no MIME header and for multiparts nested deeper than
// kMaxNesting.
ReceivedMessage ReadMime(const QByteArray& bytes);

// The same for the file at `path`, which GMime reads as a stream, never copied whole. Also throws
// DecodeError when the file cannot be opened.
ReceivedMessage ReadMimeFile(const QString& path, MimeParts parts);

// ReadMime from the module "message_mime", so that a program loads GMime only when it reads a MIME
// message. Also throws DecodeError, naming the module's file, when the module does not load.
ReceivedMessage ReadMimeFromModule(const QByteArray& bytes);
ReceivedMessage ReadMimeFileFromModule(const QString& path, MimeParts parts);

}  // namespace message_import
