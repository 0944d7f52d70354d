#pragma once
// A message as gateways take it: a standard SMIL document and its parts, each with its content
// type by content, then packed as an MMS m-send-req PDU or as a MIME multipart/related message.

#include "common/message/message.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace tmstool {

// Bad input or a failed write; the text names the file and the reason and is shown as it is.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

struct Part {
    QString contentType;  // "image/jpeg"
    bool utf8 = false;    // text converted to UTF-8: charset=utf-8
    QString location;     // Content-Location, ASCII; the standard SMIL's src
    QString contentId;    // without the angle brackets
    QByteArray body;
};

// The SMIL part first, then each file the message uses, once, in frame order. A message whose
// files are missing or unrecognised throws ToolError.
std::vector<Part> BuildParts(const mms::Message& message, const mms::MessageSource& source);

// The message as phones read it: its size and places in pixels, colours as "#RRGGBB", every
// frame's duration as the viewer plays it in milliseconds, only the elements and attributes of the
// MMS SMIL profile, src naming the parts' Content-Location (by entry).
QByteArray StandardSmil(const mms::Message& message, const QHash<int, QString>& locations);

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
