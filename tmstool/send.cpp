/*
 * Posts one encoded message to a gateway over HTTP and turns the gateway's answer into printed
 * lines and an exit status. Send writes the request into a temporary folder, lifts the MIME header
 * off an MM7 request with mimeHead, hands the file to a transport function from a module, and
 * reads the answer as a SubmitRsp or through ReadSendConf. CheckedUrl and ReadPassword belong
 * before that: they fill fields of SendRequest which Send uses without checking them again.
 * Trouble before the post leaves as ToolError, while a failed exchange becomes a line on err and a
 * nonzero status.
 */
#include "tmstool/send.h"

#include "common/codepage/escaped_text.h"
#include "common/program/modules.h"
#include "common/program/removed_on_signal.h"
#include "tmstool/http.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace tmstool {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("tmstool", text); }

// X-Mms-Response-Status values (MMS encapsulation 1.2, 7.2.27).
QString responseStatusName(int status) {
    // The position in each table is the status minus the table's first value, so the order is the
    // mapping: 0xE3 is index 3 here, Error-permanent-sending-address-unresolved. An inserted or
    // removed line would shift every name after it.
    static const char* const permanent[] = {"Error-permanent-failure",
                                            "Error-permanent-service-denied",
                                            "Error-permanent-message-format-corrupt",
                                            "Error-permanent-sending-address-unresolved",
                                            "Error-permanent-message-not-found",
                                            "Error-permanent-content-not-accepted",
                                            "Error-permanent-reply-charging-limitations-not-met",
                                            "Error-permanent-reply-charging-request-not-accepted",
                                            "Error-permanent-reply-charging-forwarding-denied",
                                            "Error-permanent-reply-charging-not-supported",
                                            "Error-permanent-address-hiding-not-supported"};
    static const char* const transient[] = {
        "Error-transient-failure", "Error-transient-sending-address-unresolved",
        "Error-transient-message-not-found", "Error-transient-network-problem"};
    static const char* const early[] = {"Ok",
                                        "Error-unspecified",
                                        "Error-service-denied",
                                        "Error-message-format-corrupt",
                                        "Error-sending-address-unresolved",
                                        "Error-message-not-found",
                                        "Error-network-problem",
                                        "Error-content-not-accepted",
                                        "Error-unsupported-message"};
    // The tables are passed as arrays so that std::size knows their length. A status outside a
    // table gives nullptr: 0x89 against the nine early names is index 9, one past the last.
    const auto in = [&](const auto& table, int first) -> const char* {
        const int i = status - first;
        return i >= 0 && i < int(std::size(table)) ? table[i] : nullptr;
    };
    const char* name = in(early, 0x80);
    if (!name) name = in(transient, 0xC0);
    if (!name) name = in(permanent, 0xE0);
    // An unlisted status keeps its number, so nothing the gateway said is lost: 0x85 prints as
    // "Error-message-not-found (0x85)", 0x99 as "unknown (0x99)".
    return QStringLiteral("%1 (0x%2)")
        .arg(QLatin1String(name ? name : "unknown"))
        .arg(status, 2, 16, QLatin1Char('0'));
}

// The request written whole first, so that it is posted once from a file, never encoded twice.
// What cannot go with the message is named in `leftOut`.
QString writeRequest(const SendRequest& r, const QString& folder, QStringList& leftOut) {
    const mms::MessageSource source = mms::MessageSource::open(r.package);
    const std::vector<Part> parts = BuildParts(mms::ReadMessage(source), source, &leftOut);
    Envelope envelope;
    // An empty subject counts as not given, and the title the message keeps takes its place.
    envelope.subject = r.subject.isEmpty() ? mms::ReadTitle(source) : r.subject;
    const QString file = folder + QStringLiteral("/request");
    // An MM1 request carries just the recipients in submit.to. Any cc or bcc would be dropped here
    // without a word, so the caller has to refuse them first.
    if (r.via == SendRequest::Mm1) {
        for (const Address& a : r.submit.to) envelope.to << a.text;
        WriteMessage(file, Format::Mms, envelope, parts, source);
    } else {
        // EncodeMm7 must use the envelope WriteEncoded passes in, not the local one; its
        // recipients come from r.submit.
        WriteEncoded(file, envelope, [&](const Envelope& placeholder, Output& out) {
            EncodeMm7(placeholder, r.submit, parts, source, out);
        });
    }
    return file;
}

// The header block EncodeMm7 begins with, unfolded: the HTTP request's Content-Type, and where
// the body starts.
std::pair<QByteArray, qint64> mimeHead(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw ToolError(QStringLiteral("%1: %2").arg(file, f.errorString()));
    // The header block and the blank line that ends it must lie within these first 4096 bytes.
    const QByteArray head = f.read(4096);
    const qsizetype end = head.indexOf("\r\n\r\n");
    QByteArray type;
    // Joining "\r\n " first puts a folded header on one line: "Content-Type: a;\r\n b=c" becomes
    // "Content-Type: a; b=c". The split at "\n" leaves a "\r" at the end, which trimmed() takes
    // off; 13 is the length of "content-type:".
    for (const QByteArray& line : head.left(end).replace("\r\n ", " ").split('\n'))
        if (line.toLower().startsWith("content-type:")) type = line.mid(13).trimmed();
    // The 4 steps over the "\r\n\r\n": with the blank line found at 120, the body starts at 124.
    return {"Content-Type: " + type, end + 4};
}

// Send deals with None and TooLarge itself before it calls this. The wording after a timeout or a
// broken exchange tells the user there is no second try, because the gateway may already hold the
// message.
QString failureText(const HttpAnswer& a, const SendRequest& r) {
    const QString host = QUrl(QString::fromUtf8(r.url)).host();
    switch (a.failure) {
        case HttpAnswer::Failure::Resolve:
            // With a proxy set, the proxy's name is the one reported as unresolved, not the
            // gateway's.
            return tr("%1: the name does not resolve (%2)")
                .arg(r.proxy.isEmpty() ? host : QString::fromUtf8(r.proxy), a.error);
        case HttpAnswer::Failure::Connect:
            return tr("%1: no connection (%2)").arg(host, a.error);
        case HttpAnswer::Failure::Tls:
            return tr("%1: TLS failed, the gateway's certificate was not accepted (%2)").arg(host, a.error);
        case HttpAnswer::Failure::Timeout:
            return tr("%1: no answer within %2 s; the message may have reached the gateway and is not sent "
                      "again")
                .arg(host)
                .arg(r.timeoutSeconds);
        default:
            return tr("%1: the exchange failed (%2); the message is not sent again").arg(host, a.error);
    }
}

}  // namespace

QByteArray CheckedUrl(const QString& option, const QString& text) {
    // StrictMode refuses malformed text which the default tolerant mode would quietly repair.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw ToolError(tr("%1: \"%2\" is no http or https URL").arg(option, text));
    // This message names the option alone and does not quote the URL, which would repeat the
    // password on the terminal.
    if (!url.userInfo().isEmpty())
        throw ToolError(tr("%1: the URL holds user information; give --user, and the password in "
                           "--password-file or TMSTOOL_PASSWORD")
                            .arg(option));
    return url.toEncoded();
}

QByteArray ReadPassword(const QString& file) {
    if (file.isEmpty()) {
        const QByteArray given = qgetenv("TMSTOOL_PASSWORD");
        // A variable that is set but empty counts as missing.
        if (given.isEmpty())
            throw ToolError(tr("send: --user needs a password: --password-file FILE or TMSTOOL_PASSWORD"));
        return given;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw ToolError(QStringLiteral("%1: %2").arg(file, f.errorString()));
    struct stat st {};
    // fstat asks about the file already open, so the file that is checked is the one that is read,
    // even if the path is replaced in between.
    if (fstat(f.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        throw ToolError(tr("%1: not a regular file").arg(file));
    // Any group or other permission bit refuses the file: 0640 fails, 0600 and 0400 pass. The
    // owner must be the effective user, so root is refused another user's file too.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != geteuid())
        throw ToolError(tr("%1: others than its owner may read it; chmod 600 it").arg(file));
    // Only line ends are cut, so "secret \r\n" keeps its blank. A blank first line is an error
    // even when later lines hold text.
    QByteArray password = f.readLine(4096);
    while (password.endsWith('\n') || password.endsWith('\r')) password.chop(1);
    if (password.isEmpty()) throw ToolError(tr("%1: holds no password").arg(file));
    return password;
}

std::optional<SendConf> ReadSendConf(const QByteArray& pdu) {
    // The message type has to be the first header, with the value for m-send-conf; anything else
    // is refused before a field is read.
    if (pdu.size() < 2 || quint8(pdu[0]) != 0x8C || quint8(pdu[1]) != 0x81) return std::nullopt;
    SendConf conf;
    bool hasStatus = false;
    qsizetype at = 2;
    // Past the end this gives -1, which no byte can equal, so the code below can look ahead
    // without a bounds check of its own.
    const auto byte = [&](qsizetype i) { return i < pdu.size() ? quint8(pdu[i]) : -1; };
    // A text up to its 0 byte, a leading quote dropped; an encoded string's charset is skipped.
    const auto text = [&](qsizetype from, qsizetype to) {
        if (byte(from) == 0x7F) ++from;
        const qsizetype nul = pdu.indexOf('\0', from);
        return QString::fromUtf8(pdu.mid(from, (nul < 0 || nul > to ? to : nul) - from));
    };
    while (at < pdu.size()) {
        const int field = byte(at++);
        if (field < 0x80) return std::nullopt;  // the headers of a confirmation are all well known
        // The value's extent by the WSP rules: short integer, value-length and data, or text.
        const int first = byte(at);
        qsizetype start = at, end;
        if (first < 0) return std::nullopt;
        // The first byte of a value decides its form. From 0x80 up, that byte is the whole value.
        if (first >= 0x80) {
            end = at + 1;
        } else if (first <= 30) {
            start = at + 1;
            end = start + first;
        } else if (first == 31) {
            // The length is a variable-length integer, 7 bits a byte with the high bit meaning
            // that more follow: 0x81 0x00 gives 1, then 1 << 7 | 0 = 128.
            quint64 n = 0;
            qsizetype i = at + 1;
            for (int b; (b = byte(i)) >= 0; ++i) {
                n = n << 7 | quint64(b & 0x7F);
                if (!(b & 0x80)) break;
            }
            start = i + 1;
            end = start + qsizetype(n);
        } else {
            const qsizetype nul = pdu.indexOf('\0', at);
            if (nul < 0) return std::nullopt;
            end = nul + 1;
        }
        // A value that claims more bytes than arrived voids the whole confirmation; nothing is
        // reported from a cut answer.
        if (end > pdu.size()) return std::nullopt;
        if (field == 0x92) {
            conf.status = first;
            hasStatus = first >= 0x80;
        } else if (field == 0x93) {
            // A length in front (start differs from at) may be followed by a one-byte charset. In
            // 04 EA 4F 6B 00 the 04 is the length and EA the charset, so the text starts at 4F and
            // reads "Ok".
            conf.text = text(start != at && byte(start) >= 0x80 ? start + 1 : start, end);
        } else if (field == 0x8B) {
            conf.messageId = text(start, end);
        }
        // Fields not picked out above are stepped over by their extent, so extra headers do no
        // harm.
        at = end;
    }
    if (!hasStatus) return std::nullopt;
    return conf;
}

int Send(const SendRequest& r, QTextStream& out, QTextStream& err) {
    QTemporaryDir folder;
    if (!folder.isValid())
        throw ToolError(tr("cannot make a temporary folder: %1").arg(folder.errorString()));
    // QTemporaryDir clears up on return and on an exception, but its destructor does not run when
    // a signal ends the process.
    const program::RemovedOnSignal removal(folder.path());
    QStringList leftOut;
    const QString file = writeRequest(r, folder.path(), leftOut);
    // The message still goes without these parts, and they do not change the exit status.
    for (const QString& line : leftOut) err << QStringLiteral("tmstool: %1\n").arg(line);

    HttpPost post;
    post.url = r.url;
    post.bodyFile = file;
    post.proxy = r.proxy;
    post.caFile = r.caFile;
    post.timeoutSeconds = r.timeoutSeconds;
    post.user = r.user;
    post.password = r.password;
    if (r.via == SendRequest::Mm7) {
        // The file begins with its own MIME header. Its Content-Type moves to the HTTP request and
        // the post starts behind it, or the header would be sent again as body.
        const auto [type, offset] = mimeHead(file);
        post.headers << type << "SOAPAction: \"\"";
        post.bodyOffset = offset;
    } else {
        post.headers << "Content-Type: application/vnd.wap.mms-message";
    }

    QString error;
    const auto postFile =
        reinterpret_cast<PostFileFunction>(program::ResolveModule("tmstool_http", "PostFile", error));
    if (!postFile) throw ToolError(error);
    HttpAnswer answer;
    postFile(post, answer);

    const QString host = QUrl(QString::fromUtf8(r.url)).host();
    // This comes before the general failure case because the gateway did answer, which makes it
    // status 1 and not 2.
    if (answer.failure == HttpAnswer::Failure::TooLarge) {
        err << tr("tmstool: %1: the answer is larger than 1 MiB; it was not read\n").arg(host);
        return 1;
    }
    if (answer.failure != HttpAnswer::Failure::None) {
        err << QStringLiteral("tmstool: %1\n").arg(EscapeControls(failureText(answer, r)));
        return 2;
    }
    if (r.via == SendRequest::Mm7) {
        const std::optional<Mm7Answer> a = ReadSubmitRsp(answer.body);
        // A refused request may come back as a SOAP fault in place of a SubmitRsp, so its fault
        // text is looked for before the answer is called unreadable.
        if (!a) {
            if (const QString fault = FaultString(answer.body); !fault.isEmpty())
                err << tr("tmstool: %1: the gateway refused the request (HTTP %2): %3\n")
                           .arg(host)
                           .arg(answer.status)
                           .arg(EscapeControls(fault));
            else
                err << tr("tmstool: %1: the answer (HTTP %2) is no SubmitRsp\n").arg(host).arg(answer.status);
            return 1;
        }
        out << QStringLiteral("StatusCode: %1\n").arg(a->statusCode);
        // The gateway's words, each on its line.
        if (!a->statusText.isEmpty())
            out << QStringLiteral("StatusText: %1\n").arg(EscapeControls(a->statusText));
        if (!a->messageId.isEmpty())
            out << QStringLiteral("MessageID: %1\n").arg(EscapeControls(a->messageId));
        return a->statusCode == 1000 || a->statusCode == 1100 ? 0 : 1;
    }
    const std::optional<SendConf> conf = ReadSendConf(answer.body);
    // The body decides, not the HTTP status, which is merely quoted when the body cannot be read.
    if (!conf) {
        err << tr("tmstool: %1: the answer (HTTP %2) is no m-send-conf\n").arg(host).arg(answer.status);
        return 1;
    }
    out << QStringLiteral("X-Mms-Response-Status: %1\n").arg(responseStatusName(conf->status));
    if (!conf->text.isEmpty())
        out << QStringLiteral("X-Mms-Response-Text: %1\n").arg(EscapeControls(conf->text));
    if (!conf->messageId.isEmpty())
        out << QStringLiteral("Message-ID: %1\n").arg(EscapeControls(conf->messageId));
    return conf->status == 0x80 ? 0 : 1;
}

}  // namespace tmstool
