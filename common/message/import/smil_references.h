#pragma once
// The SMIL document of a received message, its src references pointed at the files the parts
// became.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace message_import {

// The file name a src value stands for; empty when it names no part.
using Resolver = std::function<QString(const QString& src)>;

// `text` (the document decoded from `original`) with every src attribute that `resolve` knows
// replaced by the file's name, as UTF-8. The original bytes come back unchanged when nothing was
// replaced and they already are that UTF-8; a declaration saying UTF-8 is put in (or its encoding
// set) when the text holds more than ASCII, so no reader takes it for the local code page.
// A non-empty `title` (the received subject) becomes the document's title meta (mms::DocumentTitle).
// Nothing when the text does not parse as XML.
std::optional<QByteArray> RewriteReferences(const QString& text, const QByteArray& original,
                                            const Resolver& resolve, const QString& title = {});

}  // namespace message_import
