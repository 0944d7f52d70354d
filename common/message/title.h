#pragma once
// The message's subject, kept in its SMIL document's head as <meta name="title" content="..."/>:
// phones ignore it, every SMIL reader accepts it, and it travels with the package.

#include <QString>
#include <pugixml.hpp>

namespace mms {

// The content of the head's first meta named "title"; empty when there is none.
QString DocumentTitle(const pugi::xml_document& doc);

// Sets the title to `title`, the meta made first in the head (and the head first in the root)
// when missing; an empty `title` removes every title meta. False when the document has no root.
bool SetDocumentTitle(pugi::xml_document& doc, const QString& title);

}  // namespace mms
