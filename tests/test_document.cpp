/*
 * Checks how SMIL documents are loaded, queried and turned back into text, and how plain text
 * files are written. The document tests load bytes or text into the fixture's document, then look
 * up frames, regions and attributes, or serialize the tree and compare the result. A load replaces
 * what the document held, and several tests rely on that by loading repeatedly into the same one.
 * The last test needs no document and compares the bytes written to disk.
 */
#include "common/codepage/codepage.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The irregular layout is deliberate: CRLF line ends, a comment, spaces mixed with tabs, an empty
// dur and an id with an apostrophe. Several tests depend on its two frames, index 0 holding a text
// and index 1 an img. It is pure ASCII, so its bytes are the same in GBK and UTF-8.
const char* const kHandFormatted =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n"
    "<!-- made by hand -->\r\n"
    "<smil>\r\n"
    "  <head>\r\n"
    "    <layout>\r\n"
    "      <root-layout width=\"240\" height=\"320\"/>\r\n"
    "      <region id=\"id1_text\" left=\"0%\" top=\"0%\" width=\"100%\" height=\"50%\"/>\r\n"
    "      <region id=\"it's\" left=\"0%\"/>\r\n"
    "    </layout>\r\n"
    "  </head>\r\n"
    "  <body>\r\n"
    "    <par dur=\"5s\"><text src=\"id1_text.txt\" region=\"id1_text\"/></par>\r\n"
    "\t\t<par dur=\"\"><img src=\"a.jpg\" region=\"id2_img1\"/></par>\r\n"
    "  </body>\r\n"
    "</smil>\r\n";

// GoogleTest builds a new fixture for each test, so neither the folder nor the document carries
// over from one test to the next.
class DocumentTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
    SmilDocument doc;
};

TEST_F(DocumentTest, HandFormattedDocumentKeepsItsBytes) {
    LoadDocument(doc, write("a.smil", kHandFormatted));
    // With pugixml's default parse flags this would fail: they drop comments, the declaration and
    // whitespace-only text, and turn CRLF into LF.
    EXPECT_EQ(codepage::toAnsi(SerializeDocument(doc)), QByteArray(kHandFormatted));
}

TEST_F(DocumentTest, GetParNodeSkipsWhitespaceBetweenFrames) {
    LoadDocument(doc, write("a.smil", kHandFormatted));
    pugi::xml_node first = GetParNode(doc, 0);
    EXPECT_STREQ(first.name(), "par");
    // pugixml compares node handles by identity, so this demands the very same element, not one
    // with equal content.
    EXPECT_EQ(first, SelectFrames(doc)[0].node());
    EXPECT_EQ(GetAttrText(GetParNode(doc, 1), "dur"), QString());
    EXPECT_STREQ(GetParNode(doc, 1).first_child().name(), "img");
    EXPECT_FALSE(GetParNode(doc, -1));
    EXPECT_FALSE(GetParNode(doc, 2));
}

// The frames are what "//body/par" selects, whatever the shape: a frame index is a par of the body
// for every command, a comment or another element between frames is none.
TEST_F(DocumentTest, FramesAreTheParsOfEveryBody) {
    // The second text has four frames: both children of the outer body, the par of the body nested
    // inside the first, and that of the second body. In the first text the par inside seq does not
    // count, leaving two.
    const char* const documents[] = {
        "<smil><head><layout/></head><body><par/><!-- x --><par/><seq><par/></seq></body></smil>",
        "<smil><body><par><body><par/></body></par><par/></body><body><par/></body></smil>",
        "<smil><head/></smil>",
        "<body><par/></body>",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        LoadDocumentText(doc, QString::fromUtf8(text), QStringLiteral("test"));
        const pugi::xpath_node_set expected = doc.select_nodes("//body/par"), frames = SelectFrames(doc);
        // Must stop the test on a mismatch, since the loop below indexes both sets by the size of
        // one.
        ASSERT_EQ(frames.size(), expected.size());
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].node(), expected[i].node()) << i;
    }
    // The loop left the last text loaded, which has a single frame, so the first is loaded again.
    LoadDocumentText(doc, QString::fromUtf8(documents[0]), QStringLiteral("test"));
    EXPECT_EQ(GetParNode(doc, 1), SelectFrames(doc)[1].node());
    EXPECT_FALSE(GetParNode(doc, 2));
}

TEST_F(DocumentTest, EmptyAttributeReadsLikeAnAbsentOne) {
    LoadDocument(doc, write("a.smil", kHandFormatted));
    pugi::xml_node second = GetParNode(doc, 1);
    // Shows that the attribute exists, so the empty text below comes from its value and not from
    // its absence.
    EXPECT_TRUE(second.attribute("dur"));
    EXPECT_EQ(GetAttrText(second, "dur"), QString());
    EXPECT_EQ(GetAttrText(second, "nothing"), QString());
    EXPECT_EQ(GetAttrText(pugi::xml_node(), "dur"), QString());
}

TEST_F(DocumentTest, RegionIdIsComparedAsTextNotAsXPath) {
    LoadDocument(doc, write("a.smil", kHandFormatted));
    EXPECT_EQ(GetAttrText(FindRegion(doc, QStringLiteral("it's")), "left"), QStringLiteral("0%"));
    // Pasted between single quotes in an XPath predicate, this id would make the condition true
    // for every region; compared as text it matches none.
    EXPECT_FALSE(FindRegion(doc, QStringLiteral("x' or '1'='1")));
    EXPECT_EQ(GetAttrText(FindRegion(doc, QStringLiteral("id1_text")), "height"), QStringLiteral("50%"));
}

TEST_F(DocumentTest, Utf8DocumentFromElsewhereKeepsItsChineseAndIsDeclaredGbk) {
    const QByteArray utf8 = QStringLiteral(
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smil><head><layout>"
                                "<root-layout font-family=\"宋体\"/></layout></head><body/></smil>")
                                .toUtf8();
    LoadDocument(doc, write("u.smil", utf8));
    EXPECT_EQ(GetAttrText(SelectNode(doc.document_element(), "//head/layout/root-layout"), "font-family"),
              QStringLiteral("宋体"));
    const QString text = SerializeDocument(doc);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>")))
        << text.toStdString();

    // A document with a byte-order mark is read by it, whatever it declares.
    LoadDocument(doc, write("b.smil", QByteArray("\xEF\xBB\xBF") + utf8));
    EXPECT_EQ(GetAttrText(SelectNode(doc.document_element(), "//root-layout"), "font-family"),
              QStringLiteral("宋体"));
}

TEST_F(DocumentTest, DeclarationsNamingOtherEncodingsOrStandalone) {
    // The bytes CD BC in GBK and E5 9B BE in UTF-8 are the same character, so one expected src
    // serves both cases.
    const struct {
        const char* name;
        QByteArray bytes;
        QString declaration;  // as the committed text starts
    } cases[] = {
        // An encoding iconv does not know: the bytes are read as GBK and declared so.
        {"unknown encoding",
         QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such\"?><smil><body><par><text src=\"") +
             QByteArray("\xCD\xBC.txt") + "\"/></par></body></smil>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>")},
        {"standalone kept",
         QByteArray(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><smil><body><par><text src=\"") +
             QByteArray("\xE5\x9B\xBE.txt") + "\"/></par></body></smil>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\" standalone=\"yes\"?>")},
    };
    for (const auto& c : cases) {
        LoadDocument(doc, write("d.smil", c.bytes));
        EXPECT_EQ(GetAttrText(GetParNode(doc, 0).first_child(), "src"), QStringLiteral("图.txt")) << c.name;
        EXPECT_TRUE(SerializeDocument(doc).startsWith(c.declaration))
            << c.name << ": " << SerializeDocument(doc).toStdString();
    }
}

TEST_F(DocumentTest, GbkDocumentWithoutDeclarationIsReadAsGbk) {
    // XML without a declaration defaults to UTF-8, where the picture name's bytes CD BC are also
    // valid, as U+037C. A wrong guess would therefore raise no error and only show up as a
    // different src.
    LoadDocument(doc, write("g.smil", codepage::toAnsi(QStringLiteral(
                                          "<smil><body><par><text src=\"图.txt\"/></par></body></smil>"))));
    EXPECT_EQ(GetAttrText(GetParNode(doc, 0).first_child(), "src"), QStringLiteral("图.txt"));
}

TEST_F(DocumentTest, UnreadableOrBrokenDocumentNamesTheFileAndLeavesItEmpty) {
    // Loaded first so that the emptiness checked after the failure proves the earlier content is
    // gone.
    LoadDocument(doc, write("a.smil", kHandFormatted));
    const QString broken = write("broken.smil", "<smil><head></smil>");
    try {
        LoadDocument(doc, broken);
        FAIL() << "no error";
    } catch (const EDocumentError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(broken));
    }
    EXPECT_FALSE(doc.document_element());
    EXPECT_FALSE(GetParNode(doc, 0));
    EXPECT_THROW(LoadDocument(doc, dir.filePath("missing.smil")), EDocumentError);
}

TEST(TextFiles, WriteTextFileWritesGb18030WithoutMarkOrLineEnd) {
    QTemporaryDir dir;
    // In the last case 한 and the emoji take four bytes each and 丂 takes two, so with the x the
    // file has 11 bytes. The emoji is a surrogate pair in the QString and has to be encoded as one
    // character.
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(), QByteArray()},
        {QStringLiteral("替换此处内容"), QByteArray("\xCC\xE6\xBB\xBB\xB4\xCB\xB4\xA6\xC4\xDA\xC8\xDD")},
        {QStringLiteral("a\r\nb"), QByteArray("a\r\nb")},
        // Characters beyond GBK keep their GB18030 form instead of becoming '?'.
        {QStringLiteral("x한😀丂"), QByteArray("x\x83\x36\x84\x33\x94\x39\xFC\x36\x81\x40")},
    };
    for (const auto& c : cases) {
        // The cases share one path, so a shorter text must fully replace a longer one: 12 bytes
        // are followed by 4. The empty text must still create a file, or the open below fails.
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        WriteTextFile(c.text, path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << c.text.toStdString();
    }
    EXPECT_THROW(WriteTextFile(QStringLiteral("x"), dir.filePath(QStringLiteral("no/such/t.txt"))),
                 EInOutError);
    // The failed write must not have created the missing parent folders either.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no"))));
}

}  // namespace
