#include "common/message/import/mime_reader.h"

#include "common/message/import/part_texts.h"
#include "common/message/texts.h"

#include <gmime/gmime.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

namespace message_import {

namespace {

// How much of the file is read at a time.
constexpr std::size_t kReadPiece = 64 << 10;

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

// Where a TakeStream hands what GMime writes to it, and what stopped it.
struct Taker {
    const PartContent::Take* take;
    std::exception_ptr failure;
};

// A GMime stream that hands every write to a PartContent::Take: GMime's own writing of a part
// (its transfer encoding undone) then goes straight to the reader, a piece at a time.
struct TakeStream {
    GMimeStream parent;
    Taker* taker;
};
struct TakeStreamClass {
    GMimeStreamClass parent;
};
G_DEFINE_TYPE(TakeStream, take_stream, GMIME_TYPE_STREAM)

ssize_t takeWrite(GMimeStream* stream, const char* bytes, size_t count) {
    Taker* taker = reinterpret_cast<TakeStream*>(stream)->taker;
    // Nothing may be thrown through GMime's frames: kept, and thrown again once GMime returns.
    try {
        return (*taker->take)(bytes, count) ? ssize_t(count) : -1;
    } catch (...) {
        taker->failure = std::current_exception();
        return -1;
    }
}

void take_stream_class_init(TakeStreamClass* type) { GMIME_STREAM_CLASS(type)->write = takeWrite; }
void take_stream_init(TakeStream*) {}

// A leaf's content or a forwarded message, read from the input each time through GMime.
class MimeContent : public PartContent {
public:
    // `object` is a GMimeDataWrapper or, for a forwarded message, its GMimeMessage; `input` the
    // stream of the file its parts are read from, kept open while any content is.
    MimeContent(gpointer object, GMimeStream* input)
        : object_(G_OBJECT(g_object_ref(object))), input_(ref(input)) {}
    void read(const Take& take) const override {
        if (GMIME_IS_DATA_WRAPPER(object_.get()) && readDecoded(GMIME_DATA_WRAPPER(object_.get()), take))
            return;
        bool stopped = false;
        const Take counted = [&](const char* bytes, std::size_t count) {
            if (take(bytes, count)) return true;
            stopped = true;
            return false;
        };
        Taker taker{&counted, nullptr};
        Ref<GMimeStream> stream(GMIME_STREAM(g_object_new(take_stream_get_type(), nullptr)));
        g_mime_stream_construct(stream.get(), 0, -1);
        reinterpret_cast<TakeStream*>(stream.get())->taker = &taker;
        const ssize_t wrote =
            GMIME_IS_DATA_WRAPPER(object_.get())
                ? g_mime_data_wrapper_write_to_stream(GMIME_DATA_WRAPPER(object_.get()), stream.get())
                : g_mime_object_write_to_stream(GMIME_OBJECT(object_.get()), nullptr, stream.get());
        if (taker.failure) std::rethrow_exception(taker.failure);
        if (wrote < 0 && !stopped) failRead();
    }

private:
    // Reads the content in large pieces, undoing base64 and quoted-printable with GMime's own
    // decoders, as GMime's writing of it does a few KiB at a time; false for uuencode, whose
    // decoder looks for its begin line first and is left to that writing.
    static bool readDecoded(GMimeDataWrapper* wrapper, const Take& take) {
        const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(wrapper);
        if (encoding == GMIME_CONTENT_ENCODING_UUENCODE) return false;
        const bool decoded =
            encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
        GMimeStream* raw = g_mime_data_wrapper_get_stream(wrapper);
        GMimeEncoding state;
        if (decoded) g_mime_encoding_init_decode(&state, encoding);
        std::vector<char> in(kReadPiece), out(decoded ? g_mime_encoding_outlen(&state, kReadPiece) : 0);
        if (g_mime_stream_reset(raw) == -1) failRead();
        // A bounded stream fails a read at its end instead of returning nothing.
        while (!g_mime_stream_eos(raw)) {
            const ssize_t n = g_mime_stream_read(raw, in.data(), in.size());
            if (n < 0) failRead();
            if (n == 0) break;
            if (!decoded) {
                if (!take(in.data(), std::size_t(n))) return true;
                continue;
            }
            const std::size_t m = g_mime_encoding_step(&state, in.data(), std::size_t(n), out.data());
            if (m > 0 && !take(out.data(), m)) return true;
        }
        if (const std::size_t m = decoded ? g_mime_encoding_flush(&state, nullptr, 0, out.data()) : 0; m > 0)
            take(out.data(), m);
        return true;
    }
    [[noreturn]] static void failRead() {
        throw DecodeError(
            mms::Texts::tr("cannot read a part: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

    template <typename T>
    static T* ref(T* object) {
        return static_cast<T*>(g_object_ref(object));
    }
    Ref<GObject> object_;
    Ref<GMimeStream> input_;
};

// How the parts of one message are read.
struct Reading {
    MimeParts parts;
    GMimeStream* input;
};

// Fills `part`'s body from `object`'s content or, where `reading` leaves it in the input, its
// content; a text past kHeldText is left there too.
void takeContent(gpointer object, const Reading& reading, ReceivedPart& part) {
    auto content = std::make_shared<MimeContent>(object, reading.input);
    if (reading.parts == MimeParts::InPlace && !ConvertedByImport(part.contentType)) {
        part.content = std::move(content);
        return;
    }
    const qsizetype limit =
        reading.parts == MimeParts::InPlace ? kHeldText : std::numeric_limits<qsizetype>::max();
    bool tooLong = false;
    content->read([&](const char* piece, std::size_t count) {
        tooLong = qsizetype(count) > limit - part.body.size();
        if (!tooLong) part.body.append(piece, qsizetype(count));
        return !tooLong;
    });
    if (!tooLong) return;
    part.body.clear();
    part.content = std::move(content);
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

void leaves(GMimeObject* object, const Reading& reading, int depth, std::vector<ReceivedPart>& parts,
            int alternative = -1) {
    if (depth > kMaxNesting)
        throw DecodeError(mms::Texts::tr("multiparts nested deeper than %1 levels").arg(kMaxNesting));
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "multipart", "alternative"))
            alternative = int(parts.size());
        for (int i = 0, n = g_mime_multipart_get_count(multipart); i < n; ++i)
            leaves(g_mime_multipart_get_part(multipart, i), reading, depth + 1, parts, alternative);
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
        if (GMimeDataWrapper* wrapper = g_mime_part_get_content(leaf)) takeContent(wrapper, reading, part);
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        // A message forwarded inside this one stays one file, as it was sent.
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
            takeContent(inner, reading, part);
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

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Throws DecodeError for a field over kMaxHeaderField bytes in the header block of the message or
// of any part, the parts found by the boundaries their multiparts declare, as GMime finds them; a
// forwarded message's own header block is looked at too. Fed the input a piece at a time, it holds
// no more of a line than a field may take.
class HeaderFieldCheck {
public:
    void feed(const char* bytes, std::size_t count) {
        for (const char* end = bytes + count; bytes != end;) {
            const char* stop = static_cast<const char*>(std::memchr(bytes, '\n', std::size_t(end - bytes)));
            const char* lineEnd = stop ? stop : end;
            const auto kept = std::min<qsizetype>(lineEnd - bytes, kLineHead - head_.size());
            head_.append(bytes, kept);
            blankTail_ = blankTail_ && std::all_of(bytes + kept, lineEnd, isBlank);
            length_ += lineEnd - bytes;
            bytes = lineEnd;
            if (!stop) break;
            ++bytes;
            endLine();
            at_ += length_ + 1;
            length_ = 0;
            head_.clear();
            blankTail_ = true;
        }
    }
    // The input ended: a last line without its line end counts.
    void finish() {
        if (length_ > 0) endLine();
    }

private:
    // All of any line a field may hold, and of any delimiter line a boundary may be on.
    static constexpr qsizetype kLineHead = kMaxHeaderField + 8;

    void endField() {
        if (field_ >= 0 && fieldEnd_ - field_ > 13 &&
            qstrnicmp(text_.constData(), "content-type:", 13) == 0) {
            const QByteArray type = text_.mid(13).trimmed().toLower();
            if (type.startsWith("multipart/"))
                if (const QByteArray b = boundaryOf(text_); !b.isEmpty()) boundaries_.insert(b);
            message_ = message_ || type.startsWith("message/rfc822") || type.startsWith("message/global");
        }
        field_ = -1;
    }

    void endLine() {
        if (!inHeaders_ && messageNext_) {
            // A forwarded message: its body begins with a header block of its own.
            messageNext_ = false;
            inHeaders_ = true;
        }
        if (inHeaders_) {
            if (length_ == 0 || (length_ == 1 && head_ == "\r")) {
                endField();
                inHeaders_ = false;
                messageNext_ = message_;
                message_ = false;
                return;
            }
            if (field_ < 0 || (head_[0] != ' ' && head_[0] != '\t')) {
                endField();
                field_ = at_;
                text_.clear();
            } else {
                text_ += '\n';
            }
            if (at_ + length_ - field_ > kMaxHeaderField)
                throw DecodeError(mms::Texts::tr("the header field at byte %1 is longer than %2 bytes")
                                      .arg(field_)
                                      .arg(kMaxHeaderField));
            text_ += head_;  // the whole line: it is shorter than kLineHead
            fieldEnd_ = at_ + length_;
        } else if (head_.startsWith("--")) {
            // A delimiter line: "--" and a boundary, with blanks after it; a part's headers follow.
            QByteArray candidate = head_.mid(2);
            while (!candidate.isEmpty() && isBlank(candidate.back())) candidate.chop(1);
            inHeaders_ = blankTail_ && boundaries_.contains(candidate);
        }
    }

    QSet<QByteArray> boundaries_;
    bool inHeaders_ = true, messageNext_ = false, message_ = false;
    qint64 field_ = -1, fieldEnd_ = -1;
    QByteArray text_;  // the field so far
    qint64 at_ = 0;    // where the line being read starts
    qint64 length_ = 0;
    QByteArray head_;        // its first kLineHead bytes
    bool blankTail_ = true;  // the rest of it only blanks
};

ReceivedMessage read(GMimeStream* stream, MimeParts parts) {
    GMimeParserOptions* const parserOptions = options();
    // The parser's parts keep their content where it lies in the stream rather than copied.
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), parserOptions));
    GMimeObject* root = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
    if (!root || !g_mime_object_get_header(root, "Content-Type"))
        throw DecodeError(mms::Texts::tr("not a MIME message: it has no Content-Type header"));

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
    leaves(root, {parts, stream}, 1, out.parts);
    return out;
}

}  // namespace

ReceivedMessage ReadMime(const QByteArray& bytes) {
    HeaderFieldCheck check;
    check.feed(bytes.constData(), std::size_t(bytes.size()));
    check.finish();
    options();  // GMime's types are made there
    const Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    return read(stream.get(), MimeParts::Held);
}

ReceivedMessage ReadMimeFile(const QString& path, MimeParts parts) {
    options();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw DecodeError(
            mms::Texts::tr("cannot read the file: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const Ref<GMimeStream> stream(g_mime_stream_fs_new(fd));  // closes it when it goes
    HeaderFieldCheck check;
    std::vector<char> piece(kReadPiece);
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw DecodeError(
                mms::Texts::tr("cannot read the file: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0) break;
        check.feed(piece.data(), std::size_t(n));
    }
    check.finish();
    if (::lseek(fd, 0, SEEK_SET) != 0)
        throw DecodeError(
            mms::Texts::tr("cannot read the file: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return read(stream.get(), parts);
}

}  // namespace message_import
