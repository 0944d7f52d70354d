// Messages as phones, carriers and gateways send them, one small hand-made message per shape:
// each is first shown valid to Wireshark (a PDU) or to Python's email package (MIME), then
// imported, listed, checked, described by the viewer and exported, straight from the received
// file and from its import alike.

#include "common/codepage/codepage.h"
#include "common/message/import/message_import.h"
#include "common/message/media.h"
#include "tests/support/package_entries.h"
#include "tests/support/pdu_builder.h"
#include "tests/support/received_fixture.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"
#include "tests/support/wireshark.h"
#include "tmstool/tool.h"
#include "viewer/command_line.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <map>

namespace {

// Encodes a small plain red picture in the given Qt format. It uses EXPECT because a fatal
// assertion cannot stand in a function that returns a value.
QByteArray Picture(const char* format) {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// Compared byte for byte after the import, so the CRLF line ends are part of the expected data.
const QByteArray kVcard =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Wang;Li\r\nTEL;CELL:+8613900000000\r\nEND:VCARD\r\n";
const QByteArray kVcalendar =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Meet\r\nDTSTART:20270105T100000Z\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

// Wraps the given frames in a layout of two regions, named Image and Text, which the frames must
// use. Their heights of 96 and 48 fill the 144 of the root layout.
QByteArray Smil(const QByteArray& pars) {
    return "<smil><head><layout><root-layout width=\"176\" height=\"144\"/>"
           "<region id=\"Image\" left=\"0\" top=\"0\" width=\"176\" height=\"96\"/>"
           "<region id=\"Text\" left=\"0\" top=\"96\" width=\"176\" height=\"48\"/></layout></head><body>" +
           pars + "</body></smil>";
}

// A MIME message as an e-mail gateway writes it, every part in base64.
QByteArray MimePart(const QByteArray& headers, const QByteArray& body) {
    // The headers passed in must each end in CRLF, since the encoding header is joined straight on
    // and the empty line after it starts the body. Base64 has no hyphen, so the boundary cannot
    // turn up inside a part.
    return "--b1\r\n" + headers + "Content-Transfer-Encoding: base64\r\n\r\n" + body.toBase64() + "\r\n";
}
// The type may bring parameters of its own, such as start, because the boundary is appended after
// it. The parts follow in the order given, then the closing boundary.
QByteArray Mime(const QByteArray& type, const QList<QByteArray>& parts) {
    QByteArray m = "From: +8613900000000\r\nSubject: field\r\nMIME-Version: 1.0\r\nContent-Type: " + type +
                   "; boundary=\"b1\"\r\n\r\n";
    for (const QByteArray& p : parts) m += p;
    return m + "--b1--\r\n";
}

// An m-retrieve-conf PDU with `body` (a content type and a multipart).
QByteArray Pdu(const QByteArray& body) {
    using namespace pdu;
    // The content type goes last because the body of an MMS PDU begins right after that field. The
    // first byte, 0x8C, is also how the big test below tells its PDU shapes from its MIME ones.
    return "\x8C\x84\x98" + Text("f-1") + "\x8D\x92" + "\x89" +
           Sized("\x80" + Text("+8613900000000/TYPE=PLMN")) + "\x84" + body;
}

// Makes filler headers of 84 bytes plus the digits of the number. 800 lines come to 69,490 bytes,
// just past 64 KiB (65,536), and 2400 lines to 210,090, past 200 KiB.
QByteArray Received(int lines) {
    QByteArray out;
    for (int i = 0; i < lines; ++i)
        out += "Received: from relay" + QByteArray::number(i) +
               ".example.net by mx.example.com; Mon, 4 Jan 2027 10:00:00 +0000\r\n";
    return out;
}

QString Sha1(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex());
}

// What Python's email package finds wrong in the MIME message at `path`, and its leaf parts' count.
QJsonObject ReadByPython(const QString& path, const QString& folder) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    EXPECT_FALSE(python.isEmpty()) << "scripts/deps installs python3";
    // The script is written beside the message on each call, so it goes away with the test's
    // temporary folder.
    WriteFile(folder + QStringLiteral("read.py"), R"(
import email, email.policy, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
leaves = [p for p in m.walk() if not p.is_multipart()]
print(json.dumps({'defects': sum(len(p.defects) for p in m.walk()), 'leaves': len(leaves)}))
)");
    QProcess p;
    p.start(python, {folder + QStringLiteral("read.py"), path});
    EXPECT_TRUE(p.waitForFinished(60000));
    // This check matters for the result too: without valid JSON the returned object is empty, and
    // its number of defects would read as 0.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Gives each test a temporary folder of its own, removed with the fixture. Tests may therefore
// reuse plain names such as m.tms and overwrite them from one round to the next.
class FieldMessages : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString folder() const { return dir_.path() + u'/'; }

    // Runs the viewer inside the test process and returns its exit code. Error text is collected
    // but dropped, since callers look only at the code and the normal output.
    int viewer(const QStringList& args, QString& out) {
        QString err;
        QTextStream o(&out), e(&err);
        const int code = RunHeadless(args, o, e, dir_.path());
        o.flush();
        return code;
    }

    // The package's files, decoded names and their bytes.
    std::vector<std::pair<QString, QByteArray>> files(const QString& pkg) const {
        // A list rather than a map, because the order of the entries is part of what the tests
        // compare and the first entry is the document.
        std::vector<std::pair<QString, QByteArray>> out;
        for (const auto& [name, content] : EntriesOf(ReadAll(pkg)))
            out.emplace_back(codepage::fromAnsi(name), content);
        return out;
    }

    // What a package carries apart from its document: a text by its characters, else its bytes.
    QStringList carried(const QString& pkg) const {
        QStringList out;
        const auto all = files(pkg);
        // Starts at 1 to pass over the document, which an export may rewrite. Names are left out
        // of the result as well, so a part that was renamed on the way still counts as carried.
        for (std::size_t i = 1; i < all.size(); ++i)
            out << (all[i].first.endsWith(QLatin1String(".txt"))
                        ? QStringLiteral("text ") + codepage::decodeText(all[i].second)
                        : Sha1(all[i].second));
        // Sorted, so that two packages with the same contents in a different order are equal.
        out.sort();
        return out;
    }

private:
    QTemporaryDir dir_;
};

// One message with what its import must hold. The entries of texts and media are looked up only
// for names that turn up in the package, so a missing file is caught by the comparison with files,
// not by them.
struct Shape {
    const char* name;
    QByteArray message;
    QStringList files;                    // as the import packs them, in order
    std::map<QString, QString> texts;     // same characters
    std::map<QString, QByteArray> media;  // same bytes
    // Being named by a <ref> does not count as shown: card.vcf has one in its shape's SMIL and is
    // still expected here.
    QStringList attachments;              // files the document does not show
};

TEST_F(FieldMessages, EveryShapeIsReadAlikeByEveryProgramAndSentWhole) {
    using namespace pdu;
    // The bitmap serves as a picture in another format than JPEG; as an attachment it must come
    // through with its bytes unchanged.
    const QByteArray jpeg = received::Photo(), bmp = Picture("BMP");
    const QByteArray smilType = Sized(Text("application/smil") + "\x81\xEA");
    const QByteArray utf8Text = Sized(Code(0x03) + "\x81\xEA");
    const QByteArray related = Sized(Code(0x33) + "\x89" + Text("application/smil"));
    const QString first = QStringLiteral("你好 base64 ünïcode"),
                  second = QStringLiteral("Grüße = quoted\r\n第二行");
    // This is the second text in quoted-printable. =C3=BC is ü and =3D is the equals sign. The
    // lone = before the first CRLF is a soft break and vanishes, so only the second CRLF remains
    // as the line end before 第二行.
    const QByteArray quoted = "Gr=C3=BC=C3=9Fe =3D quoted=\r\n\r\n=E7=AC=AC=E4=BA=8C=E8=A1=8C";
    const QString note = QStringLiteral("便条 note");
    // The expected names show how the import builds them. The location <part-0042> loses its
    // brackets and gains .txt from its type; the ID <pic> becomes pic.jpg. A document known only
    // by the ID <pres> becomes pres.smil. Where start names a picture, the SMIL part still comes
    // first, and a message without SMIL gets a new smil.smil in front.
    const Shape shapes[] = {
        {"an mbox envelope line before the headers",
         "From sender@example.com Mon Jan  4 10:00:00 2027\r\n" + received::Eml(),
         received::kFiles,
         {{"hello.txt", received::kFirstText}, {"second.txt", received::kSecondText}},
         {{"photo.jpg", jpeg}},
         {}},
        {"a header block over 64 KiB",
         Received(800) + received::Eml(),
         received::kFiles,
         {{"hello.txt", received::kFirstText}, {"second.txt", received::kSecondText}},
         {{"photo.jpg", jpeg}},
         {}},
        {"PDU parts with their own Content-Transfer-Encoding",
         Pdu(related +
             Multipart(
                 {Part(smilType + "\x8E" + Text("s.smil"),
                       Smil("<par dur=\"2000ms\"><text src=\"a.txt\" region=\"Text\"/></par>"
                            "<par dur=\"2000ms\"><text src=\"b.txt\" region=\"Text\"/></par>")),
                  Part(utf8Text + "\x8E" + Text("a.txt") + Text("Content-Transfer-Encoding") + Text("base64"),
                       first.toUtf8().toBase64()),
                  Part(utf8Text + "\x8E" + Text("b.txt") + Text("Content-Transfer-Encoding") +
                           Text("quoted-printable"),
                       quoted)})),
         {"s.smil", "a.txt", "b.txt"},
         {{"a.txt", first}, {"b.txt", second}},
         {},
         {}},
        {"a Content-Location in angle brackets, a Content-ID named without cid:",
         Pdu(related + Multipart({Part(smilType + "\x8E" + Text("s.smil"),
                                       Smil("<par dur=\"2000ms\"><img src=\"pic\" region=\"Image\"/>"
                                            "<text src=\"part-0042\" region=\"Text\"/></par>")),
                                  Part(Code(0x1E) + "\xC0" + Text("\"<pic>"), jpeg),
                                  Part(utf8Text + "\x8E" + Text("<part-0042>"), note.toUtf8())})),
         {"s.smil", "pic.jpg", "part-0042.txt"},
         {{"part-0042.txt", note}},
         {{"pic.jpg", jpeg}},
         {}},
        {"start naming a picture",
         Mime("multipart/related; type=\"application/smil\"; start=\"<red>\"",
              {MimePart("Content-Type: image/jpeg\r\nContent-ID: <red>\r\nContent-Location: red.jpg\r\n",
                        jpeg),
               MimePart(
                   "Content-Type: application/smil\r\nContent-ID: <pres>\r\nContent-Location: pres.smil\r\n",
                   Smil("<par dur=\"2000ms\"><img src=\"cid:red\" region=\"Image\"/></par>"))}),
         {"pres.smil", "red.jpg"},
         {},
         {{"red.jpg", jpeg}},
         {}},
        {"parts the SMIL does not show",
         Mime("multipart/related; type=\"application/smil\"; start=\"<pres>\"",
              {MimePart("Content-Type: application/smil\r\nContent-ID: <pres>\r\n",
                        Smil("<par dur=\"2000ms\"><text src=\"hello.txt\" region=\"Text\"/>"
                             "<ref src=\"card.vcf\"/></par>")),
               MimePart("Content-Type: text/plain; charset=utf-8\r\nContent-Location: hello.txt\r\n",
                        received::kFirstText.toUtf8()),
               MimePart("Content-Type: text/x-vcard\r\nContent-Location: card.vcf\r\n", kVcard),
               MimePart("Content-Type: text/x-vcalendar\r\nContent-Location: meet.vcs\r\n", kVcalendar),
               MimePart("Content-Type: image/bmp\r\nContent-Location: map.bmp\r\n", bmp),
               MimePart("Content-Type: text/plain; charset=utf-8\r\nContent-Location: extra.txt\r\n",
                        received::kSecondText.toUtf8())}),
         {"pres.smil", "hello.txt", "card.vcf", "meet.vcs", "map.bmp", "extra.txt"},
         {{"hello.txt", received::kFirstText}, {"extra.txt", received::kSecondText}},
         {{"card.vcf", kVcard}, {"meet.vcs", kVcalendar}, {"map.bmp", bmp}},
         {"card.vcf", "meet.vcs", "map.bmp", "extra.txt"}},
        {"no SMIL document",
         Pdu(Code(0x23) + Multipart({Part(utf8Text + "\x8E" + Text("note.txt"), note.toUtf8()),
                                     Part(Code(0x1E) + "\x8E" + Text("photo.jpg"), jpeg)})),
         {"smil.smil", "note.txt", "photo.jpg"},
         {{"note.txt", note}},
         {{"photo.jpg", jpeg}},
         {}},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        // No MIME shape here can begin with this byte, as their headers are plain ASCII.
        const bool isPdu = s.message.startsWith('\x8C');
        const QString file = path(isPdu ? QStringLiteral("in.mms") : QStringLiteral("in.eml"));
        WriteFile(file, s.message);
        if (isPdu) {
            // Checks the test's own bytes before the importer sees them: a mistake in the
            // hand-made PDU shows up here, not as a puzzling import result. Wireshark still prints
            // a broken message, so the text is searched for its complaints.
            const QString shown = DecodedByWireshark(s.message, folder());
            for (const char* bad : {"Malformed", "Errors ("})
                EXPECT_FALSE(shown.contains(bad)) << shown.toStdString();
        } else {
            const QJsonObject read = ReadByPython(file, folder());
            EXPECT_EQ(read["defects"].toInt(), 0);
            // Each packed file should have one leaf part behind it. A leading smil.smil counts as
            // a document the import made up, with no part of its own, so the comparison takes off
            // 1. The shape with pres.smil and five other files expects 6.
            EXPECT_EQ(read["leaves"].toInt(), s.files.size() - (s.files.first() == u"smil.smil"));
        }
        ASSERT_TRUE(message_import::IsReceivedMessageFile(file));

        const QString pkg = path(QStringLiteral("in.tms"));
        const Result imported = Tool({"import", file, pkg});
        ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
        QStringList names;
        for (const auto& [name, bytes] : files(pkg)) {
            names << name;
            // Texts are compared as characters because the import may store them in another
            // encoding; media below must keep their bytes.
            if (const auto t = s.texts.find(name); t != s.texts.end()) {
                EXPECT_EQ(codepage::decodeText(bytes), t->second);
            }
            if (const auto m = s.media.find(name); m != s.media.end()) {
                // A plain truth check, so that a failure prints the file's name and not two whole
                // pictures.
                EXPECT_TRUE(bytes == m->second) << name.toStdString();
            }
        }
        // Compares the order as well as the names, and so also catches files that are missing or
        // too many.
        EXPECT_EQ(names, s.files);

        // The received file reads as its import: the same entries, findings and frames.
        const auto entryLines = [](const QString& listed) {
            // Entries are the indented lines of the listing; all other lines are dropped before
            // the two listings are compared.
            QStringList lines = listed.split(u'\n');
            lines.removeIf([](const QString& l) { return !l.startsWith(u' '); });
            return lines;
        };
        const Result listedFile = Tool({"list", file}), listedPackage = Tool({"list", pkg});
        EXPECT_EQ(entryLines(listedFile.out), entryLines(listedPackage.out));
        // The name is the third field of a trimmed line split at single blanks, hence index 2.
        // This works because no attachment in the table has a blank in its name.
        QStringList marked;
        for (const QString& line : entryLines(listedPackage.out))
            if (line.contains(QLatin1String("(attachment"))) marked << line.trimmed().section(u' ', 2, 2);
        EXPECT_EQ(marked, s.attachments) << listedPackage.out.toStdString();
        // The same marks must appear in the JSON listing. It is taken from the received file,
        // while the text listing above came from the package, so both inputs are covered.
        QStringList markedInJson;
        for (const QJsonValue& e :
             QJsonDocument::fromJson(Tool({"list", "--json", file}).out.toUtf8())["entries"].toArray())
            if (e["attachment"].isString()) markedInJson << e["name"].toString();
        EXPECT_EQ(markedInJson, s.attachments);
        const Result checkedFile = Tool({"check", file}), checkedPackage = Tool({"check", pkg});
        EXPECT_EQ(checkedFile.out, checkedPackage.out);
        // Status 1 is allowed since an attachment gives a warning. Status 2 is what a file that
        // cannot be read gives, as the test of cut messages shows.
        EXPECT_LT(checkedPackage.status, 2) << checkedPackage.out.toStdString();
        for (const QString& a : s.attachments)
            EXPECT_TRUE(checkedPackage.out.contains("warning: entry " + a + ": not used by the document"))
                << checkedPackage.out.toStdString();
        QString infoFile, infoPackage;
        EXPECT_EQ(viewer({"--info", file}, infoFile), 0);
        EXPECT_EQ(viewer({"--info", pkg}, infoPackage), 0);
        // The whole text must match, so the viewer's description may not reveal which of the two
        // files it was given.
        EXPECT_EQ(infoFile, infoPackage);
        for (const QString& a : s.attachments)
            EXPECT_TRUE(infoPackage.contains("attachment: " + a + " (")) << infoPackage.toStdString();

        // Both exports carry every part: imported back, the same texts and media come out.
        for (const char* format : {"--mms", "--mime"}) {
            SCOPED_TRACE(format);
            const QString sent = path(QStringLiteral("sent"));
            // Exports the received file itself, not its import. The comparison with the package
            // further down thus also shows that both routes carry the same parts.
            const Result exported = Tool({"export", file, format, sent});
            ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
            // Python's package reads MIME only, so the PDU export is judged by importing it back.
            if (QByteArray(format) == "--mime") {
                EXPECT_EQ(ReadByPython(sent, folder())["defects"].toInt(), 0);
            }
            // The exported file has no extension, which leaves the import only the content to tell
            // the two formats apart.
            ASSERT_EQ(Tool({"import", sent, path(QStringLiteral("back.tms"))}).status, 0);
            EXPECT_EQ(carried(path(QStringLiteral("back.tms"))), carried(pkg));
        }
    }
}

// A <ref> the document gives an attachment in a frame stays in that frame of the exported SMIL,
// naming the part under its own name, or one made up with its own extension where its name is
// no plain token; the part goes as phones know a vCard.
TEST_F(FieldMessages, AnAttachmentNamedByARefKeepsItsPlaceInTheExportedDocument) {
    // The first name is plain ASCII and goes unchanged. The second cannot stand as a plain token,
    // so a made-up name replaces it and only .vcf is kept.
    const struct {
        QString name;
        const char* sent;
    } cases[] = {{QStringLiteral("card.vcf"), "card.vcf"}, {QStringLiteral("名片.vcf"), "part2.vcf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const QString pkg = path(QStringLiteral("m.tms"));
        // The same name is written in two encodings: the entry carries it in the ANSI code page,
        // the src inside the document in UTF-8. The export has to match them as characters, not as
        // bytes.
        const QByteArray name = codepage::toAnsi(c.name);
        // Both frames show the same text and only the second holds the <ref>, so a reference moved
        // to the first frame would be noticed.
        WriteFile(
            pkg, RawEntryBytes("smil.smil", Smil("<par dur=\"2s\"><text src=\"a.txt\" region=\"Text\"/></par>"
                                                 "<par dur=\"2s\"><text src=\"a.txt\" region=\"Text\"/>"
                                                 "<ref src=\"" +
                                                 c.name.toUtf8() + "\"/></par>")) +
                     RawEntryBytes("a.txt", "hi") + RawEntryBytes(name, kVcard));
        ASSERT_EQ(Tool({"export", pkg, "--mime", path(QStringLiteral("sent.eml"))}).status, 0);
        EXPECT_TRUE(ReadAll(path(QStringLiteral("sent.eml"))).contains("Content-Type: text/x-vcard\r\n"));
        ASSERT_EQ(Tool({"import", path(QStringLiteral("sent.eml")), path(QStringLiteral("back.tms"))}).status,
                  0);
        const auto back = files(path(QStringLiteral("back.tms")));
        ASSERT_FALSE(back.empty());
        const QByteArray smil = back[0].second;
        // Lying after the last <par puts the reference in the second frame. A missing reference
        // fails as well, since indexOf then gives -1.
        EXPECT_GT(smil.indexOf("<ref src=\"" + QByteArray(c.sent) + "\""), smil.lastIndexOf("<par"))
            << smil.toStdString();
        // Exactly one, so the reference is neither repeated in another frame nor added again for
        // the attachment.
        EXPECT_EQ(smil.count("<ref"), 1) << smil.toStdString();
    }
}

// A part that cannot go with the message (a second SMIL document) is named, the rest is sent, and
// the export ends with status 1; nothing is left out without a word.
TEST_F(FieldMessages, APartThatCannotGoIsNamedAndTheExportSaysSo) {
    const QString pkg = path(QStringLiteral("m.tms"));
    // The package is otherwise complete and sendable, which leaves old.smil as the only reason for
    // the status below.
    WriteFile(
        pkg, RawEntryBytes("smil.smil", Smil("<par dur=\"2s\"><text src=\"a.txt\" region=\"Text\"/></par>")) +
                 RawEntryBytes("a.txt", "hi") + RawEntryBytes("old.smil", "<smil><body/></smil>"));
    const Result checked = Tool({"check", pkg});
    EXPECT_TRUE(checked.out.contains("warning: entry old.smil: a second SMIL document"))
        << checked.out.toStdString();
    for (const char* format : {"--mms", "--mime"}) {
        SCOPED_TRACE(format);
        const Result r = Tool({"export", pkg, format, path(QStringLiteral("sent"))});
        EXPECT_EQ(r.status, 1);
        // The complete error output is compared, so a further complaint, or a missing one, fails
        // too.
        EXPECT_EQ(r.err,
                  "tmstool: " + pkg +
                      ": entry old.smil: a second SMIL document cannot go with the message: left out\n");
        ASSERT_EQ(Tool({"import", path(QStringLiteral("sent")), path(QStringLiteral("back.tms"))}).status, 0);
        // Only the first entry is passed over by carried, so a second document that had been sent
        // after all would appear here as a hash beside the text.
        EXPECT_EQ(carried(path(QStringLiteral("back.tms"))), QStringList{QStringLiteral("text hi")});
    }
}

// Told by content, one rule for every program: what begins a received message and what stays a
// package, read as a stream whatever the length of the header block.
TEST_F(FieldMessages, ReceivedMessagesAreToldByContentWhateverTheirHeaders) {
    // In these cases a header block that ends in an empty line without any MIME field is not a
    // received message, while one that simply stops, even among its Received lines, is. The first
    // is ordinary mail; the second was cut before it could show its MIME fields.
    const struct {
        const char* name;
        QByteArray bytes;
        bool received;
    } cases[] = {
        {"mbox envelope line", "From a@example.com Mon Jan  4 10:00:00 2027\nMIME-Version: 1.0\n\nx", true},
        {"mbox envelope line, then the file ends", "From a@example.com Mon Jan  4 10:00:00 2027\n", true},
        {"header block of 200 KiB", Received(2400) + "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nx",
         true},
        {"cut among the Received lines", Received(900).chopped(20), true},
        {"cut inside a field name", "MIME-Version: 1.0\r\nContent-Ty", true},
        {"mail fields only, no MIME", "Subject: hi\r\nFrom: me\r\n\r\nbody", false},
        {"a package with a 200 KiB first name", RawEntryBytes(QByteArray(200 * 1024, 'a'), "x"), false},
        {"a package named like a field", RawEntryBytes("Received: a.txt", "x"), false},
        {"From without its space", "From:me\r\nFromage\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension, so it can give no hint of the kind of file.
        const QString file = path(QStringLiteral("m"));
        WriteFile(file, c.bytes);
        // The check on a file and the check on bytes in memory must give one answer, also when the
        // headers are far longer than a first block read from disk.
        EXPECT_EQ(message_import::IsReceivedMessageFile(file), c.received);
        EXPECT_EQ(message_import::IsReceivedMessage(c.bytes), c.received);
    }
    // A message cut inside its headers is a received message that cannot be read, said as such by
    // every program, never a bad package.
    const QString cut = path(QStringLiteral("cut.eml"));
    // About 78 KB of Received lines come before the cut, which falls inside the value of
    // Content-Type. The file is thus plainly a received message, yet it has no end of headers.
    WriteFile(cut, Received(900) + "MIME-Version: 1.0\r\nContent-Type: multipart/rel");
    for (const QStringList& args :
         {QStringList{"list", cut}, QStringList{"check", cut}, QStringList{"import", cut, path("o.tms")},
          QStringList{"export", cut, "--mime", path("o.eml")}}) {
        SCOPED_TRACE(args.first().toStdString());
        const Result r = Tool(args);
        // All four commands must stop with the same status and the same words, so the reason may
        // not depend on which one met the file first.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  "tmstool: " + cut + ": the file ends inside the message's headers: it has no body\n");
    }
    QString out;
    EXPECT_EQ(viewer({"--info", cut}, out), 2);
}

// Every real video container is video, by content: the editor takes it, and check says no MMS
// content class carries any but 3GP and MP4.
TEST_F(FieldMessages, EveryVideoContainerIsVideoAndCheckSaysWhichNoClassCarries) {
    // ffmpeg picks the container from the file's extension, so each row pairs an extension with a
    // codec that this container accepts.
    const struct {
        const char* file;
        const char* codec;
        mms::MediaType type;
    } clips[] = {
        {"c.3gp", "h263", mms::MediaType::ThreeGpp},     {"c.mp4", "mpeg4", mms::MediaType::Mp4},
        {"c.mov", "mpeg4", mms::MediaType::QuickTime},   {"c.rm", "rv10", mms::MediaType::RealMedia},
        {"c.avi", "mpeg4", mms::MediaType::Avi},         {"c.wmv", "wmv2", mms::MediaType::Asf},
        {"c.mkv", "mpeg4", mms::MediaType::Matroska},    {"c.webm", "libvpx", mms::MediaType::WebM},
        {"c.mpg", "mpeg1video", mms::MediaType::MpegPs}, {"c.ts", "mpeg2video", mms::MediaType::MpegTs},
        {"c.flv", "flv", mms::MediaType::Flv},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.file);
        const QString clip = path(QString::fromLatin1(c.file));
        int status = 0;
        // Makes a test picture of 128x96 that lasts 0.2 seconds at 25 frames a second, which is 5
        // frames.
        const QString made = RunProgram(QStringLiteral("ffmpeg"),
                                        {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=128x96:duration=0.2:rate=25", "-c:v", c.codec, clip},
                                        status);
        ASSERT_EQ(status, 0) << "scripts/deps installs ffmpeg: " << made.toStdString();
        const QByteArray bytes = ReadAll(clip);
        // Named otherwise: the content decides.
        const mms::MediaType type =
            mms::SniffMedia(bytes.left(mms::kSniffBytes), QStringLiteral("clip.bin"), false).type;
        EXPECT_EQ(type, c.type);
        EXPECT_TRUE(mms::IsPlayableVideo(type));
        // QuickTime keeps its length where MP4 does: a frame without a duration lasts the clip.
        if (type == mms::MediaType::QuickTime || mms::IsMmsVideo(type)) {
            // Hands out the piece of the clip that is asked for, so the length is found by reading
            // ranges and not by passing the whole file.
            const auto read = [&](qint64 offset, qint64 length) { return bytes.mid(offset, length); };
            // 0.2 seconds is 200 ms. The tolerance of 40 ms is one frame at 25 a second, as
            // containers may count the last frame differently.
            EXPECT_NEAR(mms::ClipLength(type, bytes.size(), read), 200, 40);
        }

        const QString pkg = path(QStringLiteral("v.tms"));
        WriteFile(pkg, RawEntryBytes("smil.smil", Smil("<par dur=\"2s\"><video src=\"" + QByteArray(c.file) +
                                                       "\" region=\"Image\"/></par>")) +
                           RawEntryBytes(c.file, bytes));
        const Result checked = Tool({"check", pkg});
        const bool mms = mms::IsMmsVideo(type);
        // Compared with the flag instead of just expected, so the warning must be present for the
        // other containers and absent for the MMS ones.
        EXPECT_EQ(checked.out.contains(QLatin1String("is not among the MMS video formats")), !mms)
            << checked.out.toStdString();
        EXPECT_EQ(checked.out.contains(QLatin1String("fits no MMS content class")), !mms)
            << checked.out.toStdString();
        // A container outside MMS is a warning with status 1, not a failure; the export after it
        // still has to succeed.
        EXPECT_EQ(checked.status, mms ? 0 : 1) << checked.out.toStdString();
        // Sent as it is, with its own content type.
        const Result exported = Tool({"export", pkg, "--mime", path(QStringLiteral("v.eml"))});
        ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
        EXPECT_TRUE(ReadAll(path(QStringLiteral("v.eml")))
                        .contains("Content-Type: " + mms::ContentType(type).toLatin1()));
    }
    // A file that is no video at all stays none, and so does ASF with sound only (WMA).
    const QString wma = path(QStringLiteral("a.wma"));
    int status = 0;
    // Makes a file in the same container as the .wmv clip above but with a sound track only.
    RunProgram(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.2", "-c:a", "wmav2", wma}, status);
    ASSERT_EQ(status, 0);
    // Given a video extension on purpose: the name must not turn sound into video.
    EXPECT_FALSE(mms::IsPlayableVideo(mms::SniffMedia(ReadAll(wma), QStringLiteral("a.wmv"), false).type));
    EXPECT_FALSE(
        mms::IsPlayableVideo(mms::SniffMedia("just some words", QStringLiteral("clip.rm"), false).type));
    // The letter G is 0x47, the sync byte that starts each 188-byte packet of an MPEG transport
    // stream. In 600 of them it stands at 0, 188, 376 and 564, just as in a real stream, and still
    // this must not pass for video.
    EXPECT_FALSE(
        mms::IsPlayableVideo(mms::SniffMedia(QByteArray(600, 'G'), QStringLiteral("c.ts"), false).type));
}

}  // namespace
