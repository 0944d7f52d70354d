// Received messages into files: part names, character sets, MIME messages as gateways write them,
// bad input of every kind, and the fuzz targets replayed on their seeds and on every input that
// ever broke a rule.
#include "common/codepage/codepage.h"
#include "common/message/import/message_import.h"
#include "common/message/import/part_names.h"
#include "common/message/import/part_texts.h"
#include "common/message/import/received_message.h"
#include "tests/support/pdu_builder.h"
#include "tests/support/received_fixture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>
#include <pugixml.hpp>

// Feeds received messages, as PDU or MIME bytes, to the importer and checks the names, texts,
// media, notes or error that come back. Small builders put each message together,
// ImportMessageBytes reads it from memory or ImportMessage from a file, and the helpers below pick
// names, bytes and src attributes out of the ImportedMessage. The lower layers, names and
// character sets, are tested first and alone, as the whole-message tests rest on them. The last
// tests run two fuzz targets, declared here and defined elsewhere, over folders of stored inputs.
int FuzzPduDecoder(const uint8_t* data, size_t size);
// Both declarations stand outside the unnamed namespace: inside it they would declare new
// functions local to this file, and the linker would not find the targets.
int FuzzMimeReader(const uint8_t* data, size_t size);

namespace {

using message_import::ImportedMessage;
using message_import::ImportMessageBytes;
using message_import::PartNames;
using namespace pdu;

// Keeps the order of m.files, so comparisons against this list check the order of the files as
// well as their names.
QStringList Names(const ImportedMessage& m) {
    QStringList out;
    for (const auto& f : m.files) out << f.name;
    return out;
}

QByteArray Bytes(const ImportedMessage& m, const QString& name) {
    for (const auto& f : m.files)
        if (f.name == name) return f.bytes;
    // ADD_FAILURE does not return, and a fatal ASSERT cannot be used in a function that returns a
    // value. The test fails here and goes on with empty bytes.
    ADD_FAILURE() << "no file " << name.toStdString();
    return {};
}

// The src attributes of a SMIL document in document order.
QStringList Sources(const QByteArray& smil) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(smil.constData(), size_t(smil.size()))) << smil.toStdString();
    QStringList out;
    for (const pugi::xpath_node& n : doc.select_nodes("//*[@src]"))
        out << QString::fromUtf8(n.node().attribute("src").value());
    return out;
}

// --- names ---

TEST(PartNames, UnsafeNamesAreMadeBare) {
    // Each of these characters takes 3 bytes in UTF-8, so the stem alone is 900 bytes and has to
    // be cut whatever its extension.
    const QString longStem(300, u'长');
    const struct {
        QString wanted, made;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\a\\pic.gif", "pic.gif"},
        {"http://mmsc.example.com/get/pic%201.jpg", "pic 1.jpg"},
        {"a\x01" "b\x7F" "c.txt", "a_b_c.txt"},
        {QStringLiteral("a\u0085b.txt"), "a_b.txt"},
        {".hidden", "hidden"},
        {"  spaced.txt  ", "spaced.txt"},
        {"star*?\"<>|.png", "star______.png"},
        {QStringLiteral("新闻☀.txt"), QStringLiteral("新闻_.txt")},  // ☀ has no code page 936 form
        {"..", ""},
        {"dir/", ""},
        {"", ""},
    };
    // Only what follows the last slash or backslash counts, which is why "dir/" gives nothing.
    // Each character that cannot stay becomes one underscore: the six in "star*?\"<>|" give six.
    // An empty result means the name is unusable, and PartNames then tries its next candidate.
    for (const auto& c : cases) EXPECT_EQ(message_import::SafeFileName(c.wanted), c.made) << c.wanted.toStdString();

    // Cut to 255 bytes with its extension kept, never inside a character.
    const QString cut = message_import::SafeFileName(longStem + ".jpg");
    EXPECT_TRUE(cut.endsWith(".jpg"));
    EXPECT_LE(cut.toUtf8().size(), 255);
    // The lower bound catches a cut that takes too much. With 4 bytes for ".jpg", 251 are left for
    // the stem, which hold 83 characters: 83 × 3 + 4 = 253 bytes, while 84 would need 256.
    EXPECT_GT(cut.toUtf8().size(), 250);
    // size() counts UTF-16 units, one for each of these characters, so the expected stem is built
    // from the length of the result. Half a character left at the cut would show up as a
    // difference.
    EXPECT_EQ(cut, QString(cut.size() - 4, u'长') + ".jpg");
}

TEST(PartNames, CandidatesClashesAndEndings) {
    // One object serves the whole test and remembers the names it gave out, so the order of the
    // calls matters: the clash checks below need "pic.jpg" to be taken already.
    PartNames names;
    using E = PartNames::Ending;
    // The first usable candidate; the type's extension when it has none; "partN" when none is usable.
    EXPECT_EQ(names.take({"", "pic.jpg", "id1"}, 1, "image/jpeg", E::NotSmil), "pic.jpg");
    // ".." is made bare to nothing and the second candidate is empty, so the third wins. It has no
    // extension and gets the one of its type.
    EXPECT_EQ(names.take({"..", "", "img7@host"}, 2, "image/gif", E::NotSmil), "img7@host.gif");
    EXPECT_EQ(names.take({"", "", ""}, 3, "audio/amr", E::NotSmil), "part3.amr");
    EXPECT_EQ(names.take({}, 4, "application/x-nobody", E::NotSmil), "part4.bin");
    // Clashes whatever the case, suffixed before the extension.
    EXPECT_EQ(names.take({"PIC.JPG"}, 5, "image/jpeg", E::NotSmil), "PIC_2.JPG");
    // Both "pic.jpg" and "PIC_2.JPG" are taken by now, compared without case, so the first free
    // number is 3.
    EXPECT_EQ(names.take({"pic.jpg"}, 6, "image/jpeg", E::NotSmil), "pic_3.jpg");
    // Only the document ends with ".smil".
    EXPECT_EQ(names.take({"start"}, 7, "application/smil", E::Smil), "start.smil");
    // A second SMIL part keeps its name but gets ".xml" behind it, so that it cannot be mistaken
    // for the document by its ending.
    EXPECT_EQ(names.take({"other.smil"}, 8, "application/smil", E::NotSmil), "other.smil.xml");
    EXPECT_EQ(names.take({""}, 9, "application/smil", E::NotSmil), "part9.smil.xml");
}

// --- character sets ---

TEST(PartTexts, DeclaredCharacterSets) {
    const QString sun = QStringLiteral("晴☀");
    const struct {
        const char* charset;
        // Rows with 0 bytes pass an explicit length, because a QByteArray made from a plain
        // literal ends at the first 0: "h\0i\0" would arrive as the single byte "h".
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"us-ascii", "plain text", "plain text"},
        {"US-ASCII", "Gr\xFC\xDF", QStringLiteral("Grüß")},  // mislabelled 8-bit text: Windows-1252
        {"utf-8", sun.toUtf8(), sun},
        {"utf-8", "\xEF\xBB\xBF" + sun.toUtf8(), sun},
        {"utf-16", QByteArray("\xFF\xFE\x60\x4F\x7D\x59", 6), QStringLiteral("你好")},
        {"utf-16", QByteArray("\xFE\xFF\x4F\x60\x59\x7D", 6), QStringLiteral("你好")},
        {"utf-16", QByteArray("\x4F\x60\x59\x7D", 4), QStringLiteral("你好")},  // no mark: big-endian
        {"utf-16", QByteArray("h\0i\0", 4), "hi"},  // ...unless it shows otherwise
        {"utf-16le", QByteArray("\x60\x4F", 2), QStringLiteral("你")},
        {"gb2312", "\xC4\xE3\xBA\xC3", QStringLiteral("你好")},
        {"gb2312", "\x95\x4E", QStringLiteral("昇")},  // a GBK character under a GB2312 label
        {"gbk", "\xC4\xE3\xBA\xC3", QStringLiteral("你好")},
        {"gb18030", codepage::encodeText(sun), sun},
        {"big5", "\xA7\x41\xA6\x6E", QStringLiteral("你好")},
        {"iso-8859-1", "caf\xE9", QStringLiteral("café")},
        {"", sun.toUtf8(), sun},
        {"", "\xAE 5\x80", QStringLiteral("® 5€")},
    };
    for (const auto& c : cases) {
        // The bytes are traced in hex since many of them are not printable, or not valid in the
        // encoding of the test's output.
        SCOPED_TRACE(std::string(c.charset) + " " + c.bytes.toHex(' ').toStdString());
        const auto text = message_import::DecodeCharset(c.bytes, QString::fromLatin1(c.charset));
        // Has to be fatal: the next line dereferences the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text);
    }
    // An unknown name gives no text at all instead of a guess. A name with an iconv suffix such as
    // "//IGNORE" is refused too, although "utf-8" alone is known. "MIBenum 4242" is the form in
    // which the errors further down name a PDU's numeric character set.
    for (const char* unknown : {"x-nobody", "utf-8//IGNORE", "MIBenum 4242"})
        EXPECT_FALSE(message_import::DecodeCharset("x", QString::fromLatin1(unknown))) << unknown;
}

// --- MIME messages ---

const QByteArray kGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=");

// One message that uses most ways of naming a part: Content-ID, Content-Location, an encoded name
// parameter and a filename split in percent-encoded pieces. The document refers to them by cid, by
// percent-encoded name and by relative path, and each reference must end up at the name its file
// was given.
TEST(MimeImport, RelatedMessageWithEncodedNames) {
    const QByteArray eml =
        "From: =?UTF-8?B?5byg5LiJ?= <zhang@example.com>\r\n"
        "Date: Mon, 14 Dec 2026 18:30:00 +0800\r\n"
        "Subject: =?UTF-8?B?5pS25Yiw55qE5b2p5L+h?=\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"=_b\"; type=\"application/smil\"; start=\"<pres>\"\r\n"
        "\r\n"
        "--=_b\r\n"
        "Content-Type: application/smil; name=decoy.smil\r\n"
        "Content-ID: <decoy>\r\n\r\n"
        "<smil><body/></smil>\r\n"
        "--=_b\r\n"
        "Content-Type: application/smil; charset=utf-8\r\n"
        "Content-ID: <pres>\r\n\r\n"
        "<smil><body><par dur=\"2s\"><img src=\"cid:photo@host\"/>"
        "<text src=\"%E8%AF%B4%E6%98%8E.txt\"/><audio src=\"./a/clip.amr\"/></par>"
        "<par dur=\"1s\"><img src=\"%E6%97%A5%E6%9C%AC%E7%85%A7%E7%89%87.jpg\"/>"
        "<text src=\"missing.txt\"/></par></body></smil>\r\n"
        "--=_b\r\n"
        "Content-Type: image/gif\r\n"
        "Content-ID: <photo@host>\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        kGif.toBase64() +
        "\r\n"
        "--=_b\r\n"
        "Content-Type: text/plain; charset=gb2312; name=\"=?GB2312?B?y7XD9y50eHQ=?=\"\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        "=B5=DA=D2=BB=D0=D0=A3=BA=C4=E3=BA=C3\r\n=B5=DA=B6=FE=D0=D0\r\n"
        "--=_b\r\n"
        "Content-Type: audio/amr\r\n"
        "Content-Location: ./a/clip.amr\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n"
        "IyFBTVIK\r\n"
        "--=_b\r\n"
        "Content-Type: image/jpeg\r\n"
        "Content-Disposition: attachment;\r\n"
        " filename*0*=UTF-8''%E6%97%A5%E6%9C%AC;\r\n"
        " filename*1*=%E7%85%A7%E7%89%87.jpg\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n"
        "/9j/4AAQ\r\n"
        "--=_b--\r\n";
    const ImportedMessage m = ImportMessageBytes(eml, "in.eml");
    ASSERT_TRUE(m) << m.error.toStdString();
    EXPECT_EQ(m.subject, QStringLiteral("收到的彩信"));
    EXPECT_EQ(m.from, QStringLiteral("张三 <zhang@example.com>"));
    // 18:30 at +0800 is 10:30 in UTC. QDateTime compares moments, so the offset the importer keeps
    // does not matter here.
    EXPECT_EQ(m.date, QDateTime(QDate(2026, 12, 14), QTime(10, 30), QTimeZone::utc()));
    // Fatal, because the checks below take files[0] as the document.
    ASSERT_TRUE(m.hasSmil);
    // The start parameter picks the document, not the order of the parts: "pres" is the second
    // part but comes first, and the SMIL part before it becomes an ordinary file with ".smil.xml".
    EXPECT_EQ(Names(m), QStringList({"pres.smil", "decoy.smil.xml", "photo@host.gif", QStringLiteral("说明.txt"),
                                     "clip.amr", QStringLiteral("日本照片.jpg")}));
    // Each src now holds the plain file name, without "cid:", path or percent signs. A reference
    // that matches no part stays as written.
    EXPECT_EQ(Sources(m.files[0].bytes),
              QStringList({"photo@host.gif", QStringLiteral("说明.txt"), "clip.amr", QStringLiteral("日本照片.jpg"),
                           "missing.txt"}));
    EXPECT_TRUE(m.files[0].bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><smil>"))
        << "a document naming Chinese files says it is UTF-8: " << m.files[0].bytes.toStdString();
    EXPECT_EQ(Bytes(m, "photo@host.gif"), kGif);
    // The line break inside the text stays, but the last one is gone: in MIME the CRLF before a
    // delimiter line belongs to the delimiter and not to the body.
    EXPECT_EQ(Bytes(m, QStringLiteral("说明.txt")), codepage::encodeText(QStringLiteral("第一行：你好\r\n第二行")));
    EXPECT_EQ(Bytes(m, "clip.amr"), "#!AMR\n");
    EXPECT_EQ(Bytes(m, QStringLiteral("日本照片.jpg")), QByteArray::fromBase64("/9j/4AAQ"));
}

TEST(MimeImport, MixedMessageWithoutSmil) {
    const QByteArray eml =
        "Subject: plain\r\n"
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain; charset=big5\r\n\r\n\xA7\x41\xA6\x6E\r\n"
        "--b\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        kGif.toBase64() + "\r\n--b--\r\n";
    const ImportedMessage m = ImportMessageBytes(eml, "in.eml");
    ASSERT_TRUE(m) << m.error.toStdString();
    EXPECT_FALSE(m.hasSmil);
    // Neither part has a name, so each takes its position counted from 1 and the extension of its
    // type. No document is made up for the message at this stage.
    EXPECT_EQ(Names(m), QStringList({"part1.txt", "part2.gif"}));
    EXPECT_EQ(Bytes(m, "part1.txt"), codepage::encodeText(QStringLiteral("你好")));
    // Without a Date field the date stays invalid; the time of the import is not put in its place.
    EXPECT_FALSE(m.date.isValid());
    EXPECT_TRUE(m.from.isEmpty());
}

// A header field over 64 KiB is refused wherever GMime would gather it: in the message's header
// block, folded or not, in a part's, in a forwarded message's, also where the file is read in
// pieces and a delimiter line lies across two. Body lines of any length and a field of exactly the
// bound are read.
TEST(MimeImport, HeaderFieldsAreBounded) {
    const qsizetype bound = 64 * 1024;
    const QByteArray longValue(bound, 'a');
    // Each turn adds 70 + 3 = 73 bytes, so the loop stops after 898 turns at 65554 bytes. No
    // single line comes near the bound; only the field as a whole passes it.
    QByteArray folded;
    while (folded.size() < bound) folded += QByteArray(70, 'f') + "\r\n ";
    // The boundary holds a space and its delimiter line ends in one, which must still count as a
    // delimiter. The outer headers take 49 bytes, the preamble 10 and the delimiter 8, so the
    // part's headers start at byte 67. That gives the offsets in the table: 67 + 26 = 93 for the
    // field after Content-Type, 67 + 30 + 2 = 99 for the forwarded message.
    const auto mixed = [](const QByteArray& partHeaders, const QByteArray& body) {
        return "Content-Type: multipart/mixed; boundary=\"b b\"\r\n\r\npreamble\r\n--b b \r\n" + partHeaders +
               "\r\n" + body + "\r\n--b b--\r\n";
    };
    // "Subject: " takes 9 bytes, so the field is 65536 bytes without its line end. It is read,
    // which shows that the line end is not counted.
    const QByteArray exactly = "Subject: " + QByteArray(bound - 9, 's');
    const struct {
        const char* name;
        QByteArray bytes;
        QString error;  // empty: read
    } cases[] = {
        {"one long line", "Subject: " + longValue + "\r\nContent-Type: text/plain\r\n\r\nhi", "at byte 0"},
        {"folded over many lines", "Content-Type: text/plain\r\nSubject: " + folded + "x\r\n\r\nhi",
         "at byte 26"},
        {"in a part", mixed("Content-Type: text/plain\r\nX-Long: " + longValue + "\r\n", "hi"), "at byte 93"},
        {"in a forwarded message",
         mixed("Content-Type: message/rfc822\r\n",
               "Subject: " + longValue + "\r\nContent-Type: text/plain\r\n\r\nhi"),
         "at byte 99"},
        {"a field of exactly the bound", exactly + "\nContent-Type: text/plain\n\nhi", {}},
        {"a long line in a part's body",
         mixed("Content-Type: application/octet-stream\r\n", longValue + longValue),
         {}},
        {"a long line after a line that is no delimiter",
         mixed("Content-Type: text/plain\r\n", "--b\r\n" + longValue + longValue),
         {}},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("in.eml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.bytes);
        // The same bytes go through both ways in, from memory and from a file, and must give the
        // same outcome.
        for (const ImportedMessage& m :
             {ImportMessageBytes(c.bytes, "in.eml"), message_import::ImportMessage(file)}) {
            if (c.error.isEmpty()) {
                EXPECT_TRUE(m) << m.error.toStdString();
            } else {
                // ImportMessage puts the full path in its error, ImportMessageBytes the bare name
                // it was given. Taking what follows the last slash makes the two comparable.
                EXPECT_EQ(m.error.section(u'/', -1),
                          "in.eml: the header field " + c.error + " is longer than 65536 bytes");
            }
        }
    }
    // The second part's delimiter line at and around where a read of 64 KiB or 256 KiB ends, after
    // a first part's body of encoded lines.
    for (const qsizetype cut : {qsizetype(64) << 10, qsizetype(256) << 10})
        for (const qsizetype shift : {-3, -2, -1, 0, 1}) {
            // The head is 52 bytes: the message's header block, then a first part without header
            // fields.
            const QByteArray head = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\n";
            QByteArray body;
            while (head.size() + body.size() + 80 < cut + shift) body += QByteArray(76, 'A') + "\r\n";
            // A last line of 1 to 78 letters fills the gap, so that the delimiter starts exactly
            // at cut + shift. For 65533, 839 full lines and the head make 65494 bytes, leaving 37
            // letters and a line end. Shift -3 puts "--b" just before the cut, 0 just after it,
            // and 1 parts the CR from the LF in front of it.
            body += QByteArray(cut + shift - head.size() - body.size() - 2, 'A') + "\r\n";
            const QByteArray bytes = head + body + "--b\r\nX-Long: " + longValue + "\r\n\r\nhi\r\n--b--\r\n";
            SCOPED_TRACE(QStringLiteral("delimiter at %1").arg(cut + shift).toStdString());
            WriteFile(file, bytes);
            // The delimiter line "--b\r\n" is 5 bytes long, so the oversized field starts 5 bytes
            // after it.
            EXPECT_EQ(message_import::ImportMessage(file).error,
                      QStringLiteral("%1: the header field at byte %2 is longer than 65536 bytes")
                          .arg(file)
                          .arg(cut + shift + 5));
        }
}

// --- bad input ---

// An m-retrieve-conf: its body starts at byte 10, after `headers`.
QByteArray RetrieveConf(const QByteArray& body, const QByteArray& headers = {}) {
    // Without extra headers this prefix is 2 + 1 + 3 + 2 + 1 + 1 = 10 bytes, "t1" taking 3 with
    // its 0 byte. The offsets 10 and 15 in the error table depend on it.
    return "\x8C\x84\x98" + Text("t1") + "\x8D\x93" + headers + "\x84" + Code(0x33) + body;
}

QByteArray Nested(int depth, const QByteArray& leaf) {
    QByteArray body = leaf;
    // Wraps from the inside out, one part to a level. A leaf that is itself a multipart adds a
    // level, so Nested(5, Multipart(...)) is six deep.
    for (int i = 0; i < depth; ++i) body = Multipart({Part(Code(0x23), body)});
    return body;
}

TEST(ImportErrors, EachNamesTheFileAndTheFault) {
    const QByteArray text = Part(Code(0x03), "hi");
    QByteArray mimeNest = "x\r\n";
    // Also built from the inside out, six levels deep. Each level has its own boundary, or an
    // outer delimiter would end an inner multipart.
    for (int i = 5; i >= 0; --i)
        mimeNest = "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\r\n\r\n--b" +
                   QByteArray::number(i) + "\r\n" + mimeNest + "\r\n--b" + QByteArray::number(i) + "--\r\n";
    const struct {
        const char* name;
        // Some literals are split in two because a hex escape takes every hex digit that follows:
        // "\x96" and "abc" written together would be read as one number.
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"PDU cut in its subject", "\x8C\x84\x96" "abc", "at byte 3: a text runs to the end without its 0 byte"},
        {"PDU cut before its body", RetrieveConf({}), "at byte 10: the PDU is cut short inside a uintvar"},
        {"part longer than the PDU", RetrieveConf(Uintvar(1) + Uintvar(1) + Uintvar(1000) + Code(0x03) + "hi"),
         "at byte 15: the data of part 1 needs 1000 bytes, only 2 are left"},
        {"uintvar of six bytes", RetrieveConf("\x81\x81\x81\x81\x81\x01"),
         "at byte 10: a uintvar longer than 5 bytes"},
        {"millions of parts", RetrieveConf(Uintvar(5000000) + text),
         "at byte 10: the body declares 5000000 parts, but the 5 bytes after it hold at most 1"},
        {"multiparts nested too deep", RetrieveConf(Nested(5, Multipart({text}))),
         "multiparts nested deeper than 4 levels"},
        {"charset nobody knows",
         RetrieveConf(Multipart({Part(Sized(Code(0x03) + Text("charset") + Text("x-nobody")), "hi")})),
         "part 1 declares the character set \"x-nobody\", which no converter knows"},
        {"MIBenum nobody knows",
         RetrieveConf(Multipart({Part(Sized(Code(0x03) + Code(0x01) + Long(4242)) + "\x8E" + Text("a.txt"), "hi")})),
         "part 1 (\"a.txt\") declares the character set \"MIBenum 4242\", which no converter knows"},
        {"notification", "\x8C\x82\x98" + Text("t") + "\x8D\x92\x83" + Text("http://mmsc/m1"),
         "an m-notification-ind carries no message, only where to fetch it (X-Mms-Content-Location: "
         "http://mmsc/m1)"},
        {"delivery report", "\x8C\x86\x98" + Text("t") + "\x8D\x92", "an m-delivery-ind PDU carries no message"},
        {"PDU without a body", "\x8C\x80\x98" + Text("t"), "the PDU ends without a Content-Type and a body"},
        {"bad header byte", "\x8C\x80\x01", "at byte 2: byte 0x01 starts no header field"},
        {"MIME nested too deep", mimeNest, "multiparts nested deeper than 4 levels"},
        {"MIME charset nobody knows", "Content-Type: text/plain; charset=x-klingon\r\n\r\nqaStaH\r\n",
         "part 1 declares the character set \"x-klingon\", which no converter knows"},
        {"not a message", QByteArray("\x89PNG\r\n\x1A\n\0\0", 10), "not a MIME message: it has no Content-Type header"},
        {"empty file", {}, "not a MIME message: it has no Content-Type header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportedMessage m = ImportMessageBytes(c.bytes, "received.mms");
        EXPECT_TRUE(m.error.startsWith("received.mms: ")) << m.error.toStdString();
        // Only the start and the end of the error are compared, so the file name and the fault are
        // fixed while the words between them may differ.
        EXPECT_TRUE(m.error.endsWith(c.error)) << m.error.toStdString();
        // A failed import hands over no files, not even the parts read before the fault.
        EXPECT_TRUE(m.files.empty());
    }
}

TEST(ImportErrors, FilesThatCannotBeRead) {
    QTemporaryDir dir;
    const ImportedMessage missing = message_import::ImportMessage(dir.filePath("gone.mms"));
    EXPECT_TRUE(missing.error.contains(dir.filePath("gone.mms"))) << missing.error.toStdString();
    const ImportedMessage folder = message_import::ImportMessage(dir.path());
    EXPECT_TRUE(folder.error.contains(dir.path())) << folder.error.toStdString();
    EXPECT_FALSE(folder);
}

// Unknown headers and parameters are stepped over by their encoding: a short integer, a length and
// its bytes, a text, an application header by name; a text part header by name counts.
TEST(PduImport, UnknownFieldsAreSkipped) {
    // Each field has a different form of value. The last is 40 bytes long because a WSP length
    // above 30 no longer fits the one-byte form and needs the longer one.
    const QByteArray unknownFields = "\xB2" + Length(3) + "abc" + "\xB1\x85" + Text("X-Vendor") + Text("value") +
                                     "\xA0" + Text("text") + "\xBF" + Length(40) + QByteArray(40, 'z');
    // A character set given by number, then a parameter with an unknown number and a value of one
    // counted byte, then one given by name and value as texts.
    const QByteArray contentType =
        Sized(Code(0x03) + "\x81\xEA" + "\xFF\x01\x42" + Text("format") + Text("flowed"));
    // Content-ID comes last, so it is found only if every field before it was stepped over by
    // exactly its own length. One byte too many or too few loses the name "note.txt" checked
    // below.
    const QByteArray partHeaders = contentType + "\xA0\x82" + Text("X-Extra") + "\x03\x01\x02\x03" +
                                   Text("Content-ID") + Text("<note>");
    const ImportedMessage m =
        ImportMessageBytes(RetrieveConf(Multipart({Part(partHeaders, "hi")}), unknownFields), "in.mms");
    ASSERT_TRUE(m) << m.error.toStdString();
    EXPECT_EQ(Names(m), QStringList({"note.txt"}));
    EXPECT_EQ(Bytes(m, "note.txt"), "hi");
}

// --- received message or package, by content ---

TEST(ReceivedByContent, PdusAndMimeMessagesNotPackages) {
    const struct {
        const char* name;
        QByteArray head;
        bool received;
    } cases[] = {
        {"m-retrieve-conf", received::Pdu(), true},
        {"PDU cut short", received::TruncatedPdu(), true},
        {"m-send-req, two bytes", "\x8C\x80", true},
        {"MIME message", received::Eml(), true},
        {"MIME with bare line feeds and a folded field",
         "Subject: a\n long one\nMIME-Version: 1.0\nContent-Type: text/plain\n\nhi", true},
        {"package", QByteArray("smil.smil\0\x07\0\0\0<smil/>", 21), false},
        {"package whose first name is GBK from 0x8C", QByteArray("\x8C\xA1.txt\0\x01\0\0\0x", 12), false},
        {"lone 0x8C", "\x8C", false},
        {"header fields without MIME", "Subject: hi\r\nFrom: me\r\n\r\nbody", false},
        {"cut inside its headers", "Content-Type: text/plain\r\nSubject: hi\r\n", true},
        {"0 byte among the fields", QByteArray("Content-Type: text/plain\0\r\n\r\nx", 30), false},
        {"continuation of nothing", " Content-Type: text/plain\r\n\r\nx", false},
        {"field name with a space", "Content Type: text/plain\r\n\r\nx", false},
        {"plain text", "hello\n\nworld", false},
        {"empty", {}, false},
    };
    // Two bytes settle a PDU, since 0x8C alone, or followed by 0xA1, can also begin a package's
    // first name in GBK. For MIME a Content-Type or similar field among well-formed header lines
    // is enough, even when the head ends before the blank line.
    for (const auto& c : cases) EXPECT_EQ(message_import::IsReceivedMessage(c.head), c.received) << c.name;
}

// The bytes of a file as written: held, or read from the input.
QByteArray Written(const message_import::ImportedFile& f) {
    return f.content ? message_import::ReadWhole(*f.content) : f.bytes;
}

// In place, a PDU's media are copied and a MIME message's media decoded from the file when
// written, giving the bytes a whole read gives; texts and the document are converted either way.
TEST(InPlaceImport, MediaLieWhereTheFileHoldsThem) {
    // The folder has to outlive the imported messages, as an in-place result takes its media from
    // the file only when Written asks for them.
    QTemporaryDir dir;
    for (const auto& [file, bytes] :
         {std::pair{"in.mms", received::Pdu()}, std::pair{"in.eml", received::Eml()}}) {
        SCOPED_TRACE(file);
        WriteFile(dir.filePath(file), bytes);
        const ImportedMessage mapped =
            message_import::ImportMessage(dir.filePath(file), message_import::Reading::InPlace);
        const ImportedMessage whole = message_import::ImportMessage(dir.filePath(file));
        ASSERT_TRUE(mapped) << mapped.error.toStdString();
        // Fatal, so that the loop below can use one index for both results.
        ASSERT_EQ(Names(mapped), received::kFiles);
        ASSERT_EQ(Names(whole), received::kFiles);
        for (std::size_t i = 0; i < mapped.files.size(); ++i) {
            SCOPED_TRACE(mapped.files[i].name.toStdString());
            EXPECT_EQ(Written(mapped.files[i]), whole.files[i].bytes);
            // Only the picture is left in the file. The texts and the document are converted
            // during the import, so their bytes are held even in place.
            EXPECT_EQ(bool(mapped.files[i].content), mapped.files[i].name == "photo.jpg");
            EXPECT_FALSE(whole.files[i].content);
        }
    }
}

// A text too long to be held for converting is kept as it came, said in a note; read whole, or
// in a message without a document (whose presentation is made from its parts), it is converted.
TEST(InPlaceImport, TextTooLongToHoldIsKeptAsItCame) {
    QTemporaryDir dir;
    // Three bytes a character and one character more than a third of the bound put the text just
    // over it: for 4 MiB, 1398102 characters make 4194306 bytes, two too many.
    const QByteArray text = QString(message_import::kHeldText / 3 + 1, u'长').toUtf8();
    const QByteArray smil =
        "--b\r\nContent-Type: application/smil\r\n\r\n"
        "<smil><body><par dur=\"1s\"><text src=\"long.txt\"/></par></body></smil>\r\n";
    // The document, when given, goes in front and makes the long text part 2, the number the note
    // below gives it.
    const auto eml = [&](const QByteArray& parts) {
        return "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n" + parts +
               "--b\r\nContent-Type: text/plain; charset=utf-8; name=\"long.txt\"\r\n\r\n" + text +
               "\r\n--b--\r\n";
    };
    const QByteArray converted = codepage::encodeText(QString::fromUtf8(text));
    const struct {
        const char* name;
        QByteArray message;
        message_import::Reading reading;
        QByteArray written;
    } cases[] = {
        {"in place", eml(smil), message_import::Reading::InPlace, text},
        {"whole", eml(smil), message_import::Reading::Whole, converted},
        {"in place without a document", eml({}), message_import::Reading::InPlace, converted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.filePath("in.eml"), c.message);
        const ImportedMessage m = message_import::ImportMessage(dir.filePath("in.eml"), c.reading);
        ASSERT_TRUE(m) << m.error.toStdString();
        const auto file =
            std::find_if(m.files.begin(), m.files.end(), [](const auto& f) { return f.name == "long.txt"; });
        ASSERT_NE(file, m.files.end());
        // Compared inside EXPECT_TRUE, so that a difference does not print two arrays of several
        // megabytes.
        EXPECT_TRUE(Written(*file) == c.written);
        const QString note = QStringLiteral(
            "part 2 (\"long.txt\") is longer than 4 MiB: it was kept as it came, not converted");
        // A note is expected just for the row whose bytes stay UTF-8. The converted bytes differ
        // from the text, so this comparison tells the rows apart.
        EXPECT_EQ(m.notes, c.written == text ? QStringList{note} : QStringList{})
            << m.notes.join(u'\n').toStdString();
    }
}

// --- fuzz targets replayed ---

void Replay(const QStringList& folders, int (*target)(const uint8_t*, size_t)) {
    // Counts the inputs of all folders together. A missing or empty folder adds none, and without
    // the check at the end a wrong path would let the test pass with nothing replayed.
    int inputs = 0;
    for (const QString& folder : folders)
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
            SCOPED_TRACE(f.filePath().toStdString());
            const QByteArray bytes = ReadAll(f.filePath());
            target(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    EXPECT_GT(inputs, 0) << "no corpus in " << folders.join(", ").toStdString();
}

TEST(ImportFuzzCorpus, PduDecoderKeepsItsRules) {
    // The folder macros have to expand to string literals, as they are joined to the literals
    // after them at compile time.
    Replay({FUZZ_DIR "/corpus_pdu", TEST_DATA_DIR "/pdu_fuzz"}, FuzzPduDecoder);
}

TEST(ImportFuzzCorpus, MimeReaderKeepsItsRules) {
    Replay({FUZZ_DIR "/corpus_mime", TEST_DATA_DIR "/mime_fuzz"}, FuzzMimeReader);
}

}  // namespace
