#pragma once
// The message as a save would pack it, read without writing a package: what the budget measures
// and the export writes.

#include "common/message/message.h"

#include <QString>
#include <pugixml.hpp>

struct SavedMessage {
    mms::MessageSource source;
    mms::Message message;
};

// The document `doc` (as the working folder `folder` holds it), then the files its items name,
// read from that folder and nothing else of it; a file the folder lacks is no entry.
SavedMessage ReadSavedMessage(const pugi::xml_document& doc, const QString& folder);
