#pragma once
// A received message as its encoding carries it: the envelope's headers and the body's parts in
// the order they came, with their content decoded from the transfer encoding but not converted.
// The PDU decoder and the MIME reader both fill it; the import turns it into files.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace message_import {

// Input that cannot be read as a message; the text says what is wrong and where, without the
// file's name (the caller adds it).
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// `id` without the angle brackets that Content-ID and Content-Location fields may put around it.
inline QString WithoutBrackets(QString id) {
    id = id.trimmed();
    if (id.startsWith(u'<') && id.endsWith(u'>')) id = id.mid(1, id.size() - 2);
    return id;
}

// Texts and SMIL documents are what the import reads, to convert them. They are small: one longer
// than kHeldText is kept as it came rather than held for converting.
inline bool ConvertedByImport(const QString& contentType) {
    return contentType.startsWith(QLatin1String("text/")) || contentType == u"application/smil";
}
constexpr qsizetype kHeldText = qsizetype(4) << 20;

// Multiparts inside multiparts deeper than this are refused: messages nest one level, rarely two.
constexpr int kMaxNesting = 4;

// A part's content left in the input file and decoded as it is read, so that a part of any size
// costs the memory of one piece.
class PartContent {
public:
    // Takes one piece; false stops the reading.
    using Take = std::function<bool(const char* bytes, std::size_t count)>;
    virtual ~PartContent() = default;
    // Hands the content to `take` front to back in pieces of at most kContentPiece bytes. Throws
    // DecodeError when the input cannot be read; lets what `take` throws through.
    virtual void read(const Take& take) const = 0;
};
constexpr std::size_t kContentPiece = 65536;

// All of `content`, for what must be held whole.
inline QByteArray ReadWhole(const PartContent& content) {
    QByteArray bytes;
    content.read([&bytes](const char* piece, std::size_t count) {
        bytes.append(piece, qsizetype(count));
        return true;
    });
    return bytes;
}

// One leaf of the body.
struct ReceivedPart {
    QString contentType;      // lower case, without parameters: "image/jpeg"
    QString charset;          // as declared, lower case; empty when none was
    QString name;             // the name or filename parameter, decoded
    QString contentId;        // without the angle brackets
    QString contentLocation;  // as given; the import drops angle brackets around it
    QByteArray body;          // the content, transfer encoding removed; empty when `content` is set
    std::shared_ptr<const PartContent> content;  // the content when it is not held in `body`
    int alternative = -1;     // the multipart/alternative it lies in (one number each); -1 for none
};

struct ReceivedMessage {
    QString subject;  // decoded; empty when absent
    QString from;     // the sender's address as sent; empty when absent or left to the gateway
    QDateTime date;   // invalid when absent
    QString start;    // the root's start parameter without angle brackets; empty when none
    QString type;     // the root's type parameter (the start part's type), lower case
    std::vector<ReceivedPart> parts;
};

}  // namespace message_import
