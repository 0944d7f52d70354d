#include "common/message/import/mime_reader.h"

#include "common/message/import/base64_pieces.h"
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

// How much of a part is read at a time, at most: buffers of this size come from the heap, not
// fresh pages of their own.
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

// GMime returns null for a header or parameter that is absent; here that becomes an empty text.
QString text(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

// Content-IDs and `start` both pass through here, so that "<a@b>" and "a@b" compare equal when the
// SMIL part is looked for.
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
        // No larger than the part: most are texts of a few bytes.
        const gint64 length = g_mime_stream_length(raw);
        const std::size_t piece =
            length > 0 && length < gint64(kReadPiece) ? std::size_t(length) : kReadPiece;
        const std::unique_ptr<char[]> in(new char[piece]);
        const std::unique_ptr<char[]> out(
            decoded ? new char[g_mime_encoding_outlen(&state, piece) + kBase64Slack] : nullptr);
        if (g_mime_stream_reset(raw) == -1) failRead();
        // A bounded stream fails a read at its end instead of returning nothing.
        while (!g_mime_stream_eos(raw)) {
            const ssize_t n = g_mime_stream_read(raw, in.get(), piece);
            if (n < 0) failRead();
            if (n == 0) break;
            if (!decoded) {
                if (!take(in.get(), std::size_t(n))) return true;
                continue;
            }
            const std::size_t m = encoding == GMIME_CONTENT_ENCODING_BASE64
                                      ? DecodeBase64Piece(state, in.get(), std::size_t(n), out.get())
                                      : g_mime_encoding_step(&state, in.get(), std::size_t(n), out.get());
            if (m > 0 && !take(out.get(), m)) return true;
        }
        if (const std::size_t m = decoded ? g_mime_encoding_flush(&state, nullptr, 0, out.get()) : 0; m > 0)
            take(out.get(), m);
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
            if (passBody(bytes, end)) break;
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

    // In a body only a line that begins with "-" can be a delimiter: the lines up to the next one
    // are passed over unread, found by searching for "-" alone (encoded media hold none). Leaves
    // `bytes` at the start of such a line; true when the piece ended first.
    bool passBody(const char*& bytes, const char* end) {
        if (inHeaders_ || messageNext_) return false;
        if (passing_) {
            // The rest of a line begun in an earlier piece.
            const char* stop = static_cast<const char*>(std::memchr(bytes, '\n', std::size_t(end - bytes)));
            if (!stop) {
                length_ += end - bytes;
                return true;
            }
            at_ += length_ + (stop - bytes) + 1;
            length_ = 0;
            passing_ = false;
            bytes = stop + 1;
        }
        if (bytes == end || length_ > 0 || *bytes == '-') return bytes == end;
        for (const char* from = bytes;;) {
            const char* dash =
                static_cast<const char*>(std::memchr(from + 1, '-', std::size_t(end - from - 1)));
            if (!dash) break;
            if (dash[-1] == '\n') {
                at_ += dash - bytes;
                bytes = dash;
                return false;
            }
            from = dash;
        }
        // No line in the rest of the piece begins with "-": the last one, cut by the piece's end,
        // is passed over as it goes on.
        const char* last = static_cast<const char*>(::memrchr(bytes, '\n', std::size_t(end - bytes)));
        if (last) {
            at_ += last + 1 - bytes;
            bytes = last + 1;
        }
        length_ = end - bytes;
        passing_ = length_ > 0;
        return true;
    }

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
    bool passing_ = false;   // it is a body line passed over
};

[[noreturn]] void cannotRead(int error) {
    throw DecodeError(
        mms::Texts::tr("cannot read the file: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
}

// The file GMime's parser reads, read ahead of it in large pieces instead of its 4 KiB reads, each
// piece fed to the HeaderFieldCheck before the parser sees any of it: the file is read once for
// both. Reads outside the parse, and the parts' contents (GMime's own file streams on the same
// descriptor), go to the file as GMime's file stream reads it.
class ReadAhead {
public:
    explicit ReadAhead(int fd) : fd_(fd), buffer_(kReadAhead) {}

    ssize_t read(GMimeStream* stream, char* to, std::size_t count) {
        if (stream->bound_end != -1) {
            if (stream->position >= stream->bound_end) return -1;
            count = std::size_t(std::min<gint64>(stream->bound_end - stream->position, gint64(count)));
        }
        const std::uint64_t at = std::uint64_t(stream->position);
        if (at < start_ || at >= start_ + filled_) {
            if (!fill(at)) return -1;
            if (filled_ == 0) {
                GMIME_STREAM_FS(stream)->eos = TRUE;
                return 0;
            }
        }
        const std::size_t n = std::min<std::size_t>(count, std::size_t(start_ + filled_ - at));
        std::memcpy(to, buffer_.data() + (at - start_), n);
        stream->position += gint64(n);
        return ssize_t(n);
    }

    // The parse ended: the check reads on to the end of the file and ends, throwing what it or a
    // read threw.
    void finish() {
        if (failure_) std::rethrow_exception(failure_);
        for (;;) {
            const std::size_t got = pread(checked_);
            if (got == 0) break;
            check_.feed(buffer_.data(), got);
            checked_ += got;
        }
        check_.finish();
    }

private:
    // Enough that the parser's reads cost a copy, not a call into the system each.
    static constexpr std::size_t kReadAhead = 256 << 10;

    // Fills the buffer from `at`, the check fed first with what it has not seen; false, with the
    // failure kept, when a read or the check failed.
    bool fill(std::uint64_t at) {
        try {
            while (checked_ < at) {
                const std::size_t got =
                    pread(checked_, std::size_t(std::min<std::uint64_t>(at - checked_, kReadAhead)));
                if (got == 0) break;
                check_.feed(buffer_.data(), got);
                checked_ += got;
            }
            filled_ = 0;
            start_ = at;
            filled_ = pread(at);
            if (at + filled_ > checked_) {
                check_.feed(buffer_.data() + (checked_ - at), std::size_t(at + filled_ - checked_));
                checked_ = at + filled_;
            }
            return true;
        } catch (...) {
            filled_ = 0;
            failure_ = std::current_exception();
            return false;
        }
    }

    // Reads up to `count` bytes from `at` into the buffer; fewer only at the end of the file.
    std::size_t pread(std::uint64_t at, std::size_t count = kReadAhead) {
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd_, buffer_.data() + got, count - got, off_t(at + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) cannotRead(errno);
            if (n == 0) break;
            got += std::size_t(n);
        }
        return got;
    }

    int fd_;
    std::vector<char> buffer_;
    std::uint64_t start_ = 0, filled_ = 0;  // the file's bytes the buffer holds
    std::uint64_t checked_ = 0;             // the check has seen the file up to here
    HeaderFieldCheck check_;
    std::exception_ptr failure_;
};

// GMime's file stream, read through a ReadAhead while it is given one.
struct AheadStream {
    GMimeStreamFs parent;
    ReadAhead* ahead;
};
struct AheadStreamClass {
    GMimeStreamFsClass parent;
};
G_DEFINE_TYPE(AheadStream, ahead_stream, GMIME_TYPE_STREAM_FS)

ssize_t aheadRead(GMimeStream* stream, char* to, size_t count) {
    if (ReadAhead* ahead = reinterpret_cast<AheadStream*>(stream)->ahead)
        return ahead->read(stream, to, count);
    return GMIME_STREAM_CLASS(ahead_stream_parent_class)->read(stream, to, count);
}

void ahead_stream_class_init(AheadStreamClass* type) { GMIME_STREAM_CLASS(type)->read = aheadRead; }
void ahead_stream_init(AheadStream*) {}

// A stream of the file open at `fd`, from its start, that closes it when it goes, as
// g_mime_stream_fs_new makes one.
GMimeStream* aheadStream(int fd) {
    auto* stream = static_cast<AheadStream*>(g_object_new(ahead_stream_get_type(), nullptr));
    g_mime_stream_construct(GMIME_STREAM(stream), 0, -1);
    stream->parent.owner = TRUE;
    stream->parent.eos = FALSE;
    stream->parent.fd = fd;
    return GMIME_STREAM(stream);
}

// `ahead`, when given, is the stream's, and ends once the parse has.
ReceivedMessage read(GMimeStream* stream, MimeParts parts, ReadAhead* ahead = nullptr) {
    GMimeParserOptions* const parserOptions = options();
    // The parser's parts keep their content where it lies in the stream rather than copied.
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), parserOptions));
    if (ahead) {
        reinterpret_cast<AheadStream*>(stream)->ahead = nullptr;
        ahead->finish();
    }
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
    if (fd < 0) cannotRead(errno);
    const Ref<GMimeStream> stream(aheadStream(fd));  // closes it when it goes
    ReadAhead ahead(fd);
    reinterpret_cast<AheadStream*>(stream.get())->ahead = &ahead;
    return read(stream.get(), parts, &ahead);
}

}  // namespace message_import
