#include "tmstool/export.h"

#include "common/codepage/codepage.h"
#include "common/codepage/html_text.h"
#include "common/message/document.h"
#include "common/package/file_io.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#define XXH_INLINE_ALL
#include <xxhash.h>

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

// Bytes read from an entry at a time: a multiple of 57, the bytes of one base64 line, and large
// enough that the calls per piece cost nothing beside the bytes.
constexpr qint64 kPiece = 57 * 16384;

// The package ended before an entry's last byte.
ToolError changedWhileRead(const mms::MessageSource& source, const mms::Entry& e) {
    return ToolError(QStringLiteral("%1: %2: the package ended before the file's last byte; it changed while "
                                    "being read")
                         .arg(source.path(), e.name));
}

// Entry `entry` handed to `take` piece by piece.
void readPieces(const mms::MessageSource& source, int entry, const PieceTaker& take) {
    const mms::Entry& e = source.entries()[std::size_t(entry)];
    qint64 at = 0;
    QByteArray piece;
    do {
        source.read(entry, at, kPiece, piece);
        if (piece.isEmpty() && at < e.size) throw changedWhileRead(source, e);
        at += piece.size();
        take(piece, at >= e.size);
    } while (at < e.size);
}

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
        // A file the frame named without showing it (a vCard) stays named there.
        for (const mms::Attachment& a : m.attachments)
            if (a.frame == int(&frame - m.frames.constData()) && locations.contains(a.entry))
                setAttr(parOut.append_child("ref"), "src", locations.value(a.entry));
    }
    StringWriter writer;
    out.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(writer.out);
}

namespace {

// How a text entry reads, by the rule of codepage::decodeText, read through in pieces when it has
// no byte-order mark.
codepage::TextEncoding textEncoding(const mms::MessageSource& source, int entry) {
    const QByteArray start = source.read(entry, 0, 3);
    if (codepage::textEncoding(start, false) != codepage::TextEncoding::Gb18030)
        return codepage::textEncoding(start, false);
    // Read only until the first byte that is no UTF-8, where code page 936 text usually fails.
    codepage::Utf8Check check;
    const qint64 size = source.entries()[std::size_t(entry)].size;
    for (qint64 at = 0; at < size && !check.failed(); at += kPiece) check.add(source.read(entry, at, kPiece));
    return codepage::textEncoding(start, check.result());
}

}  // namespace

std::vector<Part> BuildParts(const mms::Message& m, const mms::MessageSource& source, QStringList* leftOut) {
    if (m.frames.isEmpty()) throw ToolError(QStringLiteral("%1: the message has no frame to send").arg(source.path()));
    std::vector<Part> parts(1);
    QHash<int, QString> locations;
    QSet<QString> taken{QStringLiteral("smil.smil")};
    const auto add = [&](int entry, mms::MediaType type, const QString& contentType) {
        const QString name = source.entries()[std::size_t(entry)].name;
        // An HTML text goes as the plain text it shows, under a name that says so.
        const bool html = type == mms::MediaType::Text && codepage::isHtmlName(name);
        QString location = name;
        if (!safeLocation(location) || taken.contains(location) || html) {
            // A file the core knows no format of keeps its own extension, when it is a plain one.
            const QString suffix = u'.' + QFileInfo(name).suffix();
            const bool plain = type == mms::MediaType::Unknown && suffix.size() > 1 &&
                               safeLocation(QStringLiteral("a") + suffix);
            location =
                QStringLiteral("part%1%2").arg(parts.size()).arg(plain ? suffix : mms::Extension(type));
        }
        taken.insert(location);
        locations.insert(entry, location);

        Part part;
        part.contentType = contentType;
        part.location = location;
        part.contentId = location;
        part.entry = entry;
        part.size = source.entries()[std::size_t(entry)].size;
        if (html) {
            part.utf8 = true;
            part.entry = -1;
            part.body = codepage::decodeTextItem(source.read(entry, 0, part.size), name).toUtf8();
            part.size = part.body.size();
        } else if (type == mms::MediaType::Text) {
            part.utf8 = true;
            part.encoding = textEncoding(source, entry);
            // Only valid UTF-8 keeps its size; another is measured when a PDU needs it.
            if (part.encoding != codepage::TextEncoding::Utf8) part.size = -1;
        }
        parts.push_back(part);
    };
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
            add(item.entry, type, mms::ContentType(type));
        }
    // The files no item shows go too, as the receiver's attachments.
    for (const mms::Attachment& a : m.attachments) add(a.entry, a.type, a.contentType);
    // A receiver would take a second document for the presentation.
    const int document = mms::DocumentEntry(source.names());
    for (int i = 0; i < int(source.entries().size()); ++i) {
        const mms::Entry& e = source.entries()[std::size_t(i)];
        if (leftOut && i != document && !e.shadowed &&
            e.name.endsWith(QLatin1String(".smil"), Qt::CaseInsensitive))
            *leftOut << QStringLiteral(
                            "%1: entry %2: a second SMIL document cannot go with the message: left out")
                            .arg(source.path(), e.name);
    }
    Part& smil = parts.front();
    smil.contentType = mms::ContentType(mms::MediaType::Smil);
    smil.utf8 = true;
    smil.location = QStringLiteral("smil.smil");
    smil.contentId = kSmilId;
    smil.body = StandardSmil(m, locations);
    smil.size = smil.body.size();
    return parts;
}

namespace {

// A long text read and converted a piece ahead on a second thread, while the caller encodes and
// writes the piece before it: converting takes about as long as encoding and writing.
void SendConvertedAhead(const Part& part, const mms::MessageSource& source, const PieceTaker& take) {
    struct Slot {
        QByteArray bytes;
        bool last = false, full = false;
    } handoff[2];
    std::mutex mutex;
    std::condition_variable changed;
    std::exception_ptr failed;
    bool stopped = false;  // the caller gave up
    struct Stopped {};
    std::thread reader([&] {
        try {
            codepage::TextToUtf8 text(part.encoding);
            int next = 0;
            readPieces(source, part.entry, [&](const QByteArray& piece, bool last) {
                const QByteArray utf8 = text.convert(piece, last);
                Slot& slot = handoff[next];
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopped || !slot.full; });
                if (stopped) throw Stopped();
                lock.unlock();  // the caller holds only the other slot
                // A copy: the converter's room takes the next piece.
                slot.bytes.resize(utf8.size());
                std::memcpy(slot.bytes.data(), utf8.constData(), std::size_t(utf8.size()));
                slot.last = last;
                lock.lock();
                slot.full = true;
                changed.notify_all();
                next ^= 1;
            });
        } catch (const Stopped&) {
        } catch (...) {
            const std::lock_guard lock(mutex);
            failed = std::current_exception();
            changed.notify_all();
        }
    });
    // On every way out the reader is told to stop before it is waited for.
    const struct Join {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stopped;
        std::thread& reader;
        ~Join() {
            {
                const std::lock_guard lock(mutex);
                stopped = true;
            }
            changed.notify_all();
            reader.join();
        }
    } join{mutex, changed, stopped, reader};
    for (int at = 0;; at ^= 1) {
        Slot& slot = handoff[at];
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slot.full || failed; });
        if (!slot.full) std::rethrow_exception(failed);
        lock.unlock();
        take(slot.bytes, slot.last);
        if (slot.last) return;
        lock.lock();
        slot.full = false;
        changed.notify_all();
    }
}

}  // namespace

void SendBody(const Part& part, const mms::MessageSource& source, const PieceTaker& take) {
    if (part.entry < 0) return take(part.body, true);
    if (!part.utf8) return readPieces(source, part.entry, take);
    if (source.entries()[std::size_t(part.entry)].size > kPiece)
        return SendConvertedAhead(part, source, take);
    codepage::TextToUtf8 text(part.encoding);
    readPieces(source, part.entry,
               [&](const QByteArray& piece, bool last) { take(text.convert(piece, last), last); });
}

void SetDigest(Envelope& envelope, const QByteArray& digest) {
    const QByteArray hex = digest.toHex();
    envelope.transactionId = QStringLiteral("tmstool-") + QString::fromLatin1(hex.left(16));
    envelope.boundary = "=_tmstool_" + hex.left(24);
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

// Text-string: a first byte of 128 or more is quoted so it cannot pass for a short integer. It
// holds no control character (a 0 byte would end it, a first byte below 32 would pass for a
// length): each is sent as a space, as a header's text is one line.
QByteArray textString(const QByteArray& text) {
    QByteArray out;
    if (!text.isEmpty() && quint8(text[0]) >= 0x80) out += char(0x7F);
    for (char c : text) out += quint8(c) < 0x20 || c == 0x7F ? ' ' : c;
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

void EncodeMms(const Envelope& e, const std::vector<Part>& parts, const mms::MessageSource& source,
               Output& sink) {
    QByteArray out;
    out += char(kMessageType);
    out += char(kSendReq);
    out += char(kTransactionId);
    // The ID as a Text-string, its text apart.
    const QByteArray id = e.transactionId.toLatin1();
    if (!id.isEmpty() && quint8(id[0]) >= 0x80) out += char(0x7F);
    sink.write(out);
    sink.writeDigested(id);
    out = QByteArray(1, '\0');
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
        qint64 size = p.size;
        if (size < 0) {
            size = 0;
            SendBody(p, source, [&size](const QByteArray& piece, bool) { size += piece.size(); });
        }
        uintvar(out, quint32(size));
        out += headers;
        sink.write(out);
        out.clear();
        SendBody(p, source, [&sink](const QByteArray& piece, bool) {
            sink.body(piece);
            sink.write(piece);
        });
    }
}

namespace {

// An Output handing everything to a Sink.
class SinkOutput : public Output {
public:
    explicit SinkOutput(const Sink& sink) : sink_(sink) {}
    void write(const QByteArray& bytes) override { sink_(bytes); }

private:
    const Sink& sink_;
};

}  // namespace

void EncodeMms(const Envelope& envelope, const std::vector<Part>& parts, const mms::MessageSource& source,
               const Sink& sink) {
    SinkOutput out(sink);
    EncodeMms(envelope, parts, source, out);
}

// --- MIME ---

namespace {

// Base64 in lines of 76 characters, separated by CRLF, given the body piece by piece: the bytes
// of a line not yet complete wait for the next piece. Each piece is encoded whole into one buffer
// that is kept from piece to piece.
class Base64Lines {
public:
    const QByteArray& add(const QByteArray& piece, bool last) {
        out_.resize((carry_.size() + piece.size() + 56) / 57 * 78);
        char* o = out_.data();
        const auto* p = reinterpret_cast<const quint8*>(piece.constData());
        qsizetype n = piece.size();
        if (!carry_.isEmpty()) {  // the line the last piece began
            const qsizetype take = std::min<qsizetype>(57 - carry_.size(), n);
            carry_.append(piece.constData(), take);
            p += take;
            n -= take;
            if (carry_.size() == 57 || last) {
                o = line(reinterpret_cast<const quint8*>(carry_.constData()), carry_.size(), o);
                carry_.clear();
            }
        }
        const qsizetype whole = last ? n : n / 57 * 57;
        for (qsizetype i = 0; i < whole; i += 57) o = line(p + i, std::min<qsizetype>(57, whole - i), o);
        carry_.append(reinterpret_cast<const char*>(p) + whole, n - whole);
        out_.truncate(o - out_.constData());
        return out_;
    }

private:
    // The base64 of `n` bytes (a line's worth or fewer), padded with "=", after the line break
    // that ends the line before.
    char* line(const quint8* p, qsizetype n, char* o) {
        if (started_) o = std::copy_n("\r\n", 2, o);
        started_ = true;
        const Pairs& pairs = digitPairs();
        qsizetype i = 0;
        // Six bytes at a time from one load while eight can be read.
        for (; i + 8 <= n; i += 6) {
            const quint64 v = qFromBigEndian<quint64>(p + i);
            const auto first = quint32(v >> 40), second = quint32(v >> 16) & 0xFFFFFF;
            std::memcpy(o, &pairs[first >> 12], 2);
            std::memcpy(o + 2, &pairs[first & 0xFFF], 2);
            std::memcpy(o + 4, &pairs[second >> 12], 2);
            std::memcpy(o + 6, &pairs[second & 0xFFF], 2);
            o += 8;
        }
        for (; i + 3 <= n; i += 3) {
            const quint32 v = quint32(p[i]) << 16 | quint32(p[i + 1]) << 8 | p[i + 2];
            std::memcpy(o, &pairs[v >> 12], 2);
            std::memcpy(o + 2, &pairs[v & 0xFFF], 2);
            o += 4;
        }
        if (i < n) {
            const quint32 v = quint32(p[i]) << 16 | (i + 1 < n ? quint32(p[i + 1]) << 8 : 0);
            std::memcpy(o, &pairs[v >> 12], 2);
            o[2] = i + 1 < n ? pairs[v & 0xFFF][0] : '=';
            o[3] = '=';
            o += 4;
        }
        return o;
    }

    // The two digits of every 12 bits, so that three bytes take two lookups.
    using Pairs = std::array<std::array<char, 2>, 4096>;
    static const Pairs& digitPairs() {
        static const Pairs pairs = [] {
            static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            Pairs t{};
            for (std::size_t v = 0; v < t.size(); ++v) t[v] = {digits[v >> 6], digits[v & 63]};
            return t;
        }();
        return pairs;
    }

    QByteArray carry_, out_;
    bool started_ = false;
};

// Quoted-printable keeps text readable. Line breaks are encoded too, so that the text comes back
// byte for byte whatever breaks it used; "=" is always encoded, so "=_" never occurs in it. Given
// the text piece by piece; only its very last byte may not be a plain space or tab, so a space or
// tab ending a piece waits for the next. Each piece is encoded whole into one buffer that is kept
// from piece to piece.
class QuotedPrintable {
public:
    const QByteArray& add(const QByteArray& piece, bool last) {
        const qsizetype n = piece.size();
        const bool held = pending_ >= 0;
        const qsizetype total = n + (held ? 1 : 0);
        const char end = n ? piece[n - 1] : held ? char(pending_) : '\0';
        const bool hold = !last && total > 0 && (end == ' ' || end == '\t');
        const qsizetype count = total - (hold ? 1 : 0);
        // At most three characters a byte, a soft break after each line break, one every 24 more.
        out_.resize(count * 7 + 16);
        char* o = out_.data();
        if (held && count > 0) o = put(quint8(pending_), last && count == 1, o);
        const auto* p = reinterpret_cast<const quint8*>(piece.constData());
        const qsizetype fromPiece = count - (held ? 1 : 0);
        if (fromPiece > 0) {
            // Only the text's very last byte is told apart; the rest go through the table.
            const Table& table = codes();
            for (qsizetype i = 0; i + 1 < fromPiece; ++i) o = put(p[i], table, o);
            o = put(p[fromPiece - 1], last, o);
        }
        out_.truncate(o - out_.constData());
        pending_ = hold ? quint8(end) : -1;
        return out_;
    }

    // How many bytes of `text` are encoded as three characters.
    static qsizetype escaped(const QByteArray& text) {
        const Table& table = codes();
        qsizetype n = 0;
        for (const char c : text) n += table.width[quint8(c)] == 3;
        return n;
    }

private:
    // Each byte's encoding, written four bytes at once, and its width.
    struct Table {
        quint32 code[256];
        quint8 width[256];
    };
    static const Table& codes() {
        static const Table table = [] {
            Table t{};
            static const char hex[] = "0123456789ABCDEF";
            for (int c = 0; c < 256; ++c) {
                const bool plain = (c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t';
                const char bytes[4] = {plain ? char(c) : '=', hex[c >> 4], hex[c & 15], 0};
                std::memcpy(&t.code[c], bytes, 4);
                t.width[c] = plain ? 1 : 3;
            }
            return t;
        }();
        return table;
    }

    // A byte that is not the text's last: a space or tab stays plain.
    char* put(quint8 c, const Table& table, char* o) {
        const int width = table.width[c];
        if (column_ + width > 75) {
            o = std::copy_n("=\r\n", 3, o);
            column_ = 0;
        }
        std::memcpy(o, &table.code[c], 4);
        o += width;
        column_ += width;
        if (c == '\n') {  // a soft break after each line keeps the lines of the text visible
            o = std::copy_n("=\r\n", 3, o);
            column_ = 0;
        }
        return o;
    }

    // Any byte; the text's last (`final`) may not be a plain space or tab.
    char* put(quint8 c, bool final, char* o) {
        if (!final || (c != ' ' && c != '\t')) return put(c, codes(), o);
        if (column_ + 3 > 75) {
            o = std::copy_n("=\r\n", 3, o);
            column_ = 0;
        }
        static const char hex[] = "0123456789ABCDEF";
        *o++ = '=';
        *o++ = hex[c >> 4];
        *o++ = hex[c & 15];
        column_ += 3;
        return o;
    }

    int column_ = 0;
    int pending_ = -1;  // a space or tab held back from the end of the last piece
    QByteArray out_;
};

// Quoted-printable keeps a mostly ASCII text readable, but takes each other byte as three
// characters where base64 takes three bytes as four: a text with more than a sixth of such bytes
// (a Chinese one: each character is three of them) goes shorter as base64. Told from the text's
// first piece, so that a long text is not converted once more.
bool shorterInBase64(const Part& p, const mms::MessageSource& source) {
    QByteArray start = p.body.left(kPiece);
    if (p.entry >= 0) {
        const bool whole = source.entries()[std::size_t(p.entry)].size <= kPiece;
        start = codepage::TextToUtf8(p.encoding).convert(source.read(p.entry, 0, kPiece), whole);
    }
    return 6 * QuotedPrintable::escaped(start) > start.size();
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

void EncodeMime(const Envelope& e, const std::vector<Part>& parts, const mms::MessageSource& source,
                Output& sink) {
    QByteArray out;
    // The boundary after what `out` holds.
    const auto boundary = [&] {
        sink.write(out);
        sink.writeDigested(e.boundary);
        out.clear();
    };
    out += "MIME-Version: 1.0\r\n";
    if (!e.to.isEmpty()) {
        QStringList addresses;
        for (const QString& to : e.to) addresses << address(to);
        out += "To: " + headerText(addresses.join(QStringLiteral(", "))) + "\r\n";
    }
    if (!e.subject.isEmpty()) out += "Subject: " + headerText(e.subject) + "\r\n";
    out += "Content-Type: multipart/related; boundary=\"";
    boundary();
    out += "\";\r\n type=\"" + parts.front().contentType.toLatin1() + "\"; start=\"<" +
           parts.front().contentId.toLatin1() + ">\"\r\n";
    out += "\r\nThis is a multimedia message in MIME format.\r\n";
    for (const Part& p : parts) {
        out += "\r\n--";
        boundary();
        out += "\r\n";
        out += "Content-Type: " + p.contentType.toLatin1();
        if (p.utf8) out += "; charset=utf-8";
        out += "\r\n";
        out += "Content-ID: <" + p.contentId.toLatin1() + ">\r\n";
        out += "Content-Location: " + p.location.toLatin1() + "\r\n";
        const bool base64 = !p.utf8 || shorterInBase64(p, source);
        out += base64 ? "Content-Transfer-Encoding: base64\r\n\r\n"
                      : "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
        sink.write(out);
        out.clear();
        const auto send = [&](auto&& encoder) {
            SendBody(p, source, [&](const QByteArray& piece, bool last) {
                sink.body(piece);
                sink.write(encoder.add(piece, last));
            });
        };
        if (base64)
            send(Base64Lines());
        else
            send(QuotedPrintable());
    }
    out += "\r\n--";
    boundary();
    out += "--\r\n";
    sink.write(out);
}

// --- the file ---

namespace {

// An Output into a file through one buffer, taking the digest of the bodies as they pass. Where
// the digest's text went is kept, to be written over once it is known.
class FileOutput : public Output {
public:
    explicit FileOutput(package::SaveFile& file) : file_(file) {
        buffer_.reserve(kBuffer);
        XXH3_128bits_reset(&digest_);
    }

    void write(const QByteArray& bytes) override {
        if (buffer_.size() + bytes.size() > kBuffer) flush();
        if (bytes.size() >= kBuffer) {
            file_.write(bytes.constData(), std::size_t(bytes.size()));
            written_ += std::uint64_t(bytes.size());
        } else {
            buffer_ += bytes;
        }
    }

    void writeDigested(const QByteArray& bytes) override {
        digested_.push_back({written_ + std::uint64_t(buffer_.size()), bytes});
        write(bytes);
    }

    void body(const QByteArray& piece) override {
        XXH3_128bits_update(&digest_, piece.constData(), std::size_t(piece.size()));
    }

    // The digest of every body so far.
    QByteArray digest() const {
        XXH128_canonical_t bytes;
        XXH128_canonicalFromHash(&bytes, XXH3_128bits_digest(&digest_));
        return QByteArray(reinterpret_cast<const char*>(bytes.digest), sizeof bytes.digest);
    }

    // Everything written, the digest's text of `placeholder` replaced by that of `envelope`.
    void finish(const Envelope& placeholder, const Envelope& envelope) {
        flush();
        for (const auto& [at, text] : digested_) {
            const QByteArray now =
                text == placeholder.boundary ? envelope.boundary : envelope.transactionId.toLatin1();
            file_.writeAt(at, now.constData(), std::size_t(now.size()));
        }
    }

private:
    void flush() {
        file_.write(buffer_.constData(), std::size_t(buffer_.size()));
        written_ += std::uint64_t(buffer_.size());
        buffer_.clear();
    }

    static constexpr qsizetype kBuffer = qsizetype(1) << 18;
    package::SaveFile& file_;
    QByteArray buffer_;
    std::uint64_t written_ = 0;
    std::vector<std::pair<std::uint64_t, QByteArray>> digested_;
    // XXH3 at 128 bits: fast enough to take beside the writing, so each body is read only once.
    XXH3_state_t digest_;
};

}  // namespace

void WriteMessage(const QString& path, Format format, Envelope envelope, const std::vector<Part>& parts,
                  const mms::MessageSource& source) {
    WriteEncoded(path, std::move(envelope), [&](const Envelope& placeholder, Output& out) {
        if (format == Format::Mms)
            EncodeMms(placeholder, parts, source, out);
        else
            EncodeMime(placeholder, parts, source, out);
    });
}

void WriteEncoded(const QString& path, Envelope envelope, const Encoder& encode) {
    Envelope placeholder = envelope;
    SetDigest(placeholder, QByteArray(16, '\0'));  // the digest's length: the real one is filled in
    try {
        package::SaveFile file(path);
        FileOutput out(file);
        encode(placeholder, out);
        SetDigest(envelope, out.digest());
        out.finish(placeholder, envelope);
        file.commit();
    } catch (const package::FileError& e) {
        throw ToolError(QString::fromUtf8(e.what()));
    }
}

}  // namespace tmstool
