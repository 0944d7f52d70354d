#pragma once
// Texts of received messages, in whatever character set they declare, into the editor's form.

#include <QByteArray>
#include <QString>
#include <optional>

namespace message_import {

// `bytes` decoded from the character set named `charset`, by codepage::decodeCharset: the one rule
// for the texts, subjects and names of received messages. Returns nothing for a name no converter
// knows.
std::optional<QString> DecodeCharset(const QByteArray& bytes, const QString& charset);

// A header's raw value (folded lines, RFC 2047 encoded words, raw 8-bit bytes) as text: each
// encoded word by its own character set, adjacent words of one set joined before they are read
// (a character may be split between them), everything else by DecodeCharset's undeclared rule.
QString DecodeHeaderText(const QByteArray& raw);

// The character set a text/html part's file name carries ("page.shift_jis.html"), because the
// file keeps the part's bytes as they came: empty when the bytes tell it themselves (a byte-order
// mark, a <meta> charset) or read the same without it.
QString HtmlNameCharset(const QByteArray& bytes, const QString& charset);

}  // namespace message_import
