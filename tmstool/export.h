#pragma once
// A message as gateways take it: a standard SMIL document and its parts, each with its content
// type by content, then packed as an MMS m-send-req PDU or as a MIME multipart/related message.

#include "common/codepage/codepage.h"
#include "common/message/message.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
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
    int entry = -1;       // the package entry the body is read from; -1: the body is held in `body`
    codepage::TextEncoding encoding = codepage::TextEncoding::Utf8;  // how a text entry reads
    QByteArray body;                                                 // the standard SMIL document
    qint64 size = 0;  // bytes of the body as sent; -1 for a text converted to UTF-8, not yet measured
};

// The SMIL part first, then each file the message uses, once, in frame order, each with the size
// its body is sent in. Media stay in the package: a text is read until its encoding is known, and
// one that is converted is measured only by EncodeMms, which needs its length before its bytes.
// Then every file no item shows (an attachment), with its content type by content. A message whose
// files are missing or unrecognised throws ToolError. A file that cannot go with the message (a
// second SMIL document) is left out and named, with the reason, in `leftOut`.
std::vector<Part> BuildParts(const mms::Message& message, const mms::MessageSource& source,
                             QStringList* leftOut = nullptr);

// The body of `part` as sent, handed to `take` piece by piece in bounded memory; `last` on the
// final piece. A text longer than a piece is read and converted on a second thread, a piece ahead
// of `take`. Throws ToolError when the package no longer holds the entry's bytes.
using PieceTaker = std::function<void(const QByteArray& piece, bool last)>;
void SendBody(const Part& part, const mms::MessageSource& source, const PieceTaker& take);

// The message as phones read it: its size and places in pixels, colours as "#RRGGBB", every
// frame's duration as the viewer plays it in milliseconds, only the elements and attributes of the
// MMS SMIL profile, src naming the parts' Content-Location (by entry); a <ref> for each attachment
// a frame of the document named.
QByteArray StandardSmil(const mms::Message& message, const QHash<int, QString>& locations);

struct Envelope {
    QStringList to;
    QString subject;
    QString transactionId;
    QByteArray boundary;  // the MIME boundary
};

// The transaction ID and the MIME boundary made from a digest of the parts' bodies in order (at
// least 12 bytes), so that the same message always gets the same ones; their lengths do not depend
// on it.
void SetDigest(Envelope& envelope, const QByteArray& digest);

// Where an encoded message goes, in order.
class Output {
public:
    virtual ~Output() = default;
    virtual void write(const QByteArray& bytes) = 0;
    // Bytes made from the digest (the transaction ID, a MIME boundary): an output that puts the
    // message out before the digest is known fills them in afterwards.
    virtual void writeDigested(const QByteArray& bytes) { write(bytes); }
    // A piece of a part's body as sent, before its transfer encoding, in order: what such an
    // output takes the digest of. Each piece is handed here once, before its encoding is written.
    virtual void body(const QByteArray& piece) { (void)piece; }
};

// Where an encoded message goes, piece by piece.
using Sink = std::function<void(const QByteArray& bytes)>;

// An m-send-req PDU, MMS encapsulation 1.2; the parts' lengths come from their sizes (a converted
// text is read through once to measure it), so each body goes out as it is read.
void EncodeMms(const Envelope& envelope, const std::vector<Part>& parts, const mms::MessageSource& source,
               Output& out);
void EncodeMms(const Envelope& envelope, const std::vector<Part>& parts, const mms::MessageSource& source,
               const Sink& out);

// A MIME message: multipart/related with type and start, encoded piece by piece: base64 for
// binary parts and for texts mostly beyond ASCII, quoted-printable for the other texts.
void EncodeMime(const Envelope& envelope, const std::vector<Part>& parts, const mms::MessageSource& source,
                Output& out);

enum class Format { Mms, Mime };

// The message in `format` written to the file `path`, which is replaced only once all of it is on
// disk. Each body is read once: the digest of the bodies (xxHash's XXH3, 128 bits) is taken as
// they go out, and its text filled in before the file gets its name. `envelope`'s recipients and
// subject are used. Throws ToolError (the old file stays).
void WriteMessage(const QString& path, Format format, Envelope envelope, const std::vector<Part>& parts,
                  const mms::MessageSource& source);

// As WriteMessage, with the encoding `encode` makes of the envelope it is given (its digest's
// texts placeholders of the same length).
using Encoder = std::function<void(const Envelope& envelope, Output& out)>;
void WriteEncoded(const QString& path, Envelope envelope, const Encoder& encode);

}  // namespace tmstool
