// Texts of messages as phones, carriers and gateways send them: every declared character set, the
// carriers' emoji, undeclared 8-bit text, and HTML texts, read alike by the import, the viewer's
// renderer, the editor and tmstool's export.

#include "common/codepage/codepage.h"
#include "common/codepage/html_text.h"
#include "common/message/import/message_import.h"
#include "common/message/import/part_texts.h"
#include "common/message/message.h"
#include "common/presentation/renderer.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/conversion.h"
#include "tests/support/pdu_builder.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"
#include "tests/support/wireshark.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kSun = QStringLiteral("☀");

// --- character sets ---

TEST(FieldTexts, EveryCharsetGivesItsCharactersAndNoStrayByte) {
    // Some literals are cut in two after a \x escape because the escape swallows every hex digit
    // that follows: "\x9F" "e" is the byte 9F and the letter e, while "\x9Fe" would be one escape
    // too large for a byte. Keep the cut when editing a case.
    const struct {
        const char* charset;
        // Made from a C string, so it ends at the first zero byte; a case with a zero inside would
        // need an explicit length.
        QByteArray bytes;
        // U+FFFD marks what could not be read. The lone pair F9 8B is in two carriers' tables and
        // DoCoMo wins the tie, giving the keycap 5; with FB 41 after it SoftBank holds both pairs,
        // so the same F9 8B becomes the sun.
        QString text;
    } cases[] = {
        // Carrier emoji, each one character: the carrier whose table holds most pairs decides.
        {"shift_jis", "\x82\xA0\xF8\x9F!", QStringLiteral("あ☀!")},        // DoCoMo
        {"cp932", "\xF6\x60\xF6\x65", QStringLiteral("☀☁")},               // au
        {"Shift_JIS", "\xF9\x8B\xFB\x41", QStringLiteral("☀\U0001F625")},  // SoftBank
        {"shift_jis", "\xF9\x8B", QStringLiteral("5\u20E3")},              // a tie: DoCoMo
        {"windows-31j",
         "\xF0\x40"
         "A",
         QStringLiteral("\uFFFDA")},  // user area, no emoji
        {"shift_jis",
         "\x87\x40\x85\x40"
         "A\xB1",
         QStringLiteral("①\uFFFDAｱ")},                   // CP932; a refused pair
        {"shift_jis", "\xFA\x40", QStringLiteral("ⅰ")},  // IBM extension
        // ISO-2022-JP: kanji, half-width kana by ESC ( I and by SO/SI, a pair cut short.
        {"iso-2022-jp", "\x1B$B$3$s\x1B(B \x1B(I\x31\x32\x1B(B!", QStringLiteral("こん ｱｲ!")},
        {"ISO-2022-JP",
         "a\x0E\x31\x0F"
         "b",
         QStringLiteral("aｱb")},
        {"iso-2022-jp", "\x1B$B$", QStringLiteral("\uFFFD")},
        {"iso-2022-jp", "\x1B$B-!\x1B(B", QStringLiteral("①")},  // NEC row 13, as Windows writes it
        {"euc-kr", "\xC7\xD1\xB1\xB9", QStringLiteral("한국")},
        {"ks_c_5601-1987", "\x81\x41", QStringLiteral("갂")},  // beyond EUC-KR, as CP949 writes it
        {"big5", "\xA7\x41\xA3\xFEok", QStringLiteral("你\uFFFDok")},
        // 8-bit bytes declared ASCII, or undeclared: UTF-8 when valid, else Windows-1252.
        {"us-ascii",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         QStringLiteral("Grüße")},
        {"us-ascii",
         "Gr\xFC\xDF"
         "e \xAE",
         QStringLiteral("Grüße ®")},
        {"", "\x93x\x94 \x80\x81", QStringLiteral("“x” €\u0081")},
        {"iso-8859-1", "\x93q\x94", QStringLiteral("“q”")},
    };
    for (const auto& c : cases) {
        // The bytes go into the trace as hex, since most are not printable text in the console's
        // own encoding.
        SCOPED_TRACE(std::string(c.charset) + " " + c.bytes.toHex(' ').toStdString());
        const auto text = message_import::DecodeCharset(c.bytes, QString::fromLatin1(c.charset));
        // An ASSERT, because the lines below dereference the optional. It leaves the whole test,
        // so the cases after a refused one are not run.
        ASSERT_TRUE(text.has_value());
        // Compares with the expected characters first; the round trip below starts from the
        // decoded text, so by itself it would not notice a wrong decoding.
        EXPECT_EQ(*text, c.text);
        // Stored as the editor's texts are, every character comes back.
        EXPECT_EQ(codepage::decodeText(codepage::encodeText(*text)), *text);
    }
}

// The one round trip here that does not give back its input: the two private-use characters return
// as U+FE10 and U+20087, while x and the emoji return as they were.
TEST(FieldTexts, CharactersGb18030MovedAreKeptNotMadeQuestionMarks) {
    // Private-use characters of GB18030-2005 whose glyphs later got standard code points.
    const QString text = QStringLiteral("\uE78D\uE816x\U0001F600");
    const QByteArray bytes = codepage::encodeText(text);
    // A question mark is what an encoder commonly writes for a character it lacks. In GB18030 the
    // byte 3F is never part of a longer character, so finding it could only mean a real question
    // mark, and the text has none.
    EXPECT_FALSE(bytes.contains('?'));
    EXPECT_EQ(codepage::decodeText(bytes), QStringLiteral("\uFE10\U00020087x\U0001F600"));
}

TEST(FieldTexts, HeaderWordsAndRawBytesFollowTheSameRule) {
    // Encodes the payload of a B word, so the cases can show the charset's own bytes instead of
    // finished base64.
    const auto b = [](const QByteArray& bytes) { return bytes.toBase64(); };
    // The blank between two adjacent encoded words is dropped, also when it is a folded line, but
    // a blank beside plain text stays. The split case carries E6 99 in one word and B4 in the
    // next: the bytes must be joined before decoding, as neither half is a character. In a Q word
    // the underscore is a space.
    const struct {
        QByteArray raw;
        QString text;
    } cases[] = {
        {"=?ISO-2022-JP?B?" + b("\x1B$B$3\x1B(B") + "?= =?iso-2022-jp?B?" + b("\x1B$B$s\x1B(B") + "?=",
         QStringLiteral("こん")},
        {"=?UTF-8?B?" + b("\xE6\x99") + "?=\r\n =?UTF-8?B?" + b("\xB4") + "?=",
         QStringLiteral("晴")},  // split
        {"=?Shift_JIS?Q?=82=A0=F8=9F_x?=", QStringLiteral("あ☀ x")},
        {"Re: =?utf-8?q?caf=C3=A9?= ok", QStringLiteral("Re: café ok")},
        {"Gr\xFC\xDF"
         "e",
         QStringLiteral("Grüße")},
        {"\xE6\x99\xB4 =?x-unknown?Q?a?=", QStringLiteral("晴 a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        // Raw 8-bit bytes outside encoded words follow the rule for undeclared text: E6 99 B4 is
        // valid UTF-8 and reads as one character, while FC DF is not and falls back to
        // Windows-1252.
        EXPECT_EQ(message_import::DecodeHeaderText(c.raw), c.text);
    }
}

// --- HTML ---

TEST(FieldTexts, HtmlShowsItsText) {
    // Expected line ends are CR LF. Adjacent blocks are parted by one line break and no empty
    // line, while two br tags do leave an empty one. Runs of white space shrink to one space
    // except in pre, and two nbsp stay two characters. Cells of a row are parted by a space, rows
    // by a line break.
    const struct {
        const char* html;
        QString text;
    } cases[] = {
        {"<p>Hello<br>world</p><p>Two &amp; &lt;three&gt; &euro;&#8364;&#x4F60;</p>",
         QStringLiteral("Hello\r\nworld\r\nTwo & <three> €€你")},
        {"<html><head><title>T</title><style>p{color:red}</style></head><body><script>go()</script>"
         "A  \n  B<div>C</div>D<!-- note --></body></html>",
         QStringLiteral("A B\r\nC\r\nD")},
        {"<pre>a\n  b</pre>", QStringLiteral("a\r\n  b")},
        {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", QStringLiteral("1 2\r\n3")},
        {"x&nbsp;&nbsp;y<br><br>z", QStringLiteral("x  y\r\n\r\nz")},
        {"<b>unclosed <i>tags", QStringLiteral("unclosed tags")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(codepage::htmlToText(QString::fromUtf8(c.html)), c.text);
    }
}

TEST(FieldTexts, AnHtmlFileIsReadByWhatItDeclaresThenByItsName) {
    // The fragment says nothing of its charset, so each case that uses it shows where the answer
    // came from: a meta tag put before it, or the middle part of the file name.
    const QByteArray sjis = "<p>\x82\xA0\xF8\x9F</p>";
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a.html", "<meta charset=\"Shift_JIS\">" + sjis, QStringLiteral("あ☀")},
        {"a.HTM", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">" + sjis,
         QStringLiteral("あ☀")},
        {"a.shift_jis.html", sjis, QStringLiteral("あ☀")},
        {"a.html", "\xEF\xBB\xBF<p>\xE6\x99\xB4</p>", QStringLiteral("晴")},
        {"a.html",
         "<p>Gr\xFC\xDF"
         "e</p>",
         QStringLiteral("Grüße")},                          // undeclared: Windows-1252
        {"a.txt", "<p>x</p>", QStringLiteral("<p>x</p>")},  // by its name, not its look
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has two uses: its ending decides whether the bytes are HTML at all, in either
        // letter case, and a charset inside it counts when the content declares none. The same
        // markup under a.txt therefore comes back with its tags.
        EXPECT_EQ(codepage::decodeTextItem(c.bytes, QString::fromLatin1(c.name)), c.text);
    }
}

TEST(FieldTexts, TheEditorEditsAnHtmlTextAsPlainTextBesideIt) {
    QTemporaryDir dir;
    // Ends in a slash because file names are appended to it directly, here and in the paths read
    // back below.
    const QString folder = dir.path() + u'/';
    const QByteArray html = "<p>Hello<br>\xA7\x41\xA6\x6E</p>";  // Big5, said by the name only
    WriteFile(folder + QStringLiteral("page.big5.html"), html);
    WriteFile(folder + QStringLiteral("page.txt"), "taken");  // the plain name is taken: another is found
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<smil><head><layout><root-layout width=\"240\" height=\"320\"/>"
        "<region id=\"id1_text\" left=\"0%\" top=\"0%\" width=\"100%\" height=\"100%\"/></layout></head>"
        "<body><par dur=\"5s\"><text src=\"page.big5.html\" region=\"id1_text\"/></par></body></smil>"));
    // Makes sure the conversion has something to do; otherwise the same check at the end would
    // prove nothing.
    EXPECT_FALSE(IsInEditorForm(doc));
    // Changes the document in place and writes the new text file into the folder, so both are
    // examined afterwards.
    const ConversionReport report = ConvertToEditorForm(doc, folder);
    const QString src = QString::fromUtf8(doc.select_node("//text").node().attribute("src").value());
    EXPECT_EQ(src, QStringLiteral("page_2.txt"));
    // Shows that the charset in the old name was used: A7 41 A6 6E are the two Chinese characters
    // in Big5. The br comes back as a bare LF here, unlike the CR LF that htmlToText gives.
    EXPECT_EQ(ReadTextFile(folder + src), QStringLiteral("Hello\n你好"));
    // The HTML source has to survive unchanged, since the plain text beside it no longer holds its
    // markup.
    EXPECT_EQ(ReadAll(folder + QStringLiteral("page.big5.html")), html);
    EXPECT_TRUE(report.changed.join(u'\n').contains(QStringLiteral("page_2.txt")))
        << report.changed.join(u'\n').toStdString();
    EXPECT_TRUE(IsInEditorForm(doc));
}

// --- received messages, through every program ---



QByteArray Mime(const QByteArray& subject, const QByteArray& body) {
    // Adds no blank line after the headers: the body argument begins with its own Content-Type
    // lines and brings the blank line itself.
    return "From: a@example.com\r\nSubject: " + subject + "\r\nMIME-Version: 1.0\r\n" + body;
}

QByteArray MimePart(const QByteArray& headers, const QByteArray& body) {
    // The headers argument must end in CR LF, or the encoding line would run into its last header.
    // Base64 carries Shift_JIS or Big5 bytes unchanged and cannot contain the boundary line.
    return headers + "Content-Transfer-Encoding: base64\r\n\r\n" + body.toBase64() + "\r\n";
}

QByteArray Multipart(const char* type, const QList<QByteArray>& parts) {
    // The boundary is fixed, so a multipart built here cannot hold another one built here: the
    // inner end line would close the outer one too.
    QByteArray out = "Content-Type: multipart/" + QByteArray(type) + "; boundary=\"b\"\r\n\r\n";
    // Each part must end in CR LF, as those from MimePart do, so that the next boundary starts on
    // a line of its own.
    for (const QByteArray& p : parts) out += "--b\r\n" + p;
    return out + "--b--\r\n";
}

// A retrieved PDU with a subject and the given multipart parts.
QByteArray Pdu(const QByteArray& subject, const QList<QByteArray>& parts) {
    using namespace pdu;
    // The content type is the last header because the parts follow it directly. The subject is
    // inserted as it is, so callers pass it already encoded, with its charset and length. The
    // pdu:: prefix is needed: the bare name would find the MIME helper above.
    return "\x8C\x84\x98" + Text("t-1") + "\x8D\x93" + "\x96" + subject + "\x84" + Code(0x23) +
           pdu::Multipart(parts);
}

struct Shown {
    QString file;  // the entry the frame's text item reads
    QString text;  // its characters, lines ending in "\n"
};

// One received message and what every program must make of it. Cases that leave out the last two
// fields get them empty, and the byte check is then skipped.
struct Case {
    // Also becomes the test's name with hyphens turned into underscores, so names must stay
    // distinct after that change.
    const char* name;
    QByteArray message;
    QString subject;
    std::vector<Shown> shown;  // the texts of the frames, in order
    // A file the package must hold byte for byte (an HTML part as it came), with those bytes.
    QString keptFile;
    QByteArray keptBytes;
};

// Found by GoogleTest when it prints a parameter; without it the struct would appear as a dump of
// its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Taken by value because replace changes the string it is called on.
QString Lines(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

std::vector<Case> Cases() {
    using namespace pdu;
    // The script must vanish and the entity must become a letter, so showing the raw markup
    // anywhere fails. The file itself is plain ASCII and is compared byte for byte where a case
    // keeps it.
    const QByteArray html = "<html><body><p>Hello<br>w&ouml;rld</p><script>x()</script></body></html>";
    // Only the part's header names the charset, and that header is gone once the part is a file;
    // hence the expected name part1.shift_jis.html, which carries it on.
    const QByteArray sjisHtml = "<p>\x82\xA0\xF8\x9F</p>";
    const QByteArray sjisType = Sized(Code(0x03) + "\x81" + Code(17));  // text/plain; charset=Shift_JIS
    return {
        {"mislabelled-ascii",
         Mime("8-bit Gr\xFC\xDF"
              "e",
              "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: "
              "8bit\r\n\r\nGr\xC3\xBC\xC3\x9F"
              "e \xC2\xAE\r\n"),
         QStringLiteral("8-bit Grüße"),
         {{"part1.txt", QStringLiteral("Grüße ®\n")}}},
        {"undeclared-1252",
         Mime("x",
              "Content-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\nGr\xFC\xDF"
              "e \xAE"),
         QStringLiteral("x"),
         {{"part1.txt", QStringLiteral("Grüße ®")}}},
        {"shift_jis-emoji",
         Mime("=?Shift_JIS?B?" + QByteArray("\x82\xA0\xF8\x9F").toBase64() + "?=",
              Multipart("mixed", {MimePart("Content-Type: text/plain; charset=Shift_JIS\r\n",
                                           "\x82\xA0\xF8\xA0"
                                           "\x82\xA2")})),
         QStringLiteral("あ☀"),
         {{"part1.txt", QStringLiteral("あ☁い")}}},
        {"iso-2022-jp-kana",
         Mime("=?ISO-2022-JP?B?" + QByteArray("\x1B(I\x36\x37\x1B(B").toBase64() + "?=",
              "Content-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
              "\x1B$B$3$s\x1B(B\x1B(I\x32\x1B(B\r\n"),
         QStringLiteral("ｶｷ"),
         {{"part1.txt", QStringLiteral("こんｲ\n")}}},
        {"euc-kr-and-big5",
         Mime("k", Multipart("mixed",
                             {MimePart("Content-Type: text/plain; charset=euc-kr\r\n", "\xC7\xD1\xB1\xB9"),
                              MimePart("Content-Type: text/plain; charset=big5\r\n", "\xA7\x41\xA6\x6E")})),
         QStringLiteral("k"),
         {{"part1.txt", QStringLiteral("한국")}, {"part2.txt", QStringLiteral("你好")}}},
        {"html-only",
         Mime("h",
              "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + html),
         QStringLiteral("h"),
         {{"part1.html", QStringLiteral("Hello\nwörld")}},
         "part1.html",
         html},
        {"html-named-txt",
         Mime("h", Multipart("mixed", {MimePart("Content-Type: text/html; charset=utf-8\r\n"
                                                "Content-Disposition: attachment; filename=\"note.txt\"\r\n",
                                                html)})),
         QStringLiteral("h"),
         {{"note.html", QStringLiteral("Hello\nwörld")}}},
        {"html-named-txt-in-smil",
         Mime("r",
              Multipart("related",
                        {MimePart("Content-Type: application/smil\r\nContent-Location: s.smil\r\n",
                                  "<smil><body><par dur=\"5s\"><text src=\"note.txt\"/></par></body></smil>"),
                         MimePart("Content-Type: text/html; charset=utf-8\r\nContent-Location: note.txt\r\n",
                                  html)})),
         QStringLiteral("r"),
         {{"note.html", QStringLiteral("Hello\nwörld")}},
         "note.html",
         html},
        {"alternative-plain-wins",
         Mime("a", Multipart("alternative",
                             {MimePart("Content-Type: text/plain; charset=utf-8\r\n", "Hello wörld"),
                              MimePart("Content-Type: text/html; charset=utf-8\r\n", html)})),
         QStringLiteral("a"),
         {{"part1.txt", QStringLiteral("Hello wörld")}},
         "part1.html",
         html},
        {"html-charset-in-name",
         Mime("s",
              Multipart("mixed", {MimePart("Content-Type: text/html; charset=shift_jis\r\n", sjisHtml)})),
         QStringLiteral("s"),
         {{"part1.shift_jis.html", QStringLiteral("あ☀")}},
         "part1.shift_jis.html",
         sjisHtml},
        {"pdu-shift_jis",
         Pdu(Sized(Code(17) + "\x7F\x82\xA0\xF8\x9F" + '\0'),
             {Part(sjisType + "\x8E" + Text("\x7F" + QStringLiteral("あ.txt").toUtf8()), "\xF6\x60\x82\xA2"),
              Part(Sized(Code(0x02) + "\x81\xEA") + "\x8E" + Text("page.html"), html)}),
         QStringLiteral("あ☀"),
         {{"あ.txt", QStringLiteral("☀い")}, {"page.html", QStringLiteral("Hello\nwörld")}},
         "page.html",
         html},
    };
}

class ReceivedTexts : public ::testing::TestWithParam<Case> {};

// Follows one message through the whole chain: an outside decoder confirms the fixture is
// well-formed, then the import, the direct reading, the unpacked package and the exported mail are
// each compared with the same expected texts.
TEST_P(ReceivedTexts, ImportViewerEditorAndExportShowTheSameCharacters) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.msg")), pkg = dir.filePath(QStringLiteral("out.tms"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.message);
    // Closed before anything else runs, so the buffered bytes are on disk for the other programs.
    f.close();

    // The first byte tells the two kinds apart: Pdu starts with 8C, and Mime with the letter F of
    // From.
    if (c.message.startsWith('\x8C')) {
        // A PDU as Wireshark's decoder reads it: well-formed, every part there.
        const QString shown = DecodedByWireshark(c.message, dir.path() + u'/');
        EXPECT_FALSE(shown.contains(QLatin1String("Malformed"))) << shown.toStdString();
        // Counts on every part of a PDU case being a shown text with its own location. A case with
        // a picture or a layout part would need another count.
        EXPECT_EQ(shown.count(QLatin1String("Content-Location: ")), qsizetype(c.shown.size()))
            << shown.toStdString();
    } else {
        // A MIME message as Python's email package reads it: no defect in any part.
        int status = 0;
        const QString defects = RunProgram(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import email,sys\nm=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                            "print([d for p in m.walk() for d in p.defects])"),
             in},
            status);
        // Trimmed because print ends its output with a line break.
        EXPECT_EQ(defects.trimmed(), QStringLiteral("[]"));
    }
    const message_import::ImportedMessage imported = message_import::ImportMessage(in);
    ASSERT_TRUE(imported) << imported.error.toStdString();
    EXPECT_EQ(imported.subject, c.subject);

    // The received file itself, as list, check and the viewer's --info read it.
    const mms::Message received = mms::ReadMessage(mms::MessageSource::open(in));
    QStringList shownFiles, expectedFiles;
    for (const mms::Frame& frame : received.frames)
        for (const mms::Item& item : frame.items)
            if (item.kind == mms::ItemKind::Text) shownFiles << item.src;
    for (const Shown& s : c.shown) expectedFiles << s.file;
    // Compares names, number and order at once. For html-named-txt-in-smil the layout refers to
    // note.txt, yet the item must read note.html, the name the part was given for its content.
    ASSERT_EQ(shownFiles, expectedFiles);

    ASSERT_EQ(Tool({"import", in, pkg}).status, 0);
    const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
    ASSERT_EQ(Tool({"unpack", pkg, unpacked}).status, 0);
    // Covers files that no frame shows as well: in alternative-plain-wins the frame reads
    // part1.txt, and part1.html must still be in the package with its original bytes.
    if (!c.keptFile.isEmpty()) EXPECT_EQ(ReadAll(unpacked + u'/' + c.keptFile), c.keptBytes);
    presentation::MediaCache viewer;
    for (const Shown& s : c.shown) {
        SCOPED_TRACE(s.file.toStdString());
        const QString file = unpacked + u'/' + s.file;
        // Only the path is set, so the charset and the HTML reading have to come from the file's
        // name and bytes.
        mms::Item item;
        item.file = file;
        ASSERT_TRUE(viewer.text(item).has_value());
        // The viewer's text may have CR LF line ends, so they are evened out first; the editor's
        // reader below already gives LF.
        EXPECT_EQ(Lines(*viewer.text(item)), s.text);
        EXPECT_EQ(ReadTextFile(file), s.text);  // the editor's text editor
    }

    // tmstool's export carries each text as the characters shown, in UTF-8.
    const QString eml = dir.filePath(QStringLiteral("out.eml"));
    const Result exported = Tool({"export", pkg, "--mime", eml});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    // Reads the exported mail with the same importer, which closes the circle from message to
    // package and back.
    const message_import::ImportedMessage back = message_import::ImportMessage(eml);
    ASSERT_TRUE(back) << back.error.toStdString();
    QStringList texts;
    for (const message_import::ImportedFile& file : back.files)
        if (!file.name.endsWith(QLatin1String(".smil")))
            texts << Lines(codepage::decodeTextItem(file.bytes, file.name));
    // Looks only for the text among the files, leaving their names and order after the export
    // open.
    for (const Shown& s : c.shown) EXPECT_TRUE(texts.contains(s.text)) << s.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReceivedTexts, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name: pdu-shift_jis becomes pdu_shift_jis.
                             return name.replace(u'-', u'_').toStdString();
                         });

}  // namespace
