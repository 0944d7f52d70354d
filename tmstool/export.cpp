#include "tmstool/export.h"

#include "common/codepage/codepage.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <sstream>

namespace tmstool {

namespace {

const QString kSmilId = QStringLiteral("smil");

// Content-Location and Content-ID travel as plain ASCII tokens; other names get a made-up one.
bool safeLocation(const QString& name) {
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$)"));
    return re.match(name).hasMatch();
}

void setAttr(pugi::xml_node node, const char* name, const QString& value) {
    node.append_attribute(name).set_value(value.toUtf8().constData());
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

QString Ms(qint64 ms) { return QStringLiteral("%1ms").arg(ms); }

}  // namespace

QByteArray StandardSmil(const mms::Message& m, const QHash<int, QString>& locations) {
    pugi::xml_document out;
    pugi::xml_node smil = out.append_child("smil");
    pugi::xml_node layout = smil.append_child("head").append_child("layout");
    pugi::xml_node rootOut = layout.append_child("root-layout");
    setAttr(rootOut, "width", QString::number(m.size.width()));
    setAttr(rootOut, "height", QString::number(m.size.height()));
    if (const QString c = mms::ColorHex(m.background); !c.isEmpty()) setAttr(rootOut, "background-color", c);

    QSet<QString> regionsDone;
    pugi::xml_node body = smil.append_child("body");
    for (const mms::Frame& frame : m.frames) {
        pugi::xml_node parOut = body.append_child("par");
        setAttr(parOut, "dur", Ms(frame.durationMs));
        for (const mms::Item& item : frame.items) {
            if (item.entry < 0 || !locations.contains(item.entry)) continue;
            pugi::xml_node itemOut = parOut.append_child(mms::KindName(item.kind));
            setAttr(itemOut, "src", locations.value(item.entry));
            if (item.kind != mms::ItemKind::Audio) {
                // An item without a region of its own still gets its place.
                const QString id = item.region.id.isEmpty() ? QStringLiteral("whole") : item.region.id;
                setAttr(itemOut, "region", id);
                if (!regionsDone.contains(id)) {
                    regionsDone.insert(id);
                    pugi::xml_node regionOut = layout.append_child("region");
                    const QRect& r = item.region.rect;
                    setAttr(regionOut, "id", id);
                    setAttr(regionOut, "left", QString::number(r.x()));
                    setAttr(regionOut, "top", QString::number(r.y()));
                    setAttr(regionOut, "width", QString::number(r.width()));
                    setAttr(regionOut, "height", QString::number(r.height()));
                    setAttr(regionOut, "fit", QLatin1String(mms::FitName(item.region.fit)));
                    if (const QString c = mms::ColorHex(item.region.background); !c.isEmpty())
                        setAttr(regionOut, "background-color", c);
                }
            }
            if (item.begin.kind == mms::Clock::Value) setAttr(itemOut, "begin", Ms(item.begin.ms));
            if (item.end.kind == mms::Clock::Value) setAttr(itemOut, "end", Ms(item.end.ms));
            if (!item.alt.isEmpty()) setAttr(itemOut, "alt", item.alt);
        }
    }
    StringWriter writer;
    out.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(writer.out);
}

std::vector<Part> BuildParts(const mms::Message& m, const mms::MessageSource& source) {
    if (m.frames.isEmpty()) throw ToolError(QStringLiteral("%1: the message has no frame to send").arg(source.path()));
    std::vector<Part> parts(1);
    QHash<int, QString> locations;
    QSet<QString> taken{QStringLiteral("smil.smil")};
    for (int f = 0; f < m.frames.size(); ++f)
        for (const mms::Item& item : m.frames[f].items) {
            if (item.src.trimmed().isEmpty()) continue;  // a video without a file yet
            const QString label = mms::ItemLabel(f, item);
            if (item.entry < 0)
                throw ToolError(QStringLiteral("%1: %2: file \"%3\" is not in the package")
                                    .arg(source.path(), label, item.src));
            if (locations.contains(item.entry)) continue;
            const mms::MediaType type = item.media.type;
            if (type == mms::MediaType::Unknown)
                throw ToolError(QStringLiteral("%1: %2: %3").arg(source.path(), label, mms::Describe(type)));
            const QString name = source.entries()[std::size_t(item.entry)].name;
            QString location = name;
            if (!safeLocation(location) || taken.contains(location))
                location = QStringLiteral("part%1%2").arg(parts.size()).arg(mms::Extension(type));
            taken.insert(location);
            locations.insert(item.entry, location);

            Part part;
            part.contentType = mms::ContentType(type);
            part.location = location;
            part.contentId = location;
            part.body = source.read(item.entry);
            if (type == mms::MediaType::Text) {
                part.body = codepage::decodeText(part.body).toUtf8();
                part.utf8 = true;
            }
            parts.push_back(part);
        }
    Part& smil = parts.front();
    smil.contentType = mms::ContentType(mms::MediaType::Smil);
    smil.utf8 = true;
    smil.location = QStringLiteral("smil.smil");
    smil.contentId = kSmilId;
    smil.body = StandardSmil(m, locations);
    return parts;
}

// --- MMS encapsulation (WAP-230 WSP encodings) ---

namespace {

void uintvar(QByteArray& out, quint32 n) {
    char bytes[5];
    int count = 0;
    do {
        bytes[count++] = char(n & 0x7F);
        n >>= 7;
    } while (n);
    for (int i = count - 1; i >= 0; --i) out += char(bytes[i] | (i ? 0x80 : 0));
}

void valueLength(QByteArray& out, int n) {
    if (n <= 30) {
        out += char(n);
    } else {
        out += char(31);
        uintvar(out, quint32(n));
    }
}

// Text-string: a first byte of 128 or more is quoted so it cannot pass for a short integer.
QByteArray textString(const QByteArray& text) {
    QByteArray out;
    if (!text.isEmpty() && quint8(text[0]) >= 0x80) out += char(0x7F);
    out += text;
    out += '\0';
    return out;
}

constexpr char kUtf8 = char(0x80 | 106);  // MIBenum of UTF-8 as a short integer

QByteArray encodedString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    bool ascii = true;
    for (char c : utf8) ascii = ascii && quint8(c) < 0x80;
    if (ascii) return textString(utf8);
    const QByteArray value = textString(utf8);
    QByteArray out;
    valueLength(out, int(value.size()) + 1);
    out += kUtf8;
    return out + value;
}

// Well-known content types get their short code.
int wellKnownType(const QString& type) {
    static const struct {
        const char* type;
        int code;
    } codes[] = {{"text/plain", 0x03},         {"image/gif", 0x1D},
                 {"image/jpeg", 0x1E},         {"image/png", 0x20},
                 {"image/vnd.wap.wbmp", 0x21}, {"application/vnd.wap.multipart.related", 0x33}};
    for (const auto& c : codes)
        if (type == QLatin1String(c.type)) return c.code;
    return -1;
}

QByteArray contentType(const QString& type, const QByteArray& parameters) {
    const int code = wellKnownType(type);
    const QByteArray media = code >= 0 ? QByteArray(1, char(0x80 | code)) : textString(type.toLatin1());
    if (parameters.isEmpty()) return media;
    QByteArray out;
    valueLength(out, int(media.size() + parameters.size()));
    return out + media + parameters;
}

// Field names (MMS encapsulation table 8) and WSP header and parameter codes, with the high bit.
enum : quint8 {
    kContentTypeField = 0x84,
    kFrom = 0x89,
    kMessageType = 0x8C,
    kVersion = 0x8D,
    kSubject = 0x96,
    kTo = 0x97,
    kTransactionId = 0x98,
    kSendReq = 0x80,
    kVersion12 = 0x92,
    kInsertAddress = 0x81,
    kParamCharset = 0x81,
    kParamType = 0x89,
    kParamStart = 0x8A,
    kContentLocation = 0x8E,
    kContentId = 0xC0,
};

QString address(const QString& to) {
    if (to.contains(u'@') || to.contains(QLatin1String("/TYPE="))) return to;
    return to + QStringLiteral("/TYPE=PLMN");
}

}  // namespace

QByteArray EncodeMms(const Envelope& e, const std::vector<Part>& parts) {
    QByteArray out;
    out += char(kMessageType);
    out += char(kSendReq);
    out += char(kTransactionId);
    out += textString(e.transactionId.toLatin1());
    out += char(kVersion);
    out += char(kVersion12);
    out += char(kFrom);
    out += char(1);
    out += char(kInsertAddress);
    for (const QString& to : e.to) {
        out += char(kTo);
        out += encodedString(address(to));
    }
    if (!e.subject.isEmpty()) {
        out += char(kSubject);
        out += encodedString(e.subject);
    }
    QByteArray parameters;
    parameters += char(kParamType);
    parameters += textString("application/smil");
    parameters += char(kParamStart);
    parameters += textString("<" + parts.front().contentId.toLatin1() + ">");
    out += char(kContentTypeField);
    out += contentType(QStringLiteral("application/vnd.wap.multipart.related"), parameters);

    uintvar(out, quint32(parts.size()));
    for (const Part& p : parts) {
        QByteArray params;
        if (p.utf8) {
            params += char(kParamCharset);
            params += kUtf8;
        }
        QByteArray headers = contentType(p.contentType, params);
        headers += char(kContentId);
        headers += '"';
        headers += textString("<" + p.contentId.toLatin1() + ">");
        headers += char(kContentLocation);
        headers += textString(p.location.toLatin1());
        uintvar(out, quint32(headers.size()));
        uintvar(out, quint32(p.body.size()));
        out += headers;
        out += p.body;
    }
    return out;
}

// --- MIME ---

namespace {

QByteArray base64Lines(const QByteArray& body) {
    const QByteArray b64 = body.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i) out += "\r\n";
        out += b64.mid(i, 76);
    }
    return out;
}

// Quoted-printable keeps text readable. Line breaks are encoded too, so that the text comes back
// byte for byte whatever breaks it used; "=" is always encoded, so "=_" never occurs in it.
QByteArray quotedPrintable(const QByteArray& body) {
    QByteArray out;
    int column = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto c = quint8(body[i]);
        const bool plain =
            (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && i + 1 < body.size());
        const QByteArray piece =
            plain ? QByteArray(1, char(c)) : "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += int(piece.size());
        if (c == '\n') {  // a soft break after each line keeps the lines of the text visible
            out += "=\r\n";
            column = 0;
        }
    }
    return out;
}

// RFC 2047 encoded words for a header, in pieces short enough for one line each.
QByteArray headerText(const QString& text) {
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii) return text.toLatin1();
    QByteArray out;
    QString chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toUtf8().toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        chunk += text[i];
        if (text[i].isHighSurrogate() && i + 1 < text.size()) chunk += text[++i];
        if (chunk.toUtf8().size() >= 36) flush();
    }
    flush();
    return out;
}

}  // namespace

QByteArray EncodeMime(const Envelope& e, const std::vector<Part>& parts) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const Part& p : parts) hash.addData(p.body);
    const QByteArray boundary = "=_tmstool_" + hash.result().toHex().left(24);

    QByteArray out;
    out += "MIME-Version: 1.0\r\n";
    if (!e.to.isEmpty()) {
        QStringList addresses;
        for (const QString& to : e.to) addresses << address(to);
        out += "To: " + headerText(addresses.join(QStringLiteral(", "))) + "\r\n";
    }
    if (!e.subject.isEmpty()) out += "Subject: " + headerText(e.subject) + "\r\n";
    out += "Content-Type: multipart/related; boundary=\"" + boundary + "\";\r\n type=\"" +
           parts.front().contentType.toLatin1() + "\"; start=\"<" + parts.front().contentId.toLatin1() +
           ">\"\r\n";
    out += "\r\nThis is a multimedia message in MIME format.\r\n";
    for (const Part& p : parts) {
        out += "\r\n--" + boundary + "\r\n";
        out += "Content-Type: " + p.contentType.toLatin1();
        if (p.utf8) out += "; charset=utf-8";
        out += "\r\n";
        out += "Content-ID: <" + p.contentId.toLatin1() + ">\r\n";
        out += "Content-Location: " + p.location.toLatin1() + "\r\n";
        if (p.utf8) {
            out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
            out += quotedPrintable(p.body);
        } else {
            out += "Content-Transfer-Encoding: base64\r\n\r\n";
            out += base64Lines(p.body);
        }
    }
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

}  // namespace tmstool
