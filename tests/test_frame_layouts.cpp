/*
 * Checks what adding a frame does to a SMIL document and to the folder of its media files. A table
 * holds the regions, items and starting files expected of each palette layout, and the first test
 * writes every layout out and compares the markup. The other tests cover the place and number of a
 * new frame, single media items, and refusals or failures partway. They share one document, one
 * temporary folder and one set of starting media; fresh() reloads the first and empties the second
 * but leaves the media settings as they are.
 */
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened reads as empty, so a match with contents that are not empty also
// proves that the file exists.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        media.folder = dir.path() + QStringLiteral("/");
        media.placeholder = readFile(QStringLiteral(RESOURCES_DIR "/pictures/nopic.jpg"));
        // An empty picture would let the comparison in the layout test pass for a file that was
        // never written.
        ASSERT_FALSE(media.placeholder.isEmpty());
        fresh();
    }

    // The template again and an empty folder.
    void fresh() {
        LoadDocument(doc, QStringLiteral(RESOURCES_DIR "/smil.tpl"));
        for (const QString& f : files()) QFile::remove(dir.filePath(f));
    }

    pugi::xml_node layout() { return SelectNode(doc.document_element(), "//head/layout"); }
    // Sorted by name, so a list compared with it has to be sorted as well.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    // The first item's region id of every frame, in frame order.
    QStringList frameIds() {
        QStringList ids;
        for (const pugi::xpath_node& par : SelectFrames(doc))
            ids << GetAttrText(par.node().first_child(), "region");
        return ids;
    }
    void addTextFrame(int before, int number) {
        AddFrame(doc, *FindFrameLayout(QStringLiteral("ImgText")), QStringLiteral("5s"), before, number,
                 media);
    }

    QTemporaryDir dir;
    StartingMedia media;
    SmilDocument doc;
};

// The palette's layouts: areas "suffix top height z-index kind", separated by "|".
const struct {
    const char* name;
    // For frame 3, "_img1 50% 50% 0 img" means region id3_img1 with top 50%, height 50% and
    // z-index 0, and an img item with the file id3_img1.jpg.
    const char* areas;
} kLayouts[] = {
    {"ImgText", "_text 0% 100% 0 text"},
    {"ImgImg", "_img1 0% 100% 0 img"},
    {"ImgTextImg", "_text 0% 50% 0 text|_img1 50% 50% 0 img"},
    {"ImgImgtext", "_img1 0% 50% 0 img|_text 50% 50% 0 text"},
    {"ImgImgImg", "_img1 0% 50% 0 img|_img2 50% 50% 0 img"},
    {"ImgVideo", "_video 0% 100% 0 video"},
    {"ImgTMT", "_text1 0% 30% 0 text|_img1 30% 40% 0 img|_text2 70% 30% 0 text"},
    {"ImgMTM", "_img1 0% 30% 0 img|_text 30% 40% 0 text|_img2 70% 30% 0 img"},
    {"ImgTonM", "_imgx 0% 100% 0 img|_textx 25% 50% 1 text"},
    {"ImgVideoText", "_video 0% 50% 0 video|_text 50% 50% 0 text"},
};

TEST_F(LayoutTest, EveryLayoutWritesItsRegionsItemsAndStartingFiles) {
    ASSERT_EQ(FrameLayouts().size(), std::size(kLayouts));
    for (const auto& l : kLayouts) {
        SCOPED_TRACE(l.name);
        // Every layout is written with number 3, so regions and files left by the one before would
        // mix with the new ones.
        fresh();
        const FrameLayout* frame = FindFrameLayout(QString::fromLatin1(l.name));
        ASSERT_NE(frame, nullptr);
        pugi::xml_node par = AddFrame(doc, *frame, QStringLiteral("5s"), -1, 3, media);

        QString regions, items;
        QStringList expectedFiles;
        for (const QString& area : QString::fromLatin1(l.areas).split(QLatin1Char('|'))) {
            const QStringList a = area.split(QLatin1Char(' '));
            const QString id = QStringLiteral("id3") + a[0], kind = a[4];
            // A video starts without a file: its src is written but empty.
            const QString file = kind == QLatin1String("text")  ? id + QStringLiteral(".txt")
                                 : kind == QLatin1String("img") ? id + QStringLiteral(".jpg")
                                                                : QString();
            // The markup is compared as text, so the order of the attributes and the line end
            // after each region count too. Only picture regions carry a fit, which is meet as long
            // as media.fit is left alone.
            regions += QStringLiteral(
                           "<region left=\"0%\" top=\"%1\" width=\"100%\" height=\"%2\" id=\"%3\" "
                           "z-index=\"%4\"%5/>\r\n")
                           .arg(a[1], a[2], id, a[3],
                                kind == QLatin1String("img") ? QStringLiteral(" fit=\"meet\"") : QString());
            items += QStringLiteral("<%1 region=\"%2\" src=\"%3\"/>").arg(kind, id, file);
            if (!file.isEmpty()) {
                expectedFiles << file;
                EXPECT_EQ(readFile(dir.filePath(file)),
                          kind == QLatin1String("text") ? kStartText : media.placeholder)
                    << file.toStdString();
            }
        }
        EXPECT_EQ(NodeMarkup(layout()),
                  QStringLiteral("<layout>\n<root-layout/>\n") + regions + QStringLiteral("</layout>"));
        EXPECT_EQ(NodeMarkup(par), QStringLiteral("<par dur=\"5s\">") + items + QStringLiteral("</par>"));
        // The table follows the areas, the folder listing the names: ImgTextImg expects
        // id3_text.txt first, but id3_img1.jpg sorts before it. The exact match also rules out
        // additional files.
        expectedFiles.sort();
        EXPECT_EQ(files(), expectedFiles);
    }
}

TEST_F(LayoutTest, NewFrameGoesBeforeTheFrameAtItsPlace) {
    // The place counts frames from 0 and has nothing to do with the number in the ids. With 2, id3
    // stands at that index, so id4 goes between id2 and id3.
    const struct {
        int before;
        QStringList order;
    } cases[] = {
        {0, {"id4_text", "id1_text", "id2_text", "id3_text"}},
        {2, {"id1_text", "id2_text", "id4_text", "id3_text"}},
        {-1, {"id1_text", "id2_text", "id3_text", "id4_text"}},
        {3, {"id1_text", "id2_text", "id3_text", "id4_text"}},  // no frame there: appended
    };
    for (const auto& c : cases) {
        fresh();
        for (int n = 1; n <= 3; ++n) addTextFrame(-1, n);
        addTextFrame(c.before, 4);
        EXPECT_EQ(frameIds(), c.order) << c.before;
    }
}

TEST_F(LayoutTest, MediaItemKindsAndFit) {
    pugi::xml_node par = SelectNode(doc.document_element(), "//body").append_child("par");
    // The region must exist before its picture item, because AddMediaItem writes the fit into the
    // region.
    AddRegion(doc, QStringLiteral("0%"), QStringLiteral("0%"), QStringLiteral("100%"), QStringLiteral("100%"),
              QStringLiteral("id1_img1"), 0);
    media.fit = QStringLiteral("fill");
    AddMediaItem(doc, par, QStringLiteral("id1_img1"), QStringLiteral("img"), media);
    // The audio item of a frame: no region, no file; its src comes later.
    AddMediaItem(doc, par, QString(), QStringLiteral("audio"), media);
    // Kinds are exact: another spelling is no text and writes no file.
    AddMediaItem(doc, par, QStringLiteral("id1_x"), QStringLiteral("Text"), media);

    EXPECT_EQ(GetAttrText(FindRegion(doc, QStringLiteral("id1_img1")), "fit"), QStringLiteral("fill"));
    EXPECT_EQ(NodeMarkup(par), QStringLiteral("<par><img region=\"id1_img1\" src=\"id1_img1.jpg\"/><audio/>"
                                              "<Text region=\"id1_x\" src=\"\"/></par>"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("id1_img1.jpg")});

    // A picture whose region does not exist is refused before anything is appended.
    EXPECT_THROW(AddMediaItem(doc, par, QStringLiteral("id9_img1"), QStringLiteral("img"), media),
                 EDocumentError);
    EXPECT_EQ(std::distance(par.children().begin(), par.children().end()), 3);
}

TEST_F(LayoutTest, FrameNumberSkipsNumbersTheDocumentUses) {
    // Numbers in use are found in region ids, in the region attribute of items and in src: 3, 4
    // and 12 occur in the layout, 5 only in the audio file name, 7 only in the text item.
    LoadDocumentText(
        doc,
        QStringLiteral("<smil><head><layout><root-layout/><region id=\"id3_img1\"/><region id=\"id4_video\"/>"
                       "<region id=\"id12_text\"/></layout></head><body><par>"
                       "<img region=\"id3_img1\" src=\"id3_img1.jpg\"/><audio src=\"id5_text_audio.amr\"/>"
                       "<text region=\"id7_text\" src=\"id7_text.txt\"/></par>"
                       // Not the editor's ids: a leading zero, no "_", no number, a number too long.
                       "<par><text region=\"id9\" src=\"id08_text.txt\"/><img region=\"id_img1\" "
                       "src=\"id99999999999_img1.jpg\"/></par></body></smil>"),
        QStringLiteral("test"));
    const struct {
        int atLeast;
        int number;
    } cases[] = {{1, 1}, {2, 2}, {3, 6}, {7, 8}, {9, 9}, {12, 13}};
    // The search starts at atLeast and takes the first number not in use: from 3 it passes 3, 4
    // and 5 and stops at 6. From 7 it gives 8, because id08 does not count, and 9 is free because
    // id9 has no underscore.
    for (const auto& c : cases) EXPECT_EQ(FreeFrameNumber(doc, c.atLeast), c.number) << c.atLeast;
}

TEST_F(LayoutTest, DocumentWithoutLayoutOrBodyIsRefusedUnchanged) {
    const char* docs[] = {"<smil><head/><body/></smil>", "<smil><head><layout/></head></smil>"};
    for (const char* text : docs) {
        LoadDocumentText(doc, QString::fromLatin1(text), QStringLiteral("test"));
        EXPECT_THROW(addTextFrame(-1, 1), EDocumentError) << text;
        // Text equal to the input shows that layout and body are both looked for before anything
        // is added.
        EXPECT_EQ(SerializeDocument(doc), QString::fromLatin1(text));
        EXPECT_TRUE(files().isEmpty());
    }
}

TEST_F(LayoutTest, UnwritableFolderStopsTheFrameHalfwayAndKeepsWhatWasAdded) {
    media.folder = dir.filePath(QStringLiteral("missing/"));
    EXPECT_THROW(
        AddFrame(doc, *FindFrameLayout(QStringLiteral("ImgTextImg")), QStringLiteral("5s"), -1, 1, media),
        EInOutError);
    // The frame and its first region are in; its text item and the picture area are not.
    EXPECT_EQ(NodeMarkup(GetParNode(doc, 0)), QStringLiteral("<par dur=\"5s\"/>"));
    EXPECT_TRUE(FindRegion(doc, QStringLiteral("id1_text")));
    EXPECT_FALSE(FindRegion(doc, QStringLiteral("id1_img1")));
}

}  // namespace
