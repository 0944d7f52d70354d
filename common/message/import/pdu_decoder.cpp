#include "common/message/import/pdu_decoder.h"

#include "common/message/import/part_texts.h"
#include "common/package/file_io.h"
#include "common/message/texts.h"

#include <QTimeZone>
#include <algorithm>
#include <vector>

namespace message_import {

namespace {

// MMS header fields (MMS encapsulation, table of field names), without the high bit.
enum MmsField : quint8 {
    kContentLocation = 0x03,
    kContentType = 0x04,
    kDate = 0x05,
    kFrom = 0x09,
    kMessageType = 0x0C,
    kSubject = 0x16,
};

// X-Mms-Message-Type values.
enum MessageType : quint8 {
    kSendReq = 0x80,
    kNotificationInd = 0x82,
    kRetrieveConf = 0x84,
};

const char* messageTypeName(quint8 type) {
    static const char* const names[] = {"m-send-req",       "m-send-conf",     "m-notification-ind",
                                        "m-notifyresp-ind", "m-retrieve-conf", "m-acknowledge-ind",
                                        "m-delivery-ind",   "m-read-rec-ind",  "m-read-orig-ind",
                                        "m-forward-req",    "m-forward-conf"};
    return type >= 0x80 && type < 0x80 + std::size(names) ? names[type - 0x80] : nullptr;
}

// WSP header fields of a part, without the high bit.
enum PartField : quint8 {
    kPartContentLocation = 0x0E,
    kPartContentDisposition = 0x2E,
    kPartContentId = 0x40,
    kPartContentDisposition14 = 0x45,
};

// WSP well-known parameters, without the high bit.
enum Parameter : quint8 {
    kQ = 0x00,
    kCharset = 0x01,
    kName = 0x05,
    kFilename = 0x06,
    kType = 0x09,
    kStart = 0x0A,
    kName14 = 0x17,
    kFilename14 = 0x18,
    kStart14 = 0x19,
};

// WSP well-known content types by their code.
QString wellKnownType(quint64 code) {
    static const char* const types[] = {
        "*/*",
        "text/*",
        "text/html",
        "text/plain",
        "text/x-hdml",
        "text/x-ttml",
        "text/x-vcalendar",
        "text/x-vcard",
        "text/vnd.wap.wml",
        "text/vnd.wap.wmlscript",
        "text/vnd.wap.wta-event",
        "multipart/*",
        "multipart/mixed",
        "multipart/form-data",
        "multipart/byteranges",
        "multipart/alternative",
        "application/*",
        "application/java-vm",
        "application/x-www-form-urlencoded",
        "application/x-hdmlc",
        "application/vnd.wap.wmlc",
        "application/vnd.wap.wmlscriptc",
        "application/vnd.wap.wta-eventc",
        "application/vnd.wap.uaprof",
        "application/vnd.wap.wtls-ca-certificate",
        "application/vnd.wap.wtls-user-certificate",
        "application/x-x509-ca-cert",
        "application/x-x509-user-cert",
        "image/*",
        "image/gif",
        "image/jpeg",
        "image/tiff",
        "image/png",
        "image/vnd.wap.wbmp",
        "application/vnd.wap.multipart.*",
        "application/vnd.wap.multipart.mixed",
        "application/vnd.wap.multipart.form-data",
        "application/vnd.wap.multipart.byteranges",
        "application/vnd.wap.multipart.alternative",
        "application/xml",
        "text/xml",
        "application/vnd.wap.wbxml",
        "application/x-x968-cross-cert",
        "application/x-x968-ca-cert",
        "application/x-x968-user-cert",
        "text/vnd.wap.si",
        "application/vnd.wap.sic",
        "text/vnd.wap.sl",
        "application/vnd.wap.slc",
        "text/vnd.wap.co",
        "application/vnd.wap.coc",
        "application/vnd.wap.multipart.related",
        "application/vnd.wap.sia",
        "text/vnd.wap.connectivity-xml",
        "application/vnd.wap.connectivity-wbxml",
        "application/pkcs7-mime",
        "application/vnd.wap.hashed-certificate",
        "application/vnd.wap.signed-certificate",
        "application/vnd.wap.cert-response",
        "application/xhtml+xml",
        "application/wml+xml",
        "text/css",
        "application/vnd.wap.mms-message",
    };
    if (code < std::size(types)) return QString::fromLatin1(types[code]);
    return QStringLiteral("application/octet-stream");
}

bool isMultipart(const QString& type) {
    return type.startsWith(u"multipart/") || type.startsWith(u"application/vnd.wap.multipart.");
}

bool isAlternative(const QString& type) {
    return type == u"multipart/alternative" || type == u"application/vnd.wap.multipart.alternative";
}

// `n` bytes of `source` from `at`, sharing its storage instead of copying it: the parts of a
// 200 MB message cost no second 200 MB. The storage lives on while any slice of it does; a slice
// written to is copied first, as any shared byte array is. Raw data is viewed in place: its owner
// keeps it while the message is used.
QByteArray sharedSlice(const QByteArray& source, qsizetype at, qsizetype n) {
    QByteArray::DataPointer& d = const_cast<QByteArray&>(source).data_ptr();
    if (!d.d_ptr()) return QByteArray::fromRawData(source.constData() + at, n);
    d.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(d.d_ptr(), d.data() + at, n));
}

[[noreturn]] void changedWhileRead(qint64 offset) {
    throw DecodeError(
        mms::Texts::tr("at byte %1: the file ends early: it changed while it was read").arg(offset));
}

// A part's bytes where they lie in the PDU's file, copied a piece at a time.
class FileRange : public PartContent {
public:
    FileRange(std::shared_ptr<const package::File> file, qint64 offset, qint64 size)
        : file_(std::move(file)), offset_(offset), size_(size) {}
    void read(const Take& take) const override {
        std::vector<char> piece(kContentPiece);
        for (qint64 at = 0; at < size_;) {
            const auto want = std::size_t(std::min<qint64>(size_ - at, qint64(piece.size())));
            if (file_->readAt(std::uint64_t(offset_ + at), piece.data(), want) != want)
                changedWhileRead(offset_ + at);
            if (!take(piece.data(), want)) return;
            at += qint64(want);
        }
    }

private:
    std::shared_ptr<const package::File> file_;
    qint64 offset_, size_;
};

// The bytes of a PDU: in memory, or in its file read a small window at a time, so that the
// decoder loads the headers it reads and never the media between them.
class PduInput {
public:
    explicit PduInput(const QByteArray& pdu) : pdu_(pdu), size_(pdu.size()) {}
    explicit PduInput(std::shared_ptr<const package::File> file)
        : file_(std::move(file)), size_(qint64(file_->size())) {}

    qint64 size() const { return size_; }
    char at(qint64 offset) const {
        if (!file_) return pdu_.constData()[offset];
        if (offset < windowAt_ || offset >= windowAt_ + qint64(window_.size())) load(offset);
        return window_[std::size_t(offset - windowAt_)];
    }
    // `n` bytes from `offset`, copied.
    QByteArray bytes(qint64 offset, qint64 n) const {
        if (!file_) return QByteArray(pdu_.constData() + offset, n);
        QByteArray out(n, Qt::Uninitialized);
        if (file_->readAt(std::uint64_t(offset), out.data(), std::size_t(n)) != std::size_t(n))
            changedWhileRead(offset);
        return out;
    }
    // A part's body of `n` bytes from `offset`: sharing the PDU's storage in memory, read from the
    // file.
    QByteArray body(qint64 offset, qint64 n) const {
        return file_ ? bytes(offset, n) : sharedSlice(pdu_, offset, n);
    }
    // The same left in the file; nullptr for a PDU in memory.
    std::shared_ptr<const PartContent> inPlace(qint64 offset, qint64 n) const {
        return file_ ? std::make_shared<FileRange>(file_, offset, n) : nullptr;
    }

private:
    static constexpr std::size_t kWindow = 4096;
    void load(qint64 offset) const {
        window_.resize(kWindow);
        window_.resize(file_->readAt(std::uint64_t(offset), window_.data(), kWindow));
        windowAt_ = offset;
        if (window_.empty()) changedWhileRead(offset);
    }

    QByteArray pdu_;
    std::shared_ptr<const package::File> file_;
    qint64 size_;
    mutable std::vector<char> window_;
    mutable qint64 windowAt_ = 0;
};

// The bytes of a PDU or a piece of it, read front to back; every read checks the room left and
// throws DecodeError naming the offset from the PDU's first byte.
class Reader {
public:
    explicit Reader(const PduInput& pdu) : Reader(0, pdu.size(), &pdu) {}

    bool atEnd() const { return at_ == end_; }
    qint64 offset() const { return at_; }
    qint64 left() const { return end_ - at_; }

    // What is left as a part's body, and whether to leave it in the file instead.
    QByteArray rest() const { return pdu_->body(at_, end_ - at_); }
    std::shared_ptr<const PartContent> restInPlace() const { return pdu_->inPlace(at_, end_ - at_); }

    [[noreturn]] void fail(const QString& what) const {
        throw DecodeError(mms::Texts::tr("at byte %1: %2").arg(offset()).arg(what));
    }

    quint8 peek() const {
        if (at_ == end_) fail(mms::Texts::tr("the PDU is cut short: a value is missing"));
        return quint8(pdu_->at(at_));
    }
    quint8 byte() {
        const quint8 b = peek();
        ++at_;
        return b;
    }

    // A variable-length unsigned integer: 7 bits a byte, the high bit set on all but the last.
    quint32 uintvar() {
        const qint64 start = offset();
        quint64 value = 0;
        for (int i = 0; i < 5; ++i) {
            if (at_ == end_)
                throw DecodeError(mms::Texts::tr("at byte %1: the PDU is cut short inside a uintvar").arg(start));
            const auto b = quint8(pdu_->at(at_++));
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                if (value > 0xFFFFFFFFu)
                    throw DecodeError(mms::Texts::tr("at byte %1: a uintvar over 32 bits").arg(start));
                return quint32(value);
            }
        }
        throw DecodeError(mms::Texts::tr("at byte %1: a uintvar longer than 5 bytes").arg(start));
    }

    // Value-length: a short length (0-30) or 31 and a uintvar.
    quint32 valueLength() {
        const quint8 b = byte();
        if (b <= 30) return b;
        if (b == 31) return uintvar();
        --at_;
        fail(mms::Texts::tr("byte 0x%1 where a value length belongs").arg(b, 2, 16, QLatin1Char('0')));
    }

    // The next `n` bytes as a reader of their own; `what` names them when they run past the end.
    Reader take(quint64 n, const QString& what) {
        if (n > quint64(left()))
            fail(mms::Texts::tr("%1 needs %2 bytes, only %3 are left").arg(what).arg(n).arg(left()));
        Reader piece(at_, at_ + qint64(n), pdu_);
        at_ += qint64(n);
        return piece;
    }

    // Text-string or Quoted-string: bytes up to a 0 byte, without a leading quote (0x7F or '"').
    QByteArray text() {
        qint64 start = at_;
        if (start != end_ && (quint8(pdu_->at(start)) == 0x7F || pdu_->at(start) == '"')) ++start;
        qint64 stop = start;
        while (stop != end_ && pdu_->at(stop)) ++stop;
        if (stop == end_) fail(mms::Texts::tr("a text runs to the end without its 0 byte"));
        at_ = stop + 1;
        return pdu_->bytes(start, stop - start);
    }

    // Long-integer: a short length (up to 8) and that many big-endian bytes.
    quint64 longInteger() {
        const quint8 n = byte();
        if (n > 8) {
            --at_;
            fail(mms::Texts::tr("an integer of %1 bytes").arg(n));
        }
        Reader bytes = take(n, mms::Texts::tr("an integer"));
        quint64 value = 0;
        while (!bytes.atEnd()) value = (value << 8) | bytes.byte();
        return value;
    }

    // Integer-value: a short integer (high bit set) or a long integer.
    quint64 integer() {
        if (peek() & 0x80) return byte() & 0x7F;
        return longInteger();
    }

    // Steps over any value by its first byte's class: a length and that many bytes, a text, or a
    // short integer. This is how a field or parameter nobody knows is skipped.
    void skipValue() {
        const quint8 b = peek();
        if (b <= 31)
            take(valueLength(), mms::Texts::tr("a value"));
        else if (b < 0x80)
            text();
        else
            ++at_;
    }

private:
    Reader(qint64 begin, qint64 end, const PduInput* pdu) : at_(begin), end_(end), pdu_(pdu) {}

    qint64 at_;
    qint64 end_;
    const PduInput* pdu_;
};

QString decodeText(const QByteArray& bytes, const QString& charset) {
    return DecodeCharset(bytes, charset).value_or(DecodeCharset(bytes, {}).value());
}

QString charsetValue(Reader& r) {
    if (r.peek() == 0x80) return r.byte(), QStringLiteral("*");  // Any-charset
    if (r.peek() >= 0x20 && r.peek() < 0x80) return QString::fromLatin1(r.text()).toLower();
    const quint64 mib = r.integer();
    const QString name = CharsetName(mib);
    // A number nobody knows is kept so that the text it labels can say so.
    return name.isEmpty() ? QStringLiteral("MIBenum %1").arg(mib) : name;
}

// Encoded-string-value: a text, or a length, a character set and a text.
QString encodedString(Reader& r) {
    if (r.peek() > 31) return decodeText(r.text(), {});
    Reader value = r.take(r.valueLength(), mms::Texts::tr("an encoded string"));
    const QString charset = charsetValue(value);
    return decodeText(value.text(), charset);
}

// A text-value parameter: No-value (0) or a text.
QString textValue(Reader& r) {
    if (r.peek() == 0) return r.byte(), QString();
    return decodeText(r.text(), {});
}

struct ContentType {
    QString type;
    QString charset;
    QString name;
    QString start;
    QString typeParameter;
};

QString mediaType(Reader& r) {
    if (r.peek() >= 0x20 && r.peek() < 0x80) return QString::fromLatin1(r.text()).toLower().trimmed();
    return wellKnownType(r.integer());
}

void parameter(Reader& r, ContentType& ct) {
    // Untyped: a token for a name, then an integer or a text.
    if (r.peek() >= 0x20 && r.peek() < 0x80) {
        const QString name = QString::fromLatin1(r.text()).toLower();
        if (r.peek() >= 0x80 || r.peek() <= 30) return void(r.integer());
        const QString value = textValue(r);
        if (name == u"charset") ct.charset = value.toLower();
        else if (name == u"name" || name == u"filename") ct.name = value;
        else if (name == u"start") ct.start = value;
        else if (name == u"type") ct.typeParameter = value.toLower();
        return;
    }
    switch (r.integer()) {
    case kQ:
        r.uintvar();
        break;
    case kCharset:
        ct.charset = charsetValue(r);
        break;
    case kName:
    case kFilename:
    case kName14:
    case kFilename14:
        // A filename says the same as a name; the first one given stands.
        if (const QString name = textValue(r); ct.name.isEmpty()) ct.name = name;
        break;
    case kType:
        ct.typeParameter = mediaType(r);
        break;
    case kStart:
    case kStart14:
        ct.start = textValue(r);
        break;
    default:
        r.skipValue();
    }
}

// Content-type-value: a well-known or textual type alone, or a length, the type and parameters.
ContentType contentType(Reader& r) {
    ContentType ct;
    if (r.peek() > 31) {
        ct.type = mediaType(r);
        return ct;
    }
    Reader value = r.take(r.valueLength(), mms::Texts::tr("a content type"));
    ct.type = mediaType(value);
    while (!value.atEnd()) parameter(value, ct);
    return ct;
}

// Quoted-printable: "=" and two hex digits a byte, "=" at a line's end a soft break; a stray "="
// stays as it is, as readers of mail take it.
QByteArray fromQuotedPrintable(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out += in[i];
            continue;
        }
        qsizetype end = i + 1;
        while (end < in.size() && (in[end] == ' ' || in[end] == '\t')) ++end;
        if (end < in.size() && (in[end] == '\n' || in[end] == '\r')) {
            i = end + (in[end] == '\r' && end + 1 < in.size() && in[end + 1] == '\n' ? 1 : 0);
            continue;
        }
        if (end == in.size()) break;
        if (i + 2 < in.size() && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
            out += char(hex(in[i + 1]) * 16 + hex(in[i + 2]));
            i += 2;
            continue;
        }
        out += '=';
    }
    return out;
}

// The body of a part that carries its own Content-Transfer-Encoding, as some phones and gateways
// write it into a PDU: the encoding undone. 7bit, 8bit and binary leave the bytes as they are.
QByteArray withoutTransferEncoding(const QByteArray& body, const QString& encoding) {
    if (encoding == u"base64") return QByteArray::fromBase64(body);
    if (encoding == u"quoted-printable") return fromQuotedPrintable(body);
    return body;
}

// The part's body from `data`, left in the file where the import only copies it: a text or the
// document is held to be converted while no longer than kHeldText, a transfer encoding to undo is
// undone in memory.
void takeBody(const Reader& data, const QString& transferEncoding, ReceivedPart& part) {
    const bool undone = transferEncoding == u"base64" || transferEncoding == u"quoted-printable";
    if (!undone && !(ConvertedByImport(part.contentType) && data.left() <= kHeldText))
        if ((part.content = data.restInPlace())) return;
    part.body = withoutTransferEncoding(data.rest(), transferEncoding);
}

// Content-Disposition: a length, the disposition, then parameters of which only the name counts.
void disposition(Reader& r, ReceivedPart& part) {
    Reader value = r.take(r.valueLength(), mms::Texts::tr("a content disposition"));
    if (value.peek() >= 0x80) value.byte();
    else value.text();
    ContentType params;
    while (!value.atEnd()) parameter(value, params);
    if (part.name.isEmpty()) part.name = params.name;
}

// The part's headers after its content type; returns its Content-Transfer-Encoding, lower case,
// empty when none.
QString partHeaders(Reader& h, ReceivedPart& part) {
    QString transferEncoding;
    while (!h.atEnd()) {
        const quint8 b = h.peek();
        if (b >= 0x80) {
            h.byte();
            switch (b & 0x7F) {
            case kPartContentLocation:
                part.contentLocation = textValue(h);
                break;
            case kPartContentId:
                part.contentId = WithoutBrackets(textValue(h));
                break;
            case kPartContentDisposition:
            case kPartContentDisposition14:
                if (h.peek() <= 31) disposition(h, part);
                else h.skipValue();
                break;
            default:
                h.skipValue();
            }
        } else if (b >= 0x20) {
            // A header by its name: some encoders spell every header out.
            const QString name = QString::fromLatin1(h.text()).toLower();
            if (h.peek() <= 31 || h.peek() >= 0x80) {
                h.skipValue();
                continue;
            }
            const QString value = textValue(h);
            if (name == u"content-id")
                part.contentId = WithoutBrackets(value);
            else if (name == u"content-location") part.contentLocation = value;
            else if (name == u"content-transfer-encoding")
                transferEncoding = value.trimmed().toLower();
        } else {
            h.fail(mms::Texts::tr("byte 0x%1 starts no header field").arg(b, 2, 16, QLatin1Char('0')));
        }
    }
    return transferEncoding;
}

void multipart(Reader& r, int depth, std::vector<ReceivedPart>& parts, int alternative = -1) {
    if (depth > kMaxNesting)
        r.fail(mms::Texts::tr("multiparts nested deeper than %1 levels").arg(kMaxNesting));
    const qint64 countAt = r.offset();
    const quint32 count = r.uintvar();
    // Every part takes at least three bytes: two lengths and a content type.
    if (count > quint64(r.left()) / 3)
        throw DecodeError(mms::Texts::tr("at byte %1: the body declares %2 parts, but the %3 bytes after it "
                                         "hold at most %4")
                              .arg(countAt)
                              .arg(count)
                              .arg(r.left())
                              .arg(r.left() / 3));
    for (quint32 i = 1; i <= count; ++i) {
        const quint32 headersLength = r.uintvar();
        const quint32 dataLength = r.uintvar();
        Reader headers = r.take(headersLength, mms::Texts::tr("the headers of part %1").arg(i));
        Reader data = r.take(dataLength, mms::Texts::tr("the data of part %1").arg(i));
        const ContentType ct = contentType(headers);
        if (isMultipart(ct.type)) {
            multipart(data, depth + 1, parts, isAlternative(ct.type) ? int(parts.size()) : alternative);
            continue;
        }
        ReceivedPart part;
        part.alternative = alternative;
        part.contentType = ct.type;
        part.charset = ct.charset;
        part.name = ct.name;
        const QString transferEncoding = partHeaders(headers, part);
        takeBody(data, transferEncoding, part);
        parts.push_back(std::move(part));
    }
}

}  // namespace

QString CharsetName(quint64 mib) {
    static const struct {
        quint64 mib;
        const char* name;
    } sets[] = {{3, "us-ascii"},     {4, "iso-8859-1"},    {5, "iso-8859-2"},     {6, "iso-8859-3"},
                {7, "iso-8859-4"},   {8, "iso-8859-5"},    {9, "iso-8859-6"},     {10, "iso-8859-7"},
                {11, "iso-8859-8"},  {12, "iso-8859-9"},   {13, "iso-8859-10"},   {17, "shift_jis"},
                {18, "euc-jp"},      {38, "euc-kr"},       {39, "iso-2022-jp"},   {106, "utf-8"},
                {109, "iso-8859-13"}, {111, "iso-8859-15"}, {113, "gbk"},         {114, "gb18030"},
                {1000, "iso-10646-ucs-2"}, {1013, "utf-16be"}, {1014, "utf-16le"}, {1015, "utf-16"},
                {2025, "gb2312"},    {2026, "big5"},       {2084, "koi8-r"},      {2252, "windows-1252"},
                {36, "ks_c_5601-1987"}, {40, "iso-2022-jp-2"}, {2024, "windows-31j"}, {2101, "big5-hkscs"},
                {2250, "windows-1250"}, {2251, "windows-1251"}};
    for (const auto& s : sets)
        if (s.mib == mib) return QString::fromLatin1(s.name);
    return {};
}

namespace {

ReceivedMessage decode(const PduInput& pdu) {
    Reader r(pdu);
    if (r.atEnd()) throw DecodeError(mms::Texts::tr("the file is empty"));
    if (r.peek() != (0x80 | kMessageType))
        throw DecodeError(mms::Texts::tr("not an MMS PDU: it does not start with X-Mms-Message-Type"));
    ReceivedMessage message;
    quint8 type = 0;
    QString location;
    bool body = false;
    while (!r.atEnd() && !body) {
        const quint8 b = r.peek();
        if (b < 0x20 || b == 0x7F) r.fail(mms::Texts::tr("byte 0x%1 starts no header field").arg(b, 2, 16, QLatin1Char('0')));
        if (b < 0x80) {  // an application header: its name and a text
            r.text();
            r.skipValue();
            continue;
        }
        r.byte();
        switch (b & 0x7F) {
        case kMessageType:
            type = r.byte();
            break;
        case kSubject:
            message.subject = encodedString(r);
            break;
        case kFrom: {
            Reader value = r.take(r.valueLength(), mms::Texts::tr("the From header"));
            if (value.byte() == 0x80) message.from = encodedString(value).section(QStringLiteral("/TYPE="), 0, 0);
            break;
        }
        case kDate:
            message.date = QDateTime::fromSecsSinceEpoch(qint64(std::min<quint64>(r.longInteger(), 253402300799)),
                                                         QTimeZone::utc());
            break;
        case kContentLocation:
            location = textValue(r);
            break;
        case kContentType:
            body = true;  // the last header: the body follows
            break;
        default:
            r.skipValue();
        }
    }
    if (type != kSendReq && type != kRetrieveConf) {
        const char* name = messageTypeName(type);
        const QString what = name ? QString::fromLatin1(name)
                                  : mms::Texts::tr("message type 0x%1").arg(type, 2, 16, QLatin1Char('0'));
        if (type == kNotificationInd)
            throw DecodeError(mms::Texts::tr("an m-notification-ind carries no message, only where to fetch it "
                                             "(X-Mms-Content-Location: %1)")
                                  .arg(location));
        throw DecodeError(mms::Texts::tr("an %1 PDU carries no message").arg(what));
    }
    if (!body) throw DecodeError(mms::Texts::tr("the PDU ends without a Content-Type and a body"));

    const ContentType ct = contentType(r);
    message.start = WithoutBrackets(ct.start);
    message.type = ct.typeParameter;
    if (isMultipart(ct.type)) {
        multipart(r, 1, message.parts, isAlternative(ct.type) ? 0 : -1);
    } else {
        ReceivedPart part;
        part.contentType = ct.type;
        part.charset = ct.charset;
        part.name = ct.name;
        takeBody(r, QString(), part);
        message.parts.push_back(std::move(part));
    }
    return message;
}

}  // namespace

ReceivedMessage DecodePdu(const QByteArray& pdu) { return decode(PduInput(pdu)); }

ReceivedMessage DecodePduFile(std::shared_ptr<const package::File> file) {
    return decode(PduInput(std::move(file)));
}

}  // namespace message_import
