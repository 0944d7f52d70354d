#pragma once
// Texts of received messages, in whatever character set they declare, into the editor's form.

#include <QByteArray>
#include <QString>
#include <optional>

namespace message_import {

// `bytes` decoded from the character set named `charset` (a MIME name, any case). UTF-16 follows
// its byte-order mark when there is one; without one it is taken as big-endian, as the standard
// says, unless its zero bytes show little-endian ASCII. An empty name, "*" and a us-ascii text
// holding 8-bit bytes are read by their bytes: a mark, else UTF-8 when valid, else GB18030.
// Returns nothing for a name no converter knows.
std::optional<QString> DecodeCharset(const QByteArray& bytes, const QString& charset);

}  // namespace message_import
