/*
 * Turns a MIME message rooted in text/xml into a plain received message: sender, subject and time
 * are lifted out of its SOAP part, then that part is dropped. The XML helpers give null nodes or
 * empty strings for whatever is absent, so only the final values need testing. A value the request
 * lacks leaves the one already in the message.
 */
#include "common/message/import/mm7_reader.h"
#include "common/message/texts.h"

#include <QTimeZone>
#include <cstring>
#include <pugixml.hpp>

namespace message_import {

namespace {

// The element's name without its prefix: requests come in any prefix and schema release.
const char* localName(pugi::xml_node node) {
    const char* colon = std::strrchr(node.name(), ':');
    return colon ? colon + 1 : node.name();
}

pugi::xml_node child(pugi::xml_node parent, const char* local) {
    // A null parent has no children, so chained lookups end in a null node, whose text is empty.
    for (pugi::xml_node c : parent.children())
        if (c.type() == pugi::node_element && std::strcmp(localName(c), local) == 0) return c;
    return {};
}

QString text(pugi::xml_node node) { return QString::fromUtf8(node.text().get()).trimmed(); }

// The address an element holds as Number, ShortCode or RFC2822Address.
QString address(pugi::xml_node holder) {
    for (const char* kind : {"RFC2822Address", "Number", "ShortCode"})
        if (const pugi::xml_node a = child(holder, kind)) return text(a);
    return {};
}

}  // namespace

ReceivedMessage FromMm7Request(ReceivedMessage&& m) {
    if (m.type != u"text/xml") return std::move(m);
    auto soap = m.parts.end();
    // The first text/xml part is held provisionally; a later one replaces it when its id equals
    // `start`.
    for (auto it = m.parts.begin(); it != m.parts.end(); ++it)
        if (it->contentType == u"text/xml" && (soap == m.parts.end() || it->contentId == m.start)) soap = it;
    if (soap == m.parts.end()) throw DecodeError(mms::Texts::tr("an MM7 request without its SOAP part"));

    pugi::xml_document doc;
    // A buffer that does not parse leaves `body` null and so ends in the DecodeError for an
    // unknown request below.
    const pugi::xml_node body = doc.load_buffer(soap->body.constData(), std::size_t(soap->body.size()))
                                    ? child(doc.document_element(), "Body")
                                    : pugi::xml_node();
    pugi::xml_node req = child(body, "SubmitReq");
    QString sender;
    if (req) {
        sender = address(child(child(req, "SenderIdentification"), "SenderAddress"));
    } else if ((req = child(body, "DeliverReq"))) {
        sender = address(child(req, "Sender"));
    } else {
        throw DecodeError(mms::Texts::tr("an MM7 request that is neither a SubmitReq nor a DeliverReq"));
    }
    if (const QString subject = text(child(req, "Subject")); !subject.isEmpty()) m.subject = subject;
    if (!sender.isEmpty()) m.from = sender;
    // A time of 10:00+02:00 is stored as 08:00 UTC; a missing or malformed one keeps the date
    // already there.
    if (const QDateTime at = QDateTime::fromString(text(child(req, "TimeStamp")), Qt::ISODate); at.isValid())
        m.date = at.toTimeZone(QTimeZone::utc());
    m.parts.erase(soap);
    // The message's own root went with the flattening: its SMIL is the first.
    m.start.clear();
    m.type.clear();
    return std::move(m);
}

}  // namespace message_import
