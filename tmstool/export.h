#pragma once
// A message as gateways take it: a standard SMIL document and its parts, each with its content
// type by content, then packed as an MMS m-send-req PDU or as a MIME multipart/related message.

#include "tmstool/message.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace tmstool {

struct Part {
    QString contentType;  // "image/jpeg"
    bool utf8 = false;    // text converted to UTF-8: charset=utf-8
    QString location;     // Content-Location, ASCII; the standard SMIL's src
    QString contentId;    // without the angle brackets
    QByteArray body;
};

// The SMIL part first, then each file the document uses, once, in document order. A message
// whose document does not parse or whose files are missing or unrecognised throws ToolError.
std::vector<Part> BuildParts(const Message& message);

// The document rewritten for phones: colours as "#RRGGBB", lengths as "N" pixels or "N%",
// durations in milliseconds, only the elements and attributes of the MMS SMIL profile, src
// naming the parts' Content-Location.
QByteArray StandardSmil(const Message& message, const QHash<int, QString>& locations);

struct Envelope {
    QStringList to;
    QString subject;
    QString transactionId;
};

// An m-send-req PDU, MMS encapsulation 1.2.
QByteArray EncodeMms(const Envelope& envelope, const std::vector<Part>& parts);

// A MIME message: multipart/related with type and start, base64 for binary parts.
QByteArray EncodeMime(const Envelope& envelope, const std::vector<Part>& parts);

}  // namespace tmstool
