#pragma once
// MM7, the interface content providers (VASPs) submit through (3GPP TS 23.140): a SubmitReq in a
// SOAP 1.1 envelope, the message after it as multipart/related, both in one multipart/related of
// type text/xml; and the gateway's SubmitRsp read back.

#include "tmstool/export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tmstool {

// A recipient or sender as MM7 and MM1 name one.
struct Address {
    enum Kind { Number, ShortCode, Email } kind = Number;
    QString text;
};

// `text` as a phone number ("+" and 7 to 15 digits, or 7 to 15 digits), a short code (3 to 6
// digits) or an e-mail address; nothing when it is none of them.
std::optional<Address> ParseAddress(const QString& text);

// The schema a SubmitReq is written for: its namespace's last part and the MM7Version it carries.
struct Mm7Schema {
    const char* name;     // "REL-6-MM7-1-4"
    const char* version;  // "6.8.0"
};
// The schemas --mm7-version takes, the default first.
const std::vector<Mm7Schema>& Mm7Schemas();
// The namespace of `schema`.
QString Mm7Namespace(const Mm7Schema& schema);

// What a SubmitReq says beyond the message; empty texts are left out.
struct Mm7Submit {
    Mm7Schema schema = Mm7Schemas().front();
    QString vaspId, vasId;
    std::optional<Address> sender;
    std::vector<Address> to, cc, bcc;
    QString serviceCode, linkedId;
    QString messageClass = QStringLiteral("Informational");
    bool deliveryReport = false, readReply = false;
    QString priority = QStringLiteral("Normal");
};

// The SOAP envelope of a SubmitReq with `transactionId` in its header, `subject` and the content
// referred to as cid:mm7-content.
QByteArray SubmitReqEnvelope(const Mm7Submit& submit, const QString& subject, const QString& transactionId);

// The whole request: a MIME entity whose header gives the Content-Type the HTTP request carries;
// the SOAP part (Content-ID mm7-soap) first, then the message as EncodeMime writes it (Content-ID
// mm7-content). The outer boundary is "mm7" and the message's.
void EncodeMm7(const Envelope& envelope, const Mm7Submit& submit, const std::vector<Part>& parts,
               const mms::MessageSource& source, Output& out);

// What a gateway answered to a SubmitReq.
struct Mm7Answer {
    int statusCode = 0;  // 1000 Success, 1100 Partial success, 2xxx client, 3xxx server, 4xxx errors
    QString statusText, messageId;
};
// Reads a SubmitRsp, or a SOAP Fault carrying the status (RSErrorRsp or VASPErrorRsp in its detail),
// in any namespace of the schemas; nothing when `answer` is neither.
std::optional<Mm7Answer> ReadSubmitRsp(const QByteArray& answer);
// The faultstring of a SOAP Fault `answer` is, when it carries no status; empty otherwise.
QString FaultString(const QByteArray& answer);

}  // namespace tmstool
