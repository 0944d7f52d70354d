#include "common/message/import/message_import.h"

#include "common/codepage/codepage.h"
#include "common/codepage/escaped_text.h"
#include "common/message/import/mime_reader.h"
#include "common/message/import/mm7_reader.h"
#include "common/message/import/part_names.h"
#include "common/message/import/part_texts.h"
#include "common/message/import/pdu_decoder.h"
#include "common/message/import/smil_references.h"
#include "common/package/file_io.h"
#include "common/package/package_files.h"
#include "common/message/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace message_import {

namespace {

const QString kSmilType = QStringLiteral("application/smil");

// X-Mms-Message-Type with its high bit: the first byte of every PDU.
constexpr char kPduFirstByte = char(0x8C);
// The message types a PDU can carry, as short integers (m-send-req .. m-cancel-conf).
constexpr unsigned char kFirstMessageType = 0x80, kLastMessageType = 0x97;
// How much of a MIME message's header block is read at a time.
constexpr qsizetype kHeadPiece = 65536;

// The part `start` names when it is a SMIL document, else the first SMIL part; -1 when none is.
int smilPart(const ReceivedMessage& m) {
    if (!m.start.isEmpty()) {
        for (std::size_t i = 0; i < m.parts.size(); ++i) {
            const ReceivedPart& p = m.parts[i];
            // A start naming a picture or a text is a sender's mistake: the document is a SMIL part.
            const bool named = p.contentId == m.start || p.contentLocation == m.start;
            if (named && p.contentType == kSmilType) return int(i);
        }
    }
    for (std::size_t i = 0; i < m.parts.size(); ++i)
        if (m.parts[i].contentType == kSmilType) return int(i);
    return -1;
}

QString partLabel(const ReceivedPart& part, std::size_t index) {
    for (const QString& n : {part.contentLocation, part.name, part.contentId})
        if (!n.isEmpty()) return mms::Texts::tr("part %1 (\"%2\")").arg(index + 1).arg(n);
    return mms::Texts::tr("part %1").arg(index + 1);
}

QString decodedText(const ReceivedPart& part, std::size_t index) {
    const std::optional<QString> text = DecodeCharset(part.body, part.charset);
    if (!text)
        throw DecodeError(mms::Texts::tr("%1 declares the character set \"%2\", which no converter knows")
                              .arg(partLabel(part, index), part.charset));
    return *text;
}

// For an HTML text, the text/plain part of its multipart/alternative, whose name it takes with its
// own ending, so that "part2.txt" and "part2.html" show they say the same; else `index` itself.
std::size_t plainAlternative(const ReceivedMessage& m, std::size_t index) {
    const ReceivedPart& p = m.parts[index];
    if (p.contentType != u"text/html" || p.alternative < 0) return index;
    for (std::size_t i = 0; i < m.parts.size(); ++i)
        if (m.parts[i].alternative == p.alternative && m.parts[i].contentType == u"text/plain") return i;
    return index;
}

// The file each way a SMIL src may name a part leads to: "cid:" and a Content-ID, a
// Content-Location, a name; percent escapes, angle brackets and a leading "./" are taken either way.
class References {
public:
    void add(const ReceivedPart& part, const QString& file) {
        // Of two parts with one Content-ID the later wins, as insert replaces; for locations and
        // names the first part to claim one keeps it.
        if (!part.contentId.isEmpty()) byId_.insert(part.contentId, file);
        for (const QString& n : {part.contentLocation, part.name})
            if (!n.isEmpty() && !byLocation_.contains(n)) byLocation_.insert(n, file);
    }

    QString resolve(const QString& src) const {
        const QString value = src.trimmed();
        // As written first; then a "cid:" naming a Content-Location or a bare name naming a
        // Content-ID, as some phones write them.
        for (const bool crossed : {false, true})
            for (const QString& v : {value, QUrl::fromPercentEncoding(value.toUtf8())}) {
                const bool cid = v.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive);
                const QString bare = WithoutBrackets(cid ? v.mid(4) : v);
                const QHash<QString, QString>& names = cid != crossed ? byId_ : byLocation_;
                for (const QString& n : {bare, bare.startsWith(QLatin1String("./")) ? bare.mid(2) : bare})
                    if (const auto it = names.constFind(n); it != names.cend()) return *it;
            }
        return {};
    }

private:
    QHash<QString, QString> byId_, byLocation_;
};

ImportedMessage toFiles(ReceivedMessage&& m) {
    ImportedMessage out;
    out.subject = m.subject;
    out.from = m.from;
    out.date = m.date;
    if (m.parts.empty()) throw DecodeError(mms::Texts::tr("the message has no parts"));
    // Angle brackets are the field's syntax, not the name: a SMIL names "<part-0042>" as "part-0042".
    for (ReceivedPart& p : m.parts) p.contentLocation = WithoutBrackets(p.contentLocation);

    const int smil = smilPart(m);
    // A presentation made for the message reads its media, and a text is converted whatever its length.
    if (smil < 0)
        for (ReceivedPart& p : m.parts)
            if (p.content) p.body = ReadWhole(*std::exchange(p.content, nullptr));
    PartNames names;
    References references;
    std::vector<QString> fileNames(m.parts.size());
    // The document takes its name first, so that a clash renames a media file, not the document.
    std::vector<std::size_t> order;
    if (smil >= 0) order.push_back(std::size_t(smil));
    for (std::size_t i = 0; i < m.parts.size(); ++i)
        if (int(i) != smil) order.push_back(i);
    for (std::size_t i : order) {
        const ReceivedPart& p = m.parts[i];
        const auto ending = int(i) == smil ? PartNames::Ending::Smil : PartNames::Ending::NotSmil;
        const std::size_t named = plainAlternative(m, i);
        const ReceivedPart& n = m.parts[named];
        const QString charset =
            p.contentType == u"text/html" ? HtmlNameCharset(p.body, p.charset) : QString();
        fileNames[i] = names.take({n.contentLocation, n.name, n.contentId}, int(named) + 1, p.contentType,
                                  ending, charset);
        references.add(p, fileNames[i]);
    }

    const auto tooLong = [](const ReceivedPart& p, std::size_t i, const QString& kept) {
        return mms::Texts::tr("%1 is longer than %2 MiB: it was kept as it came, %3")
            .arg(partLabel(p, i), QString::number(kHeldText >> 20), kept);
    };
    for (std::size_t i : order) {
        ReceivedPart& p = m.parts[i];
        ImportedFile file{fileNames[i], {}, std::move(p.content)};
        if (file.content) {
            if (int(i) == smil)
                out.notes << tooLong(p, i, mms::Texts::tr("its references as they were"));
            else if (p.contentType == u"text/plain")
                out.notes << tooLong(p, i, mms::Texts::tr("not converted"));
            out.hasSmil = out.hasSmil || int(i) == smil;
        } else if (int(i) == smil) {
            const auto rewritten = RewriteReferences(
                decodedText(p, i), p.body, [&](const QString& src) { return references.resolve(src); },
                m.subject);
            if (!rewritten)
                out.notes << mms::Texts::tr("%1 is not well-formed XML: its references were left as they were")
                                 .arg(partLabel(p, i));
            file.bytes = rewritten ? *rewritten : std::move(p.body);
            out.hasSmil = true;
        } else if (p.contentType == u"text/plain") {
            file.bytes = codepage::encodeText(decodedText(p, i));
        } else {
            file.bytes = std::move(p.body);
        }
        p.body = QByteArray();  // each part's bytes are held once
        out.files.push_back(std::move(file));
    }
    return out;
}

// The files `read` gives the message, or the error it throws, `label` naming the file (a file's
// own errors name it already).
template <typename Read>
ImportedMessage imported(const QString& label, Read read) {
    ImportedMessage failed;
    try {
        return toFiles(read());
    } catch (const DecodeError& e) {
        failed.error = QStringLiteral("%1: %2").arg(label, e.text());
    } catch (const package::FileError& e) {
        failed.error = QString::fromUtf8(e.what());
    }
    return failed;
}

DecodeError cutInHeaders() {
    // Said as it is: a message cut before the empty line that ends its headers has no body.
    return DecodeError(mms::Texts::tr("the file ends inside the message's headers: it has no body"));
}

}  // namespace

ImportedMessage ImportMessageBytes(const QByteArray& bytes, const QString& label) {
    return imported(label, [&] {
        const bool mime = !bytes.startsWith(kPduFirstByte);
        if (mime && !bytes.contains("\n\n") && !bytes.contains("\n\r\n") && IsReceivedMessage(bytes))
            throw cutInHeaders();
        return mime ? FromMm7Request(ReadMimeFromModule(bytes)) : DecodePdu(bytes);
    });
}

namespace {

// Tells a MIME message by its header block, read as a stream of any length: an optional mbox
// envelope line ("From sender date"), then "Name: value" fields and their folded continuations,
// free of 0 bytes, up to the first empty line or the end of the file (a message cut inside its
// headers). A package's first entry name ends in a 0 byte, which no header line holds.
class HeaderBlock {
public:
    enum class Verdict { More, Message, NotMessage };

    Verdict feed(const char* bytes, qsizetype n) {
        for (qsizetype i = 0; i < n && verdict_ == Verdict::More; ++i) step(bytes[i]);
        return verdict_;
    }
    // The file ended: a block cut short counts as one that ended there.
    bool finish() const { return verdict_ == Verdict::More ? mail_ : verdict_ == Verdict::Message; }

private:
    enum class State { LineStart, Name, Value, EmptyLine };

    void step(char c) {
        const auto u = uchar(c);
        if (c == '\0') return decide(false);
        switch (state_) {
            case State::LineStart:
                if (c == '\n') return decide(mail_);
                if (c == '\r') return void(state_ = State::EmptyLine);
                if (c == ' ' || c == '\t') {
                    if (!fields_) return decide(false);  // a continuation of nothing
                    return void(state_ = State::Value);
                }
                name_.clear();
                state_ = State::Name;
                return nameByte(c, u);
            case State::Name:
                return nameByte(c, u);
            case State::Value:
                if (c == '\n') state_ = State::LineStart;
                return;
            case State::EmptyLine:
                return decide(c == '\n' && mail_);
        }
    }

    void nameByte(char c, uchar u) {
        if (!fields_ && name_ == "From" && c == ' ') {
            // The mbox envelope line: no field, but only mailboxes begin so.
            mail_ = true;
            return void(state_ = State::Value);
        }
        if (c == ':') {
            if (name_.isEmpty()) return decide(false);
            ++fields_;
            const QByteArray name = name_.toLower();
            mail_ = mail_ || name == "mime-version" || name == "content-type" || name == "received" ||
                    name == "return-path" || name == "message-id";
            return void(state_ = State::Value);
        }
        if (u < 33 || u > 126) return decide(false);
        if (name_.size() < kLongestName) name_ += c;
    }

    void decide(bool message) { verdict_ = message ? Verdict::Message : Verdict::NotMessage; }

    // Field names that decide anything are short; a longer one is still checked byte by byte.
    static constexpr qsizetype kLongestName = 16;
    State state_ = State::LineStart;
    Verdict verdict_ = Verdict::More;
    QByteArray name_;
    int fields_ = 0;
    bool mail_ = false;  // a field only mail has, or the mbox line, was seen
};

bool isPduStart(const QByteArray& head) {
    return head.size() > 1 && head[0] == kPduFirstByte && uchar(head[1]) >= kFirstMessageType &&
           uchar(head[1]) <= kLastMessageType;
}

}  // namespace

bool IsReceivedMessage(const QByteArray& head) {
    if (head.startsWith(kPduFirstByte)) return isPduStart(head);
    HeaderBlock block;
    block.feed(head.constData(), head.size());
    return block.finish();
}

bool IsReceivedMessageFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    QByteArray piece = file.read(2);
    if (piece.startsWith(kPduFirstByte)) return isPduStart(piece);
    // Read on while the header block goes on, a piece at a time: memory stays that of one piece.
    HeaderBlock block;
    for (;;) {
        if (block.feed(piece.constData(), piece.size()) != HeaderBlock::Verdict::More) break;
        piece = file.read(kHeadPiece);
        if (piece.isEmpty()) break;
    }
    return block.finish();
}

void WriteFiles(const ImportedMessage& message, const QString& folder) {
    for (const ImportedFile& f : message.files) {
        // Written plainly: nothing in such a folder outlives the process that reads it, and a save
        // that waits for the disk and renames into place costs seconds for thousands of parts.
        package::File out = package::File::openForWriting(folder + f.name, package::Links::Follow);
        try {
            if (f.content)
                f.content->read([&out](const char* piece, std::size_t count) {
                    out.write(piece, count);
                    return true;
                });
            else
                out.write(f.bytes.constData(), std::size_t(f.bytes.size()));
        } catch (const DecodeError& e) {
            throw package::FileError(QStringLiteral("%1: %2").arg(folder + f.name, e.text()).toStdString());
        }
        out.close();
    }
}

void AddFiles(const ImportedMessage& message, package::PackageFile& package) {
    for (const ImportedFile& file : message.files) {
        // Import names are made for code page 936, so none can fail here.
        const QByteArray name = codepage::toAnsiStrict(file.name);
        const std::string_view entry(name.constData(), std::size_t(name.size()));
        if (file.content)
            package.addPieces(entry, [&file](const package::PackageFile::Put& put) {
                file.content->read([&put](const char* piece, std::size_t count) {
                    put({piece, count});
                    return true;
                });
            });
        else
            package.add(entry, {file.bytes.constData(), std::size_t(file.bytes.size())});
    }
}

QString EnvelopeLines(const QString& subject, const QString& from, const QDateTime& date) {
    QString lines;
    // As they came, but each one line, without a character the terminal would act on.
    if (!subject.isEmpty()) lines += QStringLiteral("Subject: %1\n").arg(EscapeControls(subject));
    if (!from.isEmpty()) lines += QStringLiteral("From: %1\n").arg(EscapeControls(from));
    if (date.isValid()) lines += QStringLiteral("Date: %1\n").arg(date.toUTC().toString(Qt::ISODate));
    return lines;
}

namespace {

// Whether the file holds an empty line anywhere, read a piece at a time: a MIME message cut inside
// its headers has none.
bool hasEmptyLine(const package::File& file) {
    std::vector<char> piece(kHeadPiece);
    QByteArray seen;
    for (std::uint64_t at = 0;;) {
        const std::size_t got = file.readAt(at, piece.data(), piece.size());
        if (got == 0) return false;
        // The last two bytes of the piece before, for a line end split between pieces.
        seen = seen.right(2) + QByteArray::fromRawData(piece.data(), qsizetype(got));
        if (seen.contains("\n\n") || seen.contains("\n\r\n")) return true;
        at += got;
    }
}

}  // namespace

ImportedMessage ImportMessage(const QString& path, Reading reading) {
    QByteArray bytes;
    try {
        auto file =
            std::make_shared<package::File>(package::File::openForReading(path, package::Links::Follow));
        char first = 0;
        if (file->readAt(0, &first, 1) != 1 || first != kPduFirstByte) {
            // GMime reads the file itself, as a stream.
            const bool cut = !hasEmptyLine(*file) && IsReceivedMessageFile(path);
            const MimeParts parts = reading == Reading::InPlace ? MimeParts::InPlace : MimeParts::Held;
            return imported(path, [&] {
                if (cut) throw cutInHeaders();
                return FromMm7Request(ReadMimeFileFromModule(path, parts));
            });
        }
        if (reading == Reading::InPlace) return imported(path, [&] { return DecodePduFile(file); });
        if (file->size() > quint64(std::numeric_limits<qsizetype>::max() / 2))
            throw package::FileError(mms::Texts::tr("%1: too large to read").arg(path).toStdString());
        bytes.resize(qsizetype(file->size()));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const std::size_t n = file->read(bytes.data() + got, std::size_t(bytes.size() - got));
            if (n == 0) break;
            got += qsizetype(n);
        }
        bytes.resize(got);
    } catch (const package::FileError& e) {
        ImportedMessage failed;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
    return ImportMessageBytes(bytes, path);
}

}  // namespace message_import
