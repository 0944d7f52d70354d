// Delivering a message: the subject it keeps, the MM7 SubmitReq, and sending to a gateway started
// here on 127.0.0.1 (MM7 to a VASP gateway, MM1 to an MMSC), read back by independent decoders.
#include "tmstool/tool.h"

#include "common/message/message.h"
#include "tests/support/package_entries.h"
#include "tests/support/received_fixture.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"
#include "tests/support/wireshark.h"
#include "tmstool/export.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

// Failure messages carry the command's output.
std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace {

// TEST_DATA_DIR is a string literal from the build, joined with the rest at compile time. The path
// ends in a slash, so a script's name can be appended directly.
const QString kSupport = QStringLiteral(TEST_DATA_DIR "/../support/");

// The SHA-256 of each part's body as the export sends it, in order, the SMIL first.
QStringList PartDigests(const QString& package) {
    const mms::MessageSource source = mms::MessageSource::open(package);
    QStringList out;
    // The source is needed twice: to read the message the parts are built from, and again by
    // SendBody, so it has to outlive the loop.
    for (const tmstool::Part& p : tmstool::BuildParts(mms::ReadMessage(source), source)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // SendBody hands the body over in pieces. Feeding them one after another to a hash made
        // anew for this part gives a digest that does not depend on where the pieces are cut.
        tmstool::SendBody(p, source, [&](const QByteArray& piece, bool) { hash.addData(piece); });
        out << QString::fromLatin1(hash.result().toHex());
    }
    return out;
}

// The names of an element's children, in order.
QStringList ChildNames(const QJsonObject& element) {
    // Names repeat as often as the elements do: two numbers under To give {"Number", "Number"}.
    // Comparing the list therefore checks order and count together. An element without children
    // gives an empty list.
    QStringList names;
    for (const QJsonValue& c : element["children"].toArray()) names << c["name"].toString();
    return names;
}

// Gives the first child of that name, or an empty object if there is none. Looking up a key in an
// empty object yields an empty string, so nested calls run through a missing element and the
// comparison at the end fails instead of the helper.
QJsonObject Child(const QJsonObject& element, const QString& name) {
    for (const QJsonValue& c : element["children"].toArray())
        if (c["name"].toString() == name) return c.toObject();
    return {};
}

// Googletest makes a new fixture for each test, so each gets its own temporary folder, removed
// with the fixture. That is why the tests can all use names such as m.tms without meeting each
// other's files. path() only builds a name; it creates nothing.
class Delivery : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // The MM7 request in `file` as Python reads it; `contentType` for an HTTP body.
    QJsonObject readMm7(const QString& file, const QString& contentType = {}) {
        // A request exported to a file is read as it stands. A body recorded by the gateway is
        // passed with the Content-Type from its recorded headers, because over HTTP the multipart
        // boundary travels there and not in the body.
        QStringList args{kSupport + "read_mm7.py", file};
        if (!contentType.isEmpty()) args << contentType;
        int status = 0;
        const QString shown = RunProgram(QStringLiteral("python3"), args, status);
        // EXPECT and not ASSERT, since a fatal assertion can only stand in a function returning
        // void. If the script fails and prints no JSON, the result is an empty object, and the
        // caller's comparisons then fail too.
        EXPECT_EQ(status, 0) << shown.toStdString();
        return QJsonDocument::fromJson(shown.toUtf8()).object();
    }

    // What every SubmitReq of the received message must be: the layout of the schema, the
    // message after it whole, its SMIL first.
    void expectSubmitReq(const QJsonObject& m, const QString& schema, const QString& version) {
        EXPECT_EQ(m["type"].toString(), "multipart/related");
        EXPECT_EQ(m["typeParam"].toString(), "text/xml");
        // The outer multipart's start parameter has to name the SOAP part; the inner multipart's,
        // checked at the end, has to name the SMIL.
        EXPECT_EQ(m["start"].toString(), m["soapId"].toString());
        EXPECT_EQ(m["soapType"].toString(), "text/xml");
        EXPECT_EQ(m["contentType"].toString(), "multipart/related");
        EXPECT_EQ(m["defects"].toInt(), 0);
        // The TransactionID in the header and the SubmitReq in the body must both be in the
        // namespace of the chosen schema, while the envelope around them stays in SOAP's own.
        const QString ns = "http://www.3gpp.org/ftp/Specs/archive/23_series/23.140/schema/" + schema;
        const QJsonObject envelope = m["envelope"].toObject();
        EXPECT_EQ(envelope["ns"].toString(), "http://schemas.xmlsoap.org/soap/envelope/");
        EXPECT_EQ(ChildNames(envelope), QStringList({"Header", "Body"}));
        const QJsonObject id = Child(Child(envelope, "Header"), "TransactionID");
        EXPECT_EQ(id["ns"].toString(), ns);
        EXPECT_EQ(id["attrib"].toObject()["mustUnderstand"].toString(), "1");
        // The id's value is left open; it only has to be there.
        EXPECT_FALSE(id["text"].toString().isEmpty());
        const QJsonObject req = Child(Child(envelope, "Body"), "SubmitReq");
        EXPECT_EQ(req["ns"].toString(), ns);
        EXPECT_EQ(Child(req, "MM7Version")["text"].toString(), version);
        EXPECT_EQ(Child(req, "Subject")["text"].toString(), received::kSubject);
        const QString href = Child(req, "Content")["attrib"].toObject()["href"].toString();
        // The reference and the Content-ID write the same id differently: "cid:abc" loses its
        // first four characters and gains angle brackets, giving "<abc>" as the header has it.
        EXPECT_EQ("<" + href.mid(4) + ">", m["contentId"].toString());
        QStringList digests;
        for (const QJsonValue& p : m["parts"].toArray()) digests << p["sha256"].toString();
        // The digests are taken from m.tms, so the request under test must have been made from the
        // package receivedPackage() leaves there. Comparing lists finds a missing, extra, changed
        // or reordered part.
        EXPECT_EQ(digests, PartDigests(path("m.tms")));
        const QJsonArray parts = m["parts"].toArray();
        // A fatal failure here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_FALSE(parts.isEmpty());
        EXPECT_EQ(parts[0]["type"].toString(), "application/smil");
        EXPECT_EQ(m["contentStart"].toString(), parts[0]["id"].toString());
    }
    // The received PDU (Chinese subject, two frames) imported as a package.
    QString receivedPackage() {
        // The import command itself makes the package, so every test starting here also depends on
        // it. The name m.tms is fixed because expectSubmitReq() reads the same file again for its
        // digests.
        WriteFile(path("received.mms"), received::Pdu());
        const Result r = Tool({"import", path("received.mms"), path("m.tms")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return path("m.tms");
    }
};

// --- the subject ---

// A received subject lives on in the package, goes out with every export and comes back in; a
// message without a document gets its made presentation stored to keep it.
TEST_F(Delivery, SubjectMakesTheRoundTrip) {
    // A MIME message with a single text part and no SMIL. Its subject is an encoded word, the
    // UTF-8 bytes in base64, since a mail header holds only ASCII.
    const QByteArray noSmil =
        "Subject: =?UTF-8?B?" + received::kSubject.toUtf8().toBase64() +
        "?=\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
        received::kFirstText.toUtf8() + "\r\n--b--\r\n";
    for (const auto& [name, bytes] :
         {std::pair{"received.mms", received::Pdu()}, std::pair{"no-smil.eml", noSmil}}) {
        SCOPED_TRACE(name);
        WriteFile(path(name), bytes);
        // The second round imports over the m.tms of the first, and the later exports over out and
        // back.tms, so the commands have to replace files that are already there.
        ASSERT_EQ(Tool({"import", path(name), path("m.tms")}).status, 0);
        const QString pkg = path("m.tms");
        EXPECT_TRUE(Tool({"list", pkg}).out.startsWith("Subject: " + received::kSubject + "\n"));
        // For the mail without SMIL this entry can only be the presentation made on import. It has
        // to be the package's first entry, as it is for the received PDU.
        EXPECT_TRUE(mms::MessageSource::package(pkg).names().front().endsWith(".smil"));
        for (const char* format : {"--mms", "--mime"}) {
            SCOPED_TRACE(format);
            ASSERT_EQ(Tool({"export", pkg, format, path("out")}).status, 0);
            const Result back = Tool({"import", path("out"), path("back.tms")});
            ASSERT_EQ(back.status, 0) << back.err.toStdString();
            EXPECT_TRUE(back.out.startsWith("Subject: " + received::kSubject + "\n"))
                << back.out.toStdString();
            EXPECT_TRUE(
                Tool({"list", path("back.tms")}).out.startsWith("Subject: " + received::kSubject + "\n"));
            // --subject wins over the kept one.
            ASSERT_EQ(Tool({"export", pkg, format, path("out"), "--subject", "Other"}).status, 0);
            // Here list reads the exported file itself, not a package imported from it, in both
            // formats.
            EXPECT_TRUE(Tool({"list", path("out")}).out.startsWith("Subject: Other\n"));
        }
    }
}

// --- MM7 ---

// Every element in the schema's order, the addresses by kind; the REL-5 schema when asked.
TEST_F(Delivery, Mm7SubmitReqReadByPython) {
    const QString pkg = receivedPackage();
    // The addresses cover the kinds the request tells apart: 10658 and 106581 are short codes, the
    // numbers with and without a plus sign are both phone numbers, and the one with an @ is an
    // e-mail address.
    const QStringList common{"--vasp-id",
                             "vasp1",
                             "--vas-id",
                             "news",
                             "--from",
                             "10658",
                             "--to",
                             "+8613800138000",
                             "--to",
                             "13900139000",
                             "--cc",
                             "ed@news.example.cn",
                             "--bcc",
                             "106581",
                             "--service-code",
                             "SC01",
                             "--linked-id",
                             "mo-7",
                             "--delivery-report"};
    for (const auto& [schema, version] :
         {std::pair{"REL-6-MM7-1-4", "6.8.0"}, std::pair{"REL-5-MM7-1-2", "5.3.0"}}) {
        SCOPED_TRACE(schema);
        QStringList args = QStringList{"export", pkg, "--mm7", path("m.xml")} + common;
        // The option is left out for REL-6-MM7-1-4, so that round also shows it to be the default.
        // Wrapping the name in a QString compares the text; two plain char pointers would be
        // compared by address.
        if (QString(schema) != "REL-6-MM7-1-4") args << "--mm7-version" << schema;
        const Result r = Tool(args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject m = readMm7(path("m.xml"));
        expectSubmitReq(m, schema, version);
        const QJsonObject req = Child(Child(m["envelope"].toObject(), "Body"), "SubmitReq");
        // The whole list is compared because the schema prescribes a sequence. MessageClass,
        // ReadReply and Priority must be present although no option asks for them; ReadReply then
        // says false, while --delivery-report turns DeliveryReport to true.
        EXPECT_EQ(ChildNames(req), QStringList({"MM7Version", "SenderIdentification", "Recipients",
                                                "ServiceCode", "LinkedID", "MessageClass", "DeliveryReport",
                                                "ReadReply", "Priority", "Subject", "Content"}));
        const QJsonObject sender = Child(req, "SenderIdentification");
        EXPECT_EQ(ChildNames(sender), QStringList({"VASPID", "VASID", "SenderAddress"}));
        EXPECT_EQ(ChildNames(Child(sender, "SenderAddress")), QStringList{"ShortCode"});
        const QJsonObject recipients = Child(req, "Recipients");
        EXPECT_EQ(ChildNames(recipients), QStringList({"To", "Cc", "Bcc"}));
        // Both --to options land in one To element, a Number for each, instead of in two To
        // elements.
        EXPECT_EQ(ChildNames(Child(recipients, "To")), QStringList({"Number", "Number"}));
        EXPECT_EQ(ChildNames(Child(recipients, "Cc")), QStringList{"RFC2822Address"});
        EXPECT_EQ(ChildNames(Child(recipients, "Bcc")), QStringList{"ShortCode"});
        EXPECT_EQ(Child(req, "DeliveryReport")["text"].toString(), "true");
        EXPECT_EQ(Child(req, "ReadReply")["text"].toString(), "false");
    }
    // A recipient that is no address is refused, and nothing is written.
    const Result bad = Tool({"export", pkg, "--mm7", path("bad.xml"), "--to", "Alice"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains("--to: \"Alice\" is no phone number, short code or e-mail address"))
        << bad.err;
    // The output path must not even exist, so the addresses have to be checked before the file is
    // created or the file removed again.
    EXPECT_FALSE(QFile::exists(path("bad.xml")));
}

// An MM7 request imports as its content: the SOAP part is no file; subject and sender come from
// the request. A DeliverReq, as a gateway hands a VASP what a phone sent, the same.
TEST_F(Delivery, Mm7RequestsImport) {
    const QString pkg = receivedPackage();
    // The first request is one the tool exported itself, with an e-mail address as sender; the
    // DeliverReq below is written by hand with a phone number, so both forms of the From line are
    // covered.
    ASSERT_EQ(Tool({"export", pkg, "--mm7", path("m.xml"), "--vasp-id", "v", "--vas-id", "s", "--from",
                    "ed@news.example.cn", "--to", "13900139000"})
                  .status,
              0);
    // The text is referred to by Content-ID (cid:t1), while its part also has the Content-Location
    // t.txt. The import is expected to name the file t.txt.
    const QByteArray smil =
        "<smil><head><layout><root-layout width=\"176\" height=\"144\"/></layout></head>"
        "<body><par dur=\"2s\"><text src=\"cid:t1\"/></par></body></smil>";
    // Two multiparts, one inside the other. "out" holds the envelope and the content; the
    // envelope's href cid:c1 leads to the part with Content-ID <c1>, which is the multipart "in"
    // with the SMIL and the text. The envelope uses the prefix S for SOAP and a default namespace
    // on DeliverReq, so elements have to be found by namespace and not by prefix.
    const QByteArray deliver =
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"out\"; type=\"text/xml\"; "
        "start=\"<env>\"\r\n\r\n--out\r\nContent-Type: text/xml; charset=utf-8\r\nContent-ID: <env>\r\n\r\n"
        "<?xml version=\"1.0\"?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Header>"
        "<mm7:TransactionID xmlns:mm7=\"http://www.3gpp.org/ftp/Specs/archive/23_series/23.140/schema/"
        "REL-5-MM7-1-0\" S:mustUnderstand=\"1\">d1</mm7:TransactionID></S:Header><S:Body>"
        "<DeliverReq xmlns=\"http://www.3gpp.org/ftp/Specs/archive/23_series/23.140/schema/REL-5-MM7-1-0\">"
        "<MM7Version>5.3.0</MM7Version><Sender><Number>+8613912345678</Number></Sender>"
        "<Recipients><To><ShortCode>10658</ShortCode></To></Recipients>"
        "<TimeStamp>2025-12-15T12:00:00Z</TimeStamp><Subject>" +
        received::kSubject.toUtf8() +
        "</Subject><Content href=\"cid:c1\"/></DeliverReq></S:Body></S:Envelope>\r\n"
        "--out\r\nContent-Type: multipart/related; boundary=\"in\"; type=\"application/smil\"; "
        "start=\"<s1>\"\r\n"
        "Content-ID: <c1>\r\n\r\n--in\r\nContent-Type: application/smil\r\nContent-ID: <s1>\r\n\r\n" +
        smil +
        "\r\n--in\r\nContent-Type: text/plain; charset=utf-8\r\nContent-ID: <t1>\r\n"
        "Content-Location: t.txt\r\n\r\n" +
        received::kFirstText.toUtf8() + "\r\n--in--\r\n\r\n--out--\r\n";
    WriteFile(path("deliver.xml"), deliver);
    const struct {
        const char* file;
        QString from;
        QStringList files;
    } cases[] = {{"m.xml", "ed@news.example.cn", {"smil.smil", "photo.jpg", "hello.txt", "second.txt"}},
                 {"deliver.xml", "+8613912345678", {"smil.smil", "t.txt"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = Tool({"import", path(c.file), path("back.tms")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Subject: " + received::kSubject + "\nFrom: " + c.from + "\n"))
            << r.out.toStdString();
        const mms::MessageSource back = mms::MessageSource::package(path("back.tms"));
        QStringList names = back.names();
        // The document's own name is left open: whatever ends in .smil counts as smil.smil. Its
        // place at the front and the names and order of the other files are still compared
        // exactly.
        names[0] = names[0].endsWith(".smil") ? "smil.smil" : names[0];
        EXPECT_EQ(names, c.files);
        EXPECT_EQ(mms::ReadMessage(back).title, received::kSubject);
    }
    // list reads the request as the import does.
    const Result listed = Tool({"list", path("deliver.xml")});
    // The Date line carries the request's TimeStamp text unchanged, directly after the sender.
    EXPECT_TRUE(listed.out.contains("From: +8613912345678\nDate: 2025-12-15T12:00:00Z\n"))
        << listed.out.toStdString();
}

// --- sending ---

// A gateway of tests/support/gateway.py on 127.0.0.1, stopped with the fixture.
class Gateway {
public:
    Gateway(const QString& folder, const QStringList& args) : record_(folder) {
        // The folder must exist before the process starts, since the script is told to put both
        // its port file and its recordings there.
        QDir().mkpath(folder);
        const QString portFile = folder + "/port";
        // The script's own output goes straight to the test's, so a Python error shows up beside
        // the failure it causes.
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(
            "python3",
            QStringList{kSupport + "gateway.py", "--port-file", portFile, "--record", folder} + args);
        QElapsedTimer waited;
        // The port file doubles as the sign that the gateway is ready. It is looked for every 20
        // ms for at most 20 s, so a script that dies at once does not hang the test.
        waited.start();
        while (!QFile::exists(portFile) && waited.elapsed() < 20000) QThread::msleep(20);
        // toInt() gives 0 for text that is no number, so 0 means there is no usable port. The
        // check is an EXPECT because fatal assertions cannot be used in a constructor.
        port_ = QString::fromLatin1(ReadAll(portFile)).toInt();
        EXPECT_GT(port_, 0) << "the gateway did not start";
    }
    // Waiting after the kill makes sure the process is gone, and its port closed, before the test
    // continues. The case where nobody listens relies on this.
    ~Gateway() {
        process_.kill();
        process_.waitForFinished();
    }
    // The address is numeric, so no name lookup is involved, and the certificates of the TLS test
    // have to be issued for that IP address. The path /mm is what a direct request shows as its
    // target.
    QString url(const char* scheme = "http") const {
        return QStringLiteral("%1://127.0.0.1:%2/mm").arg(scheme).arg(port_);
    }
    // The requests it got, each its headers and body.
    int requests() const { return int(QDir(record_).entryList({"request-*.body"}).size()); }
    // Requests are numbered from 1 in the order they came. This gives the text of the headers,
    // whereas body() gives the path of the file, because readMm7() hands a file to Python.
    QString headers(int n = 1) const {
        return QString::fromUtf8(ReadAll(QStringLiteral("%1/request-%2.headers").arg(record_).arg(n)));
    }
    QString body(int n = 1) const { return QStringLiteral("%1/request-%2.body").arg(record_).arg(n); }
    int port() const { return port_; }

private:
    QString record_;
    QProcess process_;
    int port_ = 0;
};

// Adds to Delivery a package imported before each test, its bytes for comparison afterwards, and
// the shortest complete command lines for MM7 and MM1, to which tests append their further
// options.
class Send : public Delivery {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so a machine without
        // python3 gives this one message and not a failure for every gateway.
        ASSERT_FALSE(QStandardPaths::findExecutable("python3").isEmpty()) << "scripts/deps installs python3";
        pkg = receivedPackage();
        original = ReadAll(pkg);
    }
    // The VASP and VAS ids are part of the base command because an MM7 send without them is
    // refused.
    QStringList mm7(const QString& url) const {
        return {"send",  pkg,        "--mm7", url,    "--vasp-id",
                "vasp1", "--vas-id", "news",  "--to", "+8613800138000"};
    }
    QStringList mm1(const QString& url) const {
        return {"send", pkg, "--mmsc", url, "--to", "+8613800138000"};
    }
    // The header's value in a recorded request, empty when absent.
    static QString header(const QString& headers, const QString& name) {
        // Header names are compared without regard to case, as HTTP defines them, and trimming
        // drops the carriage return left by splitting at the line feed. An absent header and one
        // with an empty value look the same to the caller.
        for (const QString& line : headers.split('\n'))
            if (line.startsWith(name + ": ", Qt::CaseInsensitive)) return line.mid(name.size() + 2).trimmed();
        return {};
    }
    QString pkg;
    QByteArray original;
};

// The gateway's answer decides the exit status; each message is posted exactly once, and the
// package stays as it was.
TEST_F(Send, AnswersGiveTheExitStatus) {
    // The statuses form three groups: 0 when the gateway took the message, partial success
    // included; 1 when it answered but refused, or its answer could not be used; 2 when no answer
    // came at all.
    const struct {
        const char* name;
        bool mm7;
        QStringList gateway;
        int status;
        const char* said;
    } cases[] = {
        {"MM7 success",
         true,
         {"--mode", "mm7", "--status", "1000"},
         0,
         "StatusCode: 1000\nStatusText: status 1000\nMessageID: msg-1000\n"},
        {"MM7 partial success", true, {"--mode", "mm7", "--status", "1100"}, 0, "StatusCode: 1100\n"},
        {"MM7 client error", true, {"--mode", "mm7", "--status", "2001"}, 1, "StatusCode: 2001\n"},
        {"MM7 server error as a fault",
         true,
         {"--mode", "mm7", "--status", "3001", "--answer", "fault"},
         1,
         "StatusCode: 3001\n"},
        {"MM7 fault without a status",
         true,
         {"--mode", "mm7", "--answer", "bare-fault"},
         1,
         "the gateway refused the request (HTTP 500): unknown VASID"},
        {"MM7 answer that is no SubmitRsp",
         true,
         {"--mode", "mm7", "--answer", "notxml"},
         1,
         "(HTTP 200) is no SubmitRsp"},
        {"MM7 answer over 1 MiB", true, {"--mode", "mm7", "--answer", "big"}, 1, "larger than 1 MiB"},
        {"MM1 ok",
         false,
         {"--mode", "mm1", "--status", "0x80"},
         0,
         "X-Mms-Response-Status: Ok (0x80)\nX-Mms-Response-Text: status text\nMessage-ID: mid-42\n"},
        {"MM1 service denied",
         false,
         {"--mode", "mm1", "--status", "0x82"},
         1,
         "X-Mms-Response-Status: Error-service-denied (0x82)"},
        {"MM1 answer that is no m-send-conf",
         false,
         {"--mode", "mm1", "--answer", "notxml"},
         1,
         "is no m-send-conf"},
        {"no answer in time", true, {"--mode", "mm7", "--answer", "silent"}, 2, "no answer within 2 s"},
        {"a redirect is not followed",
         true,
         {"--mode", "mm7", "--answer", "redirect"},
         1,
         "(HTTP 307) is no SubmitRsp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder and a gateway of its own, so the count of recorded requests
        // starts at zero and the check for exactly one holds per case.
        const QString folder = path(c.name);
        Gateway gateway(folder, c.gateway);
        // The short timeout keeps the silent gateway from holding up the test, and its value
        // reappears in the expected message "no answer within 2 s".
        const Result r =
            Tool((c.mm7 ? mm7(gateway.url()) : mm1(gateway.url())) + QStringList{"--timeout", "2"});
        EXPECT_EQ(r.status, c.status) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(c.said)) << r.out.toStdString() << r.err.toStdString();
        // This holds for the timeout and the redirect as well: neither may lead to a second post,
        // which could deliver the message twice.
        EXPECT_EQ(gateway.requests(), 1);
        EXPECT_EQ(ReadAll(pkg), original);
    }
    // Never reached: nobody listens, or the name does not resolve.
    int unused = 0;
    {
        // A gateway is started only to learn a port that could be used, and stopped at the end of
        // the block. The number is then one where nobody listens any more.
        Gateway gone(path("gone"), {"--mode", "mm7"});
        unused = gone.port();
    }
    const Result refused = Tool(mm7(QStringLiteral("http://127.0.0.1:%1/mm").arg(unused)));
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("127.0.0.1: no connection")) << refused.err;
    // The top-level domain .invalid is reserved and never resolves, so this reaches the lookup
    // error without depending on a real host.
    const Result unresolved = Tool(mm1("http://mmsc.invalid/"));
    EXPECT_EQ(unresolved.status, 2);
    EXPECT_TRUE(unresolved.err.contains("mmsc.invalid: the name does not resolve")) << unresolved.err;
}

// What the gateways received: the MM7 request as Python reads it, the m-send-req as Wireshark
// decodes it, each part byte for byte; no credentials unless asked for.
TEST_F(Send, GatewaysReceiveTheWholeMessage) {
    {
        Gateway gateway(path("mm7"), {"--mode", "mm7"});
        ASSERT_EQ(Tool(mm7(gateway.url()) + QStringList{"--service-code", "SC01"}).status, 0);
        const QString headers = gateway.headers();
        // The expected value is the two quote characters, an empty quoted string. That differs
        // from the empty result on the next line, which stands for a header that was not sent.
        EXPECT_EQ(header(headers, "SOAPAction"), "\"\"");
        EXPECT_EQ(header(headers, "Authorization"), "");
        const QJsonObject m = readMm7(gateway.body(), header(headers, "Content-Type"));
        expectSubmitReq(m, "REL-6-MM7-1-4", "6.8.0");
        const QJsonObject req = Child(Child(m["envelope"].toObject(), "Body"), "SubmitReq");
        EXPECT_EQ(Child(req, "ServiceCode")["text"].toString(), "SC01");
    }
    ASSERT_FALSE(QStandardPaths::findExecutable("tshark").isEmpty()) << "scripts/deps installs tshark";
    Gateway gateway(path("mm1"), {"--mode", "mm1"});
    ASSERT_EQ(Tool(mm1(gateway.url())).status, 0);
    EXPECT_EQ(header(gateway.headers(), "Content-Type"), "application/vnd.wap.mms-message");
    const QByteArray pdu = ReadAll(gateway.body());
    // The same bytes as the export writes, whose parts are the package's.
    ASSERT_EQ(Tool({"export", pkg, "--mms", path("m.mms"), "--to", "+8613800138000"}).status, 0);
    // Equality holds only as long as the PDU contains nothing that changes from run to run, such
    // as a random id or the current time.
    EXPECT_EQ(pdu, ReadAll(path("m.mms")));
    const mms::MessageSource source = mms::MessageSource::open(pkg);
    for (const tmstool::Part& p : tmstool::BuildParts(mms::ReadMessage(source), source)) {
        QByteArray body;
        // The pieces are joined first because the search needs the body as one run; a part split
        // up or re-encoded in the PDU would not be found.
        tmstool::SendBody(p, source, [&](const QByteArray& piece, bool) { body += piece; });
        EXPECT_TRUE(pdu.contains(body)) << p.location.toStdString();
    }
    const QString shown = DecodedByWireshark(pdu, path("mm1/"));
    EXPECT_TRUE(shown.contains("X-Mms-Message-Type: m-send-req (0x80)")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("To: +8613800138000/TYPE=PLMN")) << shown.toStdString();
    // The four parts are the SMIL, the photo and the two texts of the received message.
    EXPECT_EQ(shown.count("Part: "), 4) << shown.toStdString();
    for (const char* bad : {"Malformed", "Warns (", "Errors (", "Notes ("})
        EXPECT_FALSE(shown.contains(bad)) << bad << "\n" << shown.toStdString();
}

// A file that cannot go with the message (a second SMIL document) is named as the rest is sent.
TEST_F(Send, AFileThatCannotGoIsNamed) {
    const QString withOld = path("old.tms");
    // Appending the raw bytes of an entry to a package gives a package with one entry more. The
    // received message already has its SMIL, so this one is the second.
    WriteFile(withOld, original + RawEntryBytes("old.smil", "<smil><body/></smil>"));
    Gateway gateway(path("mm1"), {"--mode", "mm1"});
    const Result r = Tool({"send", withOld, "--mmsc", gateway.url(), "--to", "+8613800138000"});
    // Leaving a file out is reported on the error output but does not count as a failure.
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains("tmstool: " + withOld +
                       ": entry old.smil: a second SMIL document cannot go with the message: left out\n"))
        << r.err.toStdString();
    EXPECT_EQ(gateway.requests(), 1);
}

// An MMSC behind a WAP proxy: the request goes to the proxy, which resolves the MMSC's name; the
// proxy the environment names is never used unasked.
TEST_F(Send, ProxyOnlyWhenGiven) {
    Gateway proxy(path("proxy"), {"--mode", "mm1"});
    // This machine cannot resolve the MMSC's name, so success shows that the name was left to the
    // proxy. The request line then carries the whole URL, not just a path.
    Result r = Tool(mm1("http://mmsc.invalid/mms") +
                    QStringList{"--proxy", QStringLiteral("127.0.0.1:%1").arg(proxy.port())});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(header(proxy.headers(), "Request-Target"), "http://mmsc.invalid/mms");
    // The variable points at a loopback port where no proxy is expected, so a tool that obeyed it
    // would fail to connect. It is unset right after the run, since the environment is shared by
    // the whole process and would reach later tests.
    qputenv("http_proxy", "http://127.0.0.1:1");
    r = Tool(mm1(proxy.url()));
    qunsetenv("http_proxy");
    EXPECT_EQ(r.status, 0) << r.err;
    // The same gateway now serves as the MMSC itself. This is its second request, and a direct one
    // names only the path.
    EXPECT_EQ(header(proxy.headers(2), "Request-Target"), "/mm");
}

// TLS is verified against the system's authorities or the one --cacert names, never not at all.
TEST_F(Send, TlsIsVerified) {
    ASSERT_FALSE(QStandardPaths::findExecutable("openssl").isEmpty());
    // Two self-signed certificates, each its own authority. The gateway uses the first, and the
    // second stands for an authority that did not issue it. The IP address is in subjectAltName
    // because the URL names the host by address.
    for (const char* name : {"gateway", "other"}) {
        int status = 0;
        const QString made =
            RunProgram("openssl",
                       {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                        path(QString(name) + ".key"), "-out", path(QString(name) + ".pem")},
                       status);
        ASSERT_EQ(status, 0) << made.toStdString();
    }
    Gateway gateway(path("tls"),
                    {"--mode", "mm7", "--cert", path("gateway.pem"), "--key", path("gateway.key")});
    const struct {
        const char* name;
        QStringList extra;
        int status;
    } cases[] = {{"its own authority", {"--cacert", path("gateway.pem")}, 0},
                 {"the system's authorities", {}, 2},
                 {"another authority", {"--cacert", path("other.pem")}, 2}};
    // Only a run whose certificate check succeeds may add a request. After the first case the
    // count is 1 and has to stay 1 through the two that fail, so nothing is posted before the
    // check.
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Tool(mm7(gateway.url("https")) + c.extra);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0)
            ++sent;
        else
            EXPECT_TRUE(r.err.contains("127.0.0.1: TLS failed")) << r.err;
        EXPECT_EQ(gateway.requests(), sent);
    }
}

// Basic authentication only when --user is given; the password from a file only its owner reads
// or from the environment, and in no output.
TEST_F(Send, BasicAuthenticationOnlyWhenAsked) {
    const QByteArray password = "s3cret-pa55";
    // The file ends in a line feed that the expected header does not contain, so the tool has to
    // strip it before encoding.
    WriteFile(path("pw"), password + "\n");
    QFile::setPermissions(path("pw"), QFile::ReadOwner | QFile::WriteOwner);
    WriteFile(path("open-pw"), password + "\n");
    // The same content, but readable by group and others; the permissions alone make the
    // difference between this file and the accepted one.
    QFile::setPermissions(path("open-pw"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Basic authentication sends the user name and password, joined by a colon, in base64.
    const QString expected = "Basic " + QString::fromLatin1(("vasp1:" + password).toBase64());
    Gateway gateway(path("auth"), {"--mode", "mm7"});
    Result r = Tool(mm7(gateway.url()) + QStringList{"--user", "vasp1", "--password-file", path("pw")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(header(gateway.headers(1), "Authorization"), expected);
    EXPECT_FALSE((r.out + r.err).contains(QString::fromLatin1(password)));

    qputenv("TMSTOOL_PASSWORD", password);
    r = Tool(mm7(gateway.url()) + QStringList{"--user", "vasp1"});
    qunsetenv("TMSTOOL_PASSWORD");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(header(gateway.headers(2), "Authorization"), expected);

    // Refused before anything is sent.
    r = Tool(mm7(gateway.url()) + QStringList{"--user", "vasp1", "--password-file", path("open-pw")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("others than its owner may read it")) << r.err;
    // The variable has been unset by now, so there is a user but no source for the password. The
    // message has to name the variable that could supply it.
    r = Tool(mm7(gateway.url()) + QStringList{"--user", "vasp1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("TMSTOOL_PASSWORD")) << r.err;
    // Still the two requests from the accepted runs; the refused ones added none.
    EXPECT_EQ(gateway.requests(), 2);
    EXPECT_FALSE((r.out + r.err).contains(QString::fromLatin1(password)));
}

// Bad input is said and nothing is sent.
TEST_F(Send, BadInputSendsNothing) {
    Gateway gateway(path("bad"), {"--mode", "mm7"});
    // Each command has one thing wrong and is otherwise complete, so the message can be tied to
    // its cause. "mmsc:8080" reads as a URL with the scheme mmsc, "12" is too short for a number
    // or short code, and "a@b" has a domain without a dot.
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{"send", pkg, "--mm7", "ftp://127.0.0.1/", "--vasp-id", "v", "--vas-id", "s", "--to", "13900139000"},
         "--mm7: \"ftp://127.0.0.1/\" is no http or https URL"},
        {{"send", pkg, "--mmsc", "mmsc:8080", "--to", "13900139000"}, "is no http or https URL"},
        {{"send", pkg, "--mmsc", "http://u:pw@127.0.0.1/", "--to", "13900139000"},
         "the URL holds user information"},
        {{"send", pkg, "--mmsc", gateway.url(), "--to", "12"},
         "--to: \"12\" is no phone number, short code or e-mail address"},
        {{"send", pkg, "--mmsc", gateway.url(), "--to", "a@b"},
         "is no phone number, short code or e-mail address"},
        {{"send", pkg, "--mmsc", gateway.url()}, "--to NUMBER is missing"},
        {{"send", pkg, "--mm7", gateway.url(), "--to", "13900139000"}, "needs --vasp-id ID and --vas-id ID"},
        {{"send", pkg, "--mmsc", gateway.url(), "--to", "13900139000", "--proxy", "proxy"},
         "--proxy: \"proxy\" is no HOST:PORT"},
        {{"send", pkg, "--mmsc", gateway.url(), "--to", "13900139000", "--timeout", "0"}, "--timeout"},
        {{"send", path("missing.tms"), "--mmsc", gateway.url(), "--to", "13900139000"}, "missing.tms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.said)) << r.err;
    }
    // Counted once after all cases, over a gateway that was running and reachable throughout, so
    // zero means the commands held back and not that nobody was listening.
    EXPECT_EQ(gateway.requests(), 0);
    EXPECT_EQ(ReadAll(pkg), original);
}

}  // namespace
