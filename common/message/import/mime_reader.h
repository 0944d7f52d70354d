#pragma once
// MIME messages as MM7 and e-mail gateways carry MMS: multipart/related or multipart/mixed, parts
// in base64 or quoted-printable, names in RFC 2047 encoded words or RFC 2231 parameters. GMime
// reads the grammar.

#include "common/message/import/received_message.h"

#include <QByteArray>

namespace message_import {

// Reads a whole MIME message: its subject, sender and date, and every leaf part of its body.
// Throws DecodeError for input with no MIME header and for multiparts nested deeper than
// kMaxNesting.
ReceivedMessage ReadMime(const QByteArray& bytes);

// ReadMime from the module "message_mime", so that a program loads GMime only when it reads a MIME
// message. Also throws DecodeError, naming the module's file, when the module does not load.
ReceivedMessage ReadMimeFromModule(const QByteArray& bytes);

}  // namespace message_import
