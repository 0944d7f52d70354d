#pragma once
// A received MMS made into the files of a message: from a binary PDU (*.mms: an m-retrieve-conf
// as a phone downloads it, an m-send-req as gateways take it) or a MIME message (*.eml,
// multipart/related or multipart/mixed as MM7 and e-mail gateways carry it).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace package {
class PackageFile;
}

namespace message_import {

class PartContent;

struct ImportedFile {
    QString name;      // a bare file name, unique in the message whatever its case
    QByteArray bytes;  // texts (text/plain) as GB18030 without a byte-order mark; the rest as sent
    // The content when it is not in `bytes`: decoded from the input file as it is read.
    std::shared_ptr<const PartContent> content = nullptr;
};

// What the import made, or why it made nothing.
struct ImportedMessage {
    QString error;  // "FILE: what is wrong"; empty when the message was read
    // The SMIL document first when the message has one, then every other part in the order the
    // message gave them.
    std::vector<ImportedFile> files;
    bool hasSmil = false;  // files[0] is the SMIL document (named "*.smil")
    QString subject;       // decoded; empty when the message had none
    QString from;          // the sender as sent; empty when absent
    QDateTime date;        // invalid when absent
    QStringList notes;     // what was kept unconverted, one sentence each

    explicit operator bool() const { return error.isEmpty(); }
};

// Reads the file at `path`: a PDU when its first byte is that of X-Mms-Message-Type, else a
// MIME message. Never throws; a file that cannot be read or decoded gives `error`.
//
// Each part becomes a file named by its Content-Location (without angle brackets), else its name
// parameter, else its Content-ID, else "partN" with an extension by its type, each made a safe
// bare name (a folder part is dropped, control characters become "_"), a clash getting "_2",
// "_3", .... A PDU part's own Content-Transfer-Encoding is undone. The SMIL is the part `start`
// names when that is application/smil, else the first such part; its src references ("cid:...",
// Content-Locations, names) are rewritten to the files' names, and it is written as UTF-8 (a
// declaration saying so when it holds more than ASCII). Texts are converted from their declared
// character set; one no converter knows is an error.
//
// With Reading::InPlace the media stay in the file, so that memory stays flat whatever their size:
// the file is read as a stream (a PDU a small window at a time, a MIME message by GMime), each
// part other than a text or the SMIL left as its `content`, copied or decoded from the file when
// read, and a text longer than kHeldText kept as it came. A message without a SMIL document holds
// all its parts, for a presentation to be made from them. The file must then not change while
// `files` are used.
enum class Reading { Whole, InPlace };
ImportedMessage ImportMessage(const QString& path, Reading reading = Reading::Whole);

// The same for bytes already read; `label` stands for the file in messages.
ImportedMessage ImportMessageBytes(const QByteArray& bytes, const QString& label);

// True when `bytes`, a whole file, are a received message rather than a package: a PDU's
// X-Mms-Message-Type (0x8C and a message type), or a block of header fields free of 0 bytes, after
// an mbox envelope line ("From " and the sender) if any, that ends at an empty line or at the end
// of the file (a message cut inside its headers) and has the envelope line or a field only mail
// has (MIME-Version, Content-Type, Received, Return-Path, Message-ID). A package begins with an
// entry name ended by a 0 byte.
bool IsReceivedMessage(const QByteArray& bytes);
// The same for the file at `path`, its header block read as a stream a piece at a time, however
// long; false when it cannot be read (the package reader says why).
bool IsReceivedMessageFile(const QString& path);

// Writes every file of `message` into `folder` (ending with "/"), a folder of working or temporary
// files emptied before it is used again: plainly, a file cut short where the writing failed.
// Throws package::FileError naming the file that could not be written or read.
void WriteFiles(const ImportedMessage& message, const QString& folder);

// Appends every file of `message` to `package` in order, named in code page 936 (as import names
// are made), content left in the input copied or decoded from there through the package's buffer.
// Throws package::FileError, DecodeError when the input cannot be read, std::length_error for a
// part too large for a package.
void AddFiles(const ImportedMessage& message, package::PackageFile& package);

// A received message's subject, sender and date as header lines ("Subject: ...\n"), the date in UTC,
// control characters escaped; empty when it had none of them.
QString EnvelopeLines(const QString& subject, const QString& from, const QDateTime& date);

}  // namespace message_import
