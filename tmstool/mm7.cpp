#include "tmstool/mm7.h"

#include <QRegularExpression>
#include <cstring>
#include <pugixml.hpp>

namespace tmstool {

namespace {

const char* const kSoapNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kSchemaBase = "http://www.3gpp.org/ftp/Specs/archive/23_series/23.140/schema/";
const QByteArray kSoapId = "mm7-soap";
const QByteArray kContentId = "mm7-content";

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

pugi::xml_node textChild(pugi::xml_node parent, const char* name, const QString& text) {
    pugi::xml_node node = parent.append_child(name);
    node.text().set(text.toUtf8().constData());
    return node;
}

// An address element: Number, ShortCode or RFC2822Address.
void addressChild(pugi::xml_node parent, const Address& a) {
    static const char* const names[] = {"Number", "ShortCode", "RFC2822Address"};
    textChild(parent, names[a.kind], a.text);
}

// The element's name without its prefix.
const char* localName(pugi::xml_node node) {
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child(pugi::xml_node parent, const char* local) {
    for (pugi::xml_node c : parent.children())
        if (c.type() == pugi::node_element && std::strcmp(localName(c), local) == 0) return c;
    return {};
}

QString childText(pugi::xml_node parent, const char* local) {
    return QString::fromUtf8(child(parent, local).text().get()).trimmed();
}

// The first element below `root` named `local`, at any depth: a fault's detail nests it.
pugi::xml_node find(pugi::xml_node root, const char* local) {
    return root.find_node([local](pugi::xml_node n) {
        return n.type() == pugi::node_element && std::strcmp(localName(n), local) == 0;
    });
}

}  // namespace

std::optional<Address> ParseAddress(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^\+?[0-9]{7,15}$)"));
    static const QRegularExpression shortCode(QStringLiteral(R"(^[0-9]{3,6}$)"));
    // An addr-spec of RFC 5322's dot-atoms: no display name, no quoting, nothing a header could break on.
    static const QRegularExpression email(QStringLiteral(
        R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+$)"));
    if (shortCode.match(text).hasMatch()) return Address{Address::ShortCode, text};
    if (number.match(text).hasMatch()) return Address{Address::Number, text};
    if (text.size() <= 254 && email.match(text).hasMatch()) return Address{Address::Email, text};
    return std::nullopt;
}

const std::vector<Mm7Schema>& Mm7Schemas() {
    static const std::vector<Mm7Schema> schemas{
        {"REL-6-MM7-1-4", "6.8.0"}, {"REL-5-MM7-1-2", "5.3.0"}, {"REL-5-MM7-1-0", "5.3.0"}};
    return schemas;
}

QString Mm7Namespace(const Mm7Schema& schema) {
    return QString::fromLatin1(kSchemaBase) + QString::fromLatin1(schema.name);
}

QByteArray SubmitReqEnvelope(const Mm7Submit& s, const QString& subject, const QString& transactionId) {
    const QByteArray ns = Mm7Namespace(s.schema).toLatin1();
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node envelope = doc.append_child("env:Envelope");
    envelope.append_attribute("xmlns:env") = kSoapNamespace;
    pugi::xml_node id = textChild(envelope.append_child("env:Header"), "mm7:TransactionID", transactionId);
    id.append_attribute("xmlns:mm7") = ns.constData();
    id.append_attribute("env:mustUnderstand") = "1";

    // The elements in the order of the schema's SubmitReq.
    pugi::xml_node req = envelope.append_child("env:Body").append_child("SubmitReq");
    req.append_attribute("xmlns") = ns.constData();
    textChild(req, "MM7Version", QString::fromLatin1(s.schema.version));
    pugi::xml_node sender = req.append_child("SenderIdentification");
    if (!s.vaspId.isEmpty()) textChild(sender, "VASPID", s.vaspId);
    if (!s.vasId.isEmpty()) textChild(sender, "VASID", s.vasId);
    if (s.sender) addressChild(sender.append_child("SenderAddress"), *s.sender);
    pugi::xml_node recipients = req.append_child("Recipients");
    for (const auto& [name, list] :
         {std::pair{"To", &s.to}, std::pair{"Cc", &s.cc}, std::pair{"Bcc", &s.bcc}}) {
        if (list->empty()) continue;
        pugi::xml_node field = recipients.append_child(name);
        for (const Address& a : *list) addressChild(field, a);
    }
    if (!s.serviceCode.isEmpty()) textChild(req, "ServiceCode", s.serviceCode);
    if (!s.linkedId.isEmpty()) textChild(req, "LinkedID", s.linkedId);
    textChild(req, "MessageClass", s.messageClass);
    textChild(req, "DeliveryReport", QLatin1String(s.deliveryReport ? "true" : "false"));
    textChild(req, "ReadReply", QLatin1String(s.readReply ? "true" : "false"));
    textChild(req, "Priority", s.priority);
    if (!subject.isEmpty()) textChild(req, "Subject", subject);
    req.append_child("Content").append_attribute("href") = ("cid:" + kContentId).constData();

    StringWriter writer;
    doc.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
    // Lines end in CRLF, as 8bit MIME wants them; an XML reader reads either as one line end.
    return QByteArray::fromStdString(writer.out).replace("\n", "\r\n");
}

void EncodeMm7(const Envelope& e, const Mm7Submit& submit, const std::vector<Part>& parts,
               const mms::MessageSource& source, Output& out) {
    // The outer boundary is the message's behind "mm7": neither delimiter begins the other.
    const auto delimiter = [&](const QByteArray& before, const QByteArray& after) {
        out.write(before + "mm7");
        out.writeDigested(e.boundary);
        out.write(after);
    };
    delimiter("MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"",
              "\";\r\n type=\"text/xml\"; start=\"<" + kSoapId + ">\"\r\n\r\n");
    delimiter(
        "--",
        "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\nContent-ID: <" +
            kSoapId + ">\r\n\r\n");
    const QByteArray soap = SubmitReqEnvelope(submit, e.subject, e.transactionId);
    const QByteArray id = e.transactionId.toLatin1();
    const qsizetype at = soap.indexOf(">" + id + "<") + 1;  // the header's, before any text of the body
    out.write(soap.left(at));
    out.writeDigested(id);
    out.write(soap.mid(at + id.size()));
    // The request's own texts count in the digest: other recipients are another transaction.
    out.body(soap.left(at) + soap.mid(at + id.size()));
    delimiter("\r\n--", "\r\nContent-ID: <" + kContentId + ">\r\n");
    Envelope content = e;
    content.to.clear();
    content.subject.clear();
    EncodeMime(content, parts, source, out);
    delimiter("--", "--\r\n");
}

QString FaultString(const QByteArray& answer) {
    pugi::xml_document doc;
    if (!doc.load_buffer(answer.constData(), std::size_t(answer.size()))) return {};
    return childText(child(child(doc.document_element(), "Body"), "Fault"), "faultstring");
}

std::optional<Mm7Answer> ReadSubmitRsp(const QByteArray& answer) {
    pugi::xml_document doc;
    if (!doc.load_buffer(answer.constData(), std::size_t(answer.size()))) return std::nullopt;
    const pugi::xml_node envelope = doc.document_element();
    if (std::strcmp(localName(envelope), "Envelope") != 0) return std::nullopt;
    const pugi::xml_node body = child(envelope, "Body");
    Mm7Answer a;
    pugi::xml_node rsp = child(body, "SubmitRsp");
    if (!rsp) {
        const pugi::xml_node fault = child(body, "Fault");
        rsp = find(fault, "RSErrorRsp");
        if (!rsp) rsp = find(fault, "VASPErrorRsp");
    }
    const pugi::xml_node status = child(rsp, "Status");
    bool number = false;
    a.statusCode = childText(status, "StatusCode").toInt(&number);
    if (!status || !number) return std::nullopt;
    a.statusText = childText(status, "StatusText");
    a.messageId = childText(rsp, "MessageID");
    return a;
}

}  // namespace tmstool
