#include "common/message/import/mime_reader.h"

#include "common/message/import/part_texts.h"

#include <gmime/gmime.h>

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <memory>

namespace message_import {

namespace {

// GLib objects and strings released when they go.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;
struct Free {
    void operator()(gpointer p) const { g_free(p); }
};
using String = std::unique_ptr<char, Free>;

QString text(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

QString withoutBrackets(QString id) {
    id = id.trimmed();
    if (id.startsWith(u'<') && id.endsWith(u'>')) id = id.mid(1, id.size() - 2);
    return id;
}

GMimeParserOptions* options() {
    // Once per process: GMime's tables, and headers with raw 8-bit text read as UTF-8 when they
    // are, else as Windows-1252, as the subject and names are (DecodeHeaderText).
    static GMimeParserOptions* const made = [] {
        g_mime_init();
        GMimeParserOptions* o = g_mime_parser_options_new();
        const char* fallback[] = {"utf-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(o, fallback);
        return o;
    }();
    return made;
}

QByteArray content(GMimePart* part) {
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper) return {};
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(wrapper, out.get());  // removes the transfer encoding
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// A header as it came, before GMime decodes it; null when absent.
const char* rawHeader(GMimeObject* object, const char* name) {
    GMimeHeader* header = g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    return header ? g_mime_header_get_raw_value(header) : nullptr;
}

// A name given as RFC 2047 words or raw 8-bit bytes in a quoted parameter, by the received-text
// rule; empty when the parameter has neither (GMime reads RFC 2231 and plain names).
QString rawParameterName(GMimeObject* object) {
    static const QRegularExpression parameter(
        QStringLiteral(R"re((?:^|;)\s*(?:file)?name\s*=\s*"([^"]*)")re"),
        QRegularExpression::CaseInsensitiveOption);
    for (const char* header : {"Content-Disposition", "Content-Type"}) {
        const QByteArray raw(rawHeader(object, header));
        const QByteArray value = parameter.match(QString::fromLatin1(raw)).captured(1).toLatin1();
        const bool eightBit =
            std::any_of(value.cbegin(), value.cend(), [](char c) { return quint8(c) >= 0x80; });
        if (value.contains("=?") || eightBit) return DecodeHeaderText(value);
    }
    return {};
}

void leaves(GMimeObject* object, int depth, std::vector<ReceivedPart>& parts, int alternative = -1) {
    if (depth > kMaxNesting)
        throw DecodeError(QStringLiteral("multiparts nested deeper than %1 levels").arg(kMaxNesting));
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "multipart", "alternative"))
            alternative = int(parts.size());
        for (int i = 0, n = g_mime_multipart_get_count(multipart); i < n; ++i)
            leaves(g_mime_multipart_get_part(multipart, i), depth + 1, parts, alternative);
        return;
    }
    ReceivedPart part;
    part.alternative = alternative;
    const String type(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object)));
    part.contentType = text(type.get()).toLower();
    part.charset = text(g_mime_object_get_content_type_parameter(object, "charset")).toLower().trimmed();
    part.contentId = withoutBrackets(text(g_mime_object_get_content_id(object)));
    if (GMIME_IS_PART(object)) {
        GMimePart* leaf = GMIME_PART(object);
        part.name = rawParameterName(object);
        if (part.name.isEmpty()) part.name = text(g_mime_part_get_filename(leaf));
        part.contentLocation = text(g_mime_part_get_content_location(leaf)).trimmed();
        part.body = content(leaf);
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        // A message forwarded inside this one stays one file, as it was sent.
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))) {
            const String bytes(g_mime_object_to_string(GMIME_OBJECT(inner), nullptr));
            part.body = QByteArray(bytes.get());
        }
    }
    parts.push_back(std::move(part));
}

// GMime gathers a header field in steps that each copy what it has so far: a field of a few
// megabytes, on one line or folded over many, takes minutes in a sanitizer build. Longer fields
// than any gateway writes are refused, in every build.
constexpr qsizetype kMaxHeaderField = 64 * 1024;

// The boundary a Content-Type field declares, quoted or not; empty when it declares none.
QByteArray boundaryOf(QByteArray field) {
    field.replace('\r', "").replace('\n', "");
    const QByteArray lower = field.toLower();
    for (qsizetype at = lower.indexOf("boundary="); at > 0; at = lower.indexOf("boundary=", at + 1)) {
        if (lower[at - 1] != ';' && lower[at - 1] != ' ' && lower[at - 1] != '\t') continue;
        const qsizetype value = at + 9;
        if (field.mid(value, 1) == "\"")
            return field.mid(value + 1, field.indexOf('"', value + 1) - value - 1);
        qsizetype end = value;
        while (end < field.size() && field[end] != ';' && field[end] != ' ' && field[end] != '\t') ++end;
        return field.mid(value, end - value);
    }
    return {};
}

// Throws DecodeError for a field over kMaxHeaderField bytes in the header block of the message or
// of any part, the parts found by the boundaries their multiparts declare, as GMime finds them; a
// forwarded message's own header block is looked at too.
void checkHeaderFields(const QByteArray& bytes) {
    QSet<QByteArray> boundaries;
    bool inHeaders = true, messageNext = false, message = false;
    qsizetype field = -1, fieldEnd = -1;
    const auto endField = [&] {
        if (field >= 0 && fieldEnd - field > 13 &&
            qstrnicmp(bytes.constData() + field, "content-type:", 13) == 0) {
            const QByteArray text = bytes.mid(field, fieldEnd - field);
            const QByteArray type = text.mid(13).trimmed().toLower();
            if (type.startsWith("multipart/"))
                if (const QByteArray b = boundaryOf(text); !b.isEmpty()) boundaries.insert(b);
            message = message || type.startsWith("message/rfc822") || type.startsWith("message/global");
        }
        field = -1;
    };
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0) end = bytes.size();
        QByteArray line = QByteArray::fromRawData(bytes.constData() + at, end - at);
        if (inHeaders) {
            if (line.isEmpty() || line == "\r") {
                endField();
                inHeaders = false;
                messageNext = message;
                message = false;
            } else {
                if (field < 0 || (line[0] != ' ' && line[0] != '\t')) {
                    endField();
                    field = at;
                }
                if (end - field > kMaxHeaderField)
                    throw DecodeError(QStringLiteral("the header field at byte %1 is longer than %2 bytes")
                                          .arg(field)
                                          .arg(kMaxHeaderField));
                fieldEnd = end;
            }
        } else if (messageNext) {
            // A forwarded message: its body begins with a header block of its own.
            messageNext = false;
            inHeaders = true;
            continue;
        } else if (line.startsWith("--")) {
            // A delimiter line: "--" and a boundary, with blanks after it; a part's headers follow.
            QByteArray candidate = line.mid(2);
            while (candidate.endsWith(' ') || candidate.endsWith('\t') || candidate.endsWith('\r'))
                candidate.chop(1);
            inHeaders = boundaries.contains(candidate);
        }
        at = end + 1;
    }
}

}  // namespace

ReceivedMessage ReadMime(const QByteArray& bytes) {
    checkHeaderFields(bytes);
    GMimeParserOptions* const parserOptions = options();
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), parserOptions));
    GMimeObject* root = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
    if (!root || !g_mime_object_get_header(root, "Content-Type"))
        throw DecodeError(QStringLiteral("not a MIME message: it has no Content-Type header"));

    ReceivedMessage out;
    if (const char* subject = rawHeader(GMIME_OBJECT(message.get()), "Subject"))
        out.subject = DecodeHeaderText(subject);
    if (InternetAddressList* from = g_mime_message_get_from(message.get());
        from && internet_address_list_length(from) > 0) {
        const String shown(internet_address_list_to_string(from, nullptr, FALSE));
        out.from = text(shown.get());
    }
    if (GDateTime* date = g_mime_message_get_date(message.get()))
        out.date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date), QTimeZone::utc());
    out.start = withoutBrackets(text(g_mime_object_get_content_type_parameter(root, "start")));
    out.type = text(g_mime_object_get_content_type_parameter(root, "type")).toLower().trimmed();
    leaves(root, 1, out.parts);
    return out;
}

}  // namespace message_import
