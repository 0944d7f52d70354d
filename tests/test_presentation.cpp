/*
 * Builds small message packages, opens them and compares the resulting message model and the
 * painted frames with the places, colours, styles and durations the editor's canvas would give.
 * The `Presented` fixture carries most of this: a package is written to its temporary directory,
 * opened into its one `opened` member, then described with `DescribeFrame` or painted with
 * `render`. The plain tests after it check the parts underneath on tables of cases: clock values,
 * colours, the editor-form test, fit rectangles, text decoding, JPEG orientation, decode sizes and
 * the two picture caches. Helpers that make EXIF blocks and turned photos supply the input for the
 * orientation tests.
 */
#include "common/message/document.h"
#include "common/message/message.h"
#include "common/picture/jpeg_reader.h"
#include "common/presentation/renderer.h"
#include "composer/style_values.h"
#include "tests/support/message_fixture.h"
#include "viewer/package_source.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

using namespace presentation;
using namespace mms;

namespace {

const QColor kYellow(255, 255, 0), kBlue(0, 0, 255), kGreen(0, 255, 0), kRed(255, 0, 0), kNavy(0, 0, 128);

// Pixels of a percentage of a side, as the editor's canvas places regions.
int Px(const char* percent, int side) {
    // The last character is cut off unread, so the argument must be a whole number followed by one
    // sign such as "%". The result is cut towards zero and not rounded: 45% of 333 is 149.85 and
    // gives 149.
    return int(std::trunc(QString::fromLatin1(percent).chopped(1).toInt() * side / 100.0));
}

// Blue has to exceed the larger of the other two channels by more than 60. Yellow, white, black
// and magenta all fail this, so neither the backgrounds nor the magenta test picture count as ink.
// A half-blended grey edge of a letter fails too, which can make the box a little tighter than the
// glyphs.
bool IsBlueInk(QColor c) { return c.blue() - std::max(c.red(), c.green()) > 60; }
bool IsRedInk(QColor c) { return c.red() - std::max(c.green(), c.blue()) > 60; }

// The box around every pixel that `ink` accepts; empty when there is none.
QRect InkBox(const QImage& image, bool (*ink)(QColor), const QRect& within = {}) {
    // A null `within` means the whole image. A rectangle that lies wholly outside the image leaves
    // an empty area, so the loops do not run and the box comes back empty.
    const QRect area = within.isNull() ? image.rect() : within & image.rect();
    QRect box;
    // QRect's right() and bottom() name the last pixel inside the rectangle, hence `<=` in both
    // loops. Uniting with the null box of the start gives just the first accepted pixel.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (ink(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// Holds one opened package at a time. The `open` functions return a reference into `opened`, so
// opening another package replaces what earlier references show: a test must finish its checks on
// one message before it opens the next.
class Presented : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can rely on the
    // directory being there.
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    QString path(const QString& name) const { return temp.filePath(name); }

    // The package at `file`, opened as the viewer opens it.
    const Message& open(const QString& file) {
        // `opened` keeps the source together with the message, because `render` needs it later to
        // find the media.
        opened = OpenPackage(file, temp.path());
        return opened.message;
    }
    // Frames, styles and media files have to be set on `m` before this call, since packing comes
    // first. The file name is the same on each call, so a loop over cases replaces its own
    // package.
    const Message& openEditor(EditorMessage& m) {
        m.pack(path(QStringLiteral("editor.tms")));
        return open(path(QStringLiteral("editor.tms")));
    }
    // Takes the SMIL text as it stands, for documents the editor would not write; each pair in
    // `media` is an entry's name and its bytes.
    const Message& openRaw(const QByteArray& smil,
                           const std::vector<std::pair<QByteArray, QByteArray>>& media = {}) {
        WriteRawPackage(path(QStringLiteral("raw.tms")), smil, media);
        return open(path(QStringLiteral("raw.tms")));
    }
    QImage render(int frame = 0) {
        // Each call starts with a cache of its own, so a frame is painted without anything decoded
        // for an earlier `render`.
        MediaCache cache(opened.source);
        return RenderFrame(opened.message, frame, cache);
    }

    // Declared before `opened` and therefore destroyed after it: whatever the opened package holds
    // is released before the directory is removed.
    QTemporaryDir temp;
    OpenedPackage opened;
};

// For each of the palette's layouts on a message whose percentages do not come out even: the
// background, the text and the picture lie exactly where the editor's canvas puts their regions.
TEST_F(Presented, EveryLayoutPaintsWhereTheEditorPlacesItsRegions) {
    // With sides of 250 and 333 most percentages leave a fraction, so rounding where the canvas
    // truncates would move an edge by a pixel and show up in the checks.
    const QSize size(250, 333);
    const QSize picture(50, 40);
    for (const FrameLayout& layout : FrameLayouts()) {
        SCOPED_TRACE(layout.name);
        EditorMessage m(size);
        m.setRoot("background-color", QStringLiteral("#00FFFF"));  // yellow: the editor writes BBGGRR
        m.setRoot("color", QStringLiteral("#FF0000"));             // blue
        m.addFrame(layout.name);
        // Each picture in a colour of its own, so that each is told from its neighbour.
        const QColor colors[] = {kGreen, QColor(255, 0, 255)};
        // Picks the colour by the picture's position among the layout's img areas. It is set back
        // to 0 before the second pass, so that the same area gets the same colour again. The
        // palette of two colours allows at most two img areas in a layout.
        int pictures = 0;
        for (const LayoutArea& area : layout.areas)
            if (QLatin1String(area.kind) == QLatin1String("img"))
                WriteFile(m.folder() + QStringLiteral("id1%1.jpg").arg(QLatin1String(area.suffix)),
                          SolidPicture(picture, colors[pictures++]));
        pictures = 0;
        const Message& message = openEditor(m);
        // The colours set above are meant as blue, green, red. If the message were not recognised
        // as the editor's, yellow and blue would change into other colours and the pixel checks
        // below would say little.
        ASSERT_TRUE(message.editorForm);
        ASSERT_EQ(message.size, size);
        const QImage image = render();
        ASSERT_EQ(image.size(), size);
        const auto at = [&](int x, int y) { return image.pixelColor(x, y); };

        // Grows as the loop meets text areas, so while a picture is checked it contains only the
        // text areas listed before that picture.
        QRegion textArea;
        for (const LayoutArea& area : layout.areas) {
            SCOPED_TRACE(area.suffix);
            // Top and height are cut separately, so neighbouring bands need not touch. With bands
            // of 30%, 40% and 30% on 333 rows the middle one starts at 99 and is 133 high, ending
            // before row 232, while the last starts at 233: row 232 belongs to none.
            const QRect r(0, Px(area.top, size.height()), size.width(), Px(area.height, size.height()));
            const QLatin1String kind(area.kind);
            if (kind == QLatin1String("text")) {
                // The text starts at the top left, so the opposite corner should show the bare
                // background.
                EXPECT_TRUE(Near(at(r.right(), r.bottom()), kYellow))
                    << at(r.right(), r.bottom()).name().toStdString();
                const QRect ink = InkBox(image, IsBlueInk, r);
                EXPECT_FALSE(ink.isEmpty());
                EXPECT_LE(ink.top() - r.top(), 6);  // from the region's top left
                EXPECT_LE(ink.left() - r.left(), 6);
                textArea += r;
            } else if (kind == QLatin1String("img")) {
                const QColor color = colors[pictures++];
                // The expected rectangle comes from `MeetRect`, which changes `fitted` in place,
                // starting from the region. For a region of 250x133 the 50x40 picture is limited
                // by its height: the factor is 3.325 and not 5, which makes it about 166 wide with
                // background at both sides.
                WinRect fitted = WinRect::fromQRect(r);
                MeetRect(fitted, QStringLiteral("meet"), picture.width(), picture.height());
                const QRect pic = fitted.toQRect();
                // The picture reaches each edge of the fitted rectangle and stops there.
                const QPoint mid(pic.left() + 2, pic.top() + 2);
                // Two pixels inside the corner the colour must be close. The edge pixels that
                // follow get a wider tolerance of 40, as scaling and JPEG coding can blend them.
                EXPECT_TRUE(Near(at(mid.x(), mid.y()), color));
                EXPECT_TRUE(Near(at(pic.left(), mid.y()), color, 40));
                EXPECT_TRUE(Near(at(pic.right(), mid.y()), color, 40));
                EXPECT_TRUE(Near(at(mid.x(), pic.top()), color, 40));
                // Text is drawn over the picture where the two overlap, so the bottom row is
                // excused when it lies in a text area already met.
                EXPECT_TRUE(textArea.contains(QPoint(mid.x(), pic.bottom())) ||
                            Near(at(mid.x(), pic.bottom()), color, 40));
                // Left and right of the picture there is only background, unless the picture
                // reaches the side of the message. A picture one pixel too wide would fail here.
                EXPECT_TRUE(pic.left() == 0 || Near(at(pic.left() - 1, mid.y()), kYellow, 40));
                EXPECT_TRUE(pic.right() + 1 == size.width() ||
                            Near(at(pic.right() + 1, mid.y()), kYellow, 40));
                // Above and below may lie another picture or a text band instead of background, so
                // the check only asks that the pixel is not this picture's colour.
                EXPECT_TRUE(pic.top() == 0 || !Near(at(mid.x(), pic.top() - 1), color, 60));
                EXPECT_TRUE(pic.bottom() + 1 == size.height() ||
                            !Near(at(mid.x(), pic.bottom() + 1), color, 60));
            } else {
                // An area that is neither text nor img is expected to be filled with the flat
                // video colour, which is why an exact match is asked just inside two opposite
                // corners.
                EXPECT_EQ(at(r.left() + 2, r.top() + 2), VideoColor());
                EXPECT_EQ(at(r.right() - 2, r.bottom() - 2), VideoColor());
            }
        }
        // No text ink outside the text regions.
        const QRect allInk = InkBox(image, IsBlueInk);
        EXPECT_TRUE(allInk.isEmpty() || textArea.boundingRect().contains(allInk));
    }
}

TEST_F(Presented, FontColourAndSizeSetInTheEditorShow) {
    // Null until the first pass has stored its box, which is also how the loop tells the passes
    // apart. The size 8 must therefore come first in the list.
    QRect inkAt8;
    for (const char* size : {"8", "24"}) {
        SCOPED_TRACE(size);
        EditorMessage m;
        m.addFrame("ImgText");
        m.setRegion(QStringLiteral("id1_text"), "color", QStringLiteral("#FF0000"));  // blue to the editor
        m.setRegion(QStringLiteral("id1_text"), "font-size", QString::fromLatin1(size));
        openEditor(m);
        const QImage image = render();
        const QRect ink = InkBox(image, IsBlueInk);
        ASSERT_FALSE(ink.isEmpty());
        // Red ink would mean that "#FF0000" had been read as red, green, blue.
        EXPECT_TRUE(InkBox(image, IsRedInk).isEmpty());
        if (inkAt8.isNull()) {
            inkAt8 = ink;
            EXPECT_LE(ink.height(), 16);
        } else {
            // Three times the point size should give about three times the ink. Asking for more
            // than twice leaves room for the rounding of small glyphs.
            EXPECT_GT(ink.height(), inkAt8.height() * 2);
            EXPECT_GT(ink.width(), inkAt8.width() * 2);
        }
    }
}

// Styles as the editor's canvas takes them: the region's usable value, else root-layout's, else
// the built-in default.
TEST_F(Presented, TextStylesFallBackToRootLayoutAsTheEditorDoes) {
    // Falling back is decided for each property by itself. In the third case "transparent" and an
    // empty size are passed over for the root's values, and the missing style takes the root's
    // italic. In the last case "oblique" does count as the region's own value: it shows upright
    // and the root's italic is not consulted. "12pt" is a size while "12px" is not, and colours
    // are in the editor's order, so "#0000FF" is red.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> region, root;
        QColor color, background;
        int points;
        QString family;
        bool italic, bold;
    } cases[] = {
        {"root defaults", {}, {}, Qt::black, Qt::white, 8, QStringLiteral("Tahoma"), false, false},
        {"region values",
         {{"color", "#0000FF"},
          {"background-color", "#00FF00"},
          {"font-size", "x-large"},
          {"font-family", "Noto Sans"},
          {"font-style", "italic"},
          {"font-weight", "bold"}},
         {},
         kRed,
         kGreen,
         14,
         QStringLiteral("Noto Sans"),
         true,
         true},
        {"unusable region values take root's",
         {{"color", "transparent"}, {"font-size", ""}},
         {{"color", "#0000FF"}, {"font-size", "12pt"}, {"font-style", "italic"}},
         kRed,
         Qt::white,
         12,
         QStringLiteral("Tahoma"),
         true,
         false},
        {"nothing usable anywhere",
         {{"font-size", "12px"}, {"font-style", "oblique"}},
         {{"color", "bogus"},
          {"font-size", "huge"},
          {"background-color", ""},
          {"font-family", ""},
          {"font-style", "italic"}},
         Qt::black,
         Qt::white,
         8,
         QStringLiteral("Tahoma"),
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorMessage m;
        m.addFrame("ImgText");
        for (const auto& [name, value] : c.root) m.setRoot(name, QString::fromLatin1(value));
        for (const auto& [name, value] : c.region)
            m.setRegion(QStringLiteral("id1_text"), name, QString::fromLatin1(value));
        // Item 0 is the text whose region was styled above. The reference points into the
        // fixture's message and holds until the next case opens its package.
        const TextStyle& s = openEditor(m).frames.at(0).items.at(0).style;
        EXPECT_EQ(ToQColor(s.color), c.color);
        EXPECT_EQ(ToQColor(s.background), c.background);
        EXPECT_EQ(s.pointSize, c.points);
        EXPECT_EQ(s.family, c.family);
        EXPECT_EQ(s.italic, c.italic);
        EXPECT_EQ(s.bold, c.bold);
    }
}

TEST_F(Presented, EditorMessageFramesAndDurations) {
    EditorMessage m;
    m.addFrame("ImgTMT", QStringLiteral("2s"));
    m.addFrame("ImgTonM", QStringLiteral("7s"));
    const Message& message = openEditor(m);
    ASSERT_EQ(message.frames.size(), 2);
    // A description starts with the frame's number, the count of frames and the duration. Each
    // item follows in drawing order with its kind, file and rectangle, and pictures add their fit.
    // At 240x320 the 30% band is 96 high and the 40% band 128.
    EXPECT_EQ(DescribeFrame(message, 0),
              "1/2 2s: text id1_text1.txt 0,0 240x96; img id1_img1.jpg 0,96 240x128 meet; "
              "text id1_text2.txt 0,224 240x96");
    // The text band lies over the picture: it comes later in drawing order.
    EXPECT_EQ(DescribeFrame(message, 1),
              "2/2 7s: img id2_imgx.jpg 0,0 240x320 meet; text id2_textx.txt 0,80 240x160");
}

TEST_F(Presented, RegionsInPixelsGoThroughPercentAsOnTheEditorsCanvas) {
    EditorMessage m;
    m.addFrame("ImgText");
    // The editor's apply button leaves pixels; its canvas reads them back as whole percentages.
    m.setRegion(QStringLiteral("id1_text"), "left", QStringLiteral("79"));
    // Each value is cut twice, first to a whole percentage and then to whole pixels. 100 of 320 is
    // 31.25%, kept as 31%, and 31% of 320 is 99.2, which gives 99. Horizontal values go by the
    // width of 240, vertical ones by the height of 320.
    m.setRegion(QStringLiteral("id1_text"), "top", QStringLiteral("100"));
    m.setRegion(QStringLiteral("id1_text"), "width", QStringLiteral("120"));
    m.setRegion(QStringLiteral("id1_text"), "height", QStringLiteral("abc"));
    const Item& item = openEditor(m).frames.at(0).items.at(0);
    // 79 -> 32% -> 76; 100 -> 31% -> 99; 120 -> 50% -> 120; no height: the rest of the message.
    EXPECT_EQ(item.region.rect, QRect(76, 99, 120, 320 - 99));
}

TEST_F(Presented, MissingOrUndecodablePicturesAndTextsShowThePlaceholder) {
    EditorMessage m;
    m.addFrame("ImgTextImg");
    m.addFrame("ImgImgImg");
    m.pack(path(QStringLiteral("m.tms")));
    // The package loses its first picture and gets garbage for another and for nothing else.
    const QByteArray bytes = ReadAll(path(QStringLiteral("m.tms")));
    package::Writer writer;
    // Copies the package entry by entry, changing only what the test needs. The first frame loses
    // its text as well as its picture, so both kinds of missing item are covered, and the second
    // frame keeps one good picture beside the damaged one.
    for (const package::Entry& e : package::walk({bytes.constData(), std::size_t(bytes.size())}).entries) {
        if (e.name == "id1_img1.jpg" || e.name == "id1_text.txt") continue;
        if (e.name == "id2_img2.jpg")
            writer.add(e.name, "not a picture");
        else
            writer.add(e.name, e.content);
    }
    package::writePackageFile(path(QStringLiteral("m.tms")), writer.bytes());
    // Opening has to succeed despite the gaps: a lost entry is marked "(missing)" in the
    // description and keeps its region, and the frame count stays the same.
    const Message& message = open(path(QStringLiteral("m.tms")));
    EXPECT_EQ(
        DescribeFrame(message, 0),
        "1/2 5s: text id1_text.txt 0,0 240x160 (missing); img id1_img1.jpg 0,160 240x160 meet (missing)");

    // The first point lies in the text region and the second in the picture region, which starts
    // at row 160. Both sit three pixels in from a corner, so the placeholder must fill the region
    // and not just its middle.
    const QImage first = render(0);
    EXPECT_EQ(first.pixelColor(3, 3), PlaceholderColor());
    EXPECT_EQ(first.pixelColor(3, 163), PlaceholderColor());
    const QImage second = render(1);
    EXPECT_NE(second.pixelColor(120, 80), PlaceholderColor());  // the placeholder picture of the editor
    EXPECT_EQ(second.pixelColor(3, 163), PlaceholderColor());
}

// Documents made elsewhere: standard colours, names and units; each presents without an error.
TEST_F(Presented, DocumentsMadeElsewhere) {
    const QByteArray picture = SolidPicture({20, 20}, kGreen, "PNG");
    // Begins with the UTF-8 byte order mark, which marks the encoding and is not part of the text.
    const QByteArray words = "\xEF\xBB\xBFHello";
    const std::vector<std::pair<QByteArray, QByteArray>> media{{"pic.png", picture}, {"words.txt", words}};

    const Message& named = openRaw(
        "<smil><head><layout><root-layout width=\"176\" height=\"208\" background-color=\"#000080\"/>"
        "<region id=\"Image\" left=\"0\" top=\"0\" width=\"176\" height=\"144\" fit=\"meet\"/>"
        "<region id=\"Text\" left=\"0\" top=\"144\" width=\"176\" height=\"64\" "
        "background-color=\"#FF0000\"/>"
        "</layout></head><body><par dur=\"2000ms\"><img src=\"pic.png\" region=\"Image\"/>"
        "<text src=\"words.txt\" region=\"Text\"/></par><par dur=\"3s\"><text src=\"cid:words.txt\" "
        "region=\"Text\"/>"
        "</par></body></smil>",
        media);
    // Region ids such as "Image" and "Text" are not of the editor's form, so the colours of this
    // document are read as red, green, blue.
    EXPECT_FALSE(named.editorForm);
    EXPECT_EQ(named.size, QSize(176, 208));
    ASSERT_EQ(named.frames.size(), 2);
    EXPECT_EQ(named.frames[0].durationMs, 2000);
    EXPECT_EQ(named.frames[1].durationMs, 3000);
    EXPECT_EQ(DescribeFrame(named, 1), "2/2 3s: text cid:words.txt 0,144 176x64");
    QImage image = render(0);
    // The square picture fits the 176x144 region as 144x144, centred from column 16. Column 2 is
    // therefore still root background, while (88, 72) below is the middle of the picture.
    EXPECT_EQ(image.pixelColor(2, 2), kNavy);     // "#000080" is navy here, not maroon
    EXPECT_EQ(image.pixelColor(170, 200), kRed);  // and "#FF0000" red
    EXPECT_TRUE(Near(image.pixelColor(88, 72), kGreen));
    // Looks for the dark default text on the red region. Red fails the test by its own channel, so
    // only letters can fill the box.
    EXPECT_FALSE(InkBox(
                     image, [](QColor c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; },
                     QRect(0, 144, 176, 64))
                     .isEmpty());

    const Message& percent = openRaw(
        "<smil><head><layout><root-layout width=\"100%\" height=\"100%\"/>"
        "<region id=\"Text\" left=\"0\" top=\"50%\" width=\"100%\" height=\"50%\"/></layout></head>"
        "<body><par><text src=\"words.txt\" region=\"Text\"/></par></body></smil>",
        media);
    // A root-layout of 100% has no size to be a percentage of, so the reference size stands in.
    // The region's percentages are then taken from it: 50% of 320 puts the text at row 160.
    EXPECT_EQ(percent.size, QSize(kReferenceWidth, kReferenceHeight));
    EXPECT_EQ(DescribeFrame(percent, 0), "1/1 5s (default): text words.txt 0,160 240x160");

    const Message& noRoot = openRaw(
        "<smil><head><layout><region id=\"Image\" left=\"0px\" top=\"0px\" width=\"160px\" height=\"120px\"/>"
        "<region id=\"Text\" left=\"0\" top=\"120\" width=\"160\" height=\"40\"/></layout></head>"
        "<body><img src=\"pic.png\" region=\"Image\" dur=\"4s\"/><text src=\"words.txt\" region=\"Text\"/>"
        "</body></smil>",
        media);
    // Without a root-layout the message is as large as its regions reach: 160 wide, and 120 + 40 =
    // 160 high.
    EXPECT_EQ(noRoot.size, QSize(160, 160));
    EXPECT_EQ(DescribeFrame(noRoot, 0),
              "1/1 4s (items): img pic.png 0,0 160x120 hidden; text words.txt 0,120 160x40");
    // With no fit given the picture keeps its own 20x20 pixels at the region's top left, so (5, 5)
    // is inside it. The items stand in the body without a par and form a single frame, which takes
    // its 4 seconds from the picture's dur.
    EXPECT_TRUE(Near(render(0).pixelColor(5, 5), kGreen));

    const Message& nothing = openRaw(
        "<smil><body><seq><par dur=\"1.5\"><text src=\"words.txt\"/></par><par dur=\"soon\">"
        "<img src=\"PIC.PNG\" region=\"nowhere\"/><audio src=\"gone.amr\"/></par></seq></body></smil>",
        media);
    // With no layout at all, and likewise for a region name that is not defined, an item gets the
    // whole message area. A dur of "soon" cannot be read and gives the default, and the missing
    // audio is reported without costing the frame its picture.
    EXPECT_EQ(nothing.size, QSize(kReferenceWidth, kReferenceHeight));
    ASSERT_EQ(nothing.frames.size(), 2);
    EXPECT_EQ(DescribeFrame(nothing, 0), "1/2 1.5s: text words.txt 0,0 240x320");
    EXPECT_EQ(DescribeFrame(nothing, 1),
              "2/2 5s (default): img PIC.PNG 0,0 240x320 hidden; audio gone.amr (missing)");
    EXPECT_TRUE(Near(render(1).pixelColor(5, 5), kGreen));  // the name's case does not matter
}

TEST_F(Presented, ZIndexDecidesWhatLiesOnTop) {
    const Message& message = openRaw(
        "<smil><head><layout><root-layout width=\"100\" height=\"100\"/>"
        "<region id=\"A\" width=\"60\" height=\"60\" z-index=\"2\" fit=\"fill\"/>"
        "<region id=\"B\" left=\"40\" top=\"40\" width=\"60\" height=\"60\" fit=\"fill\"/>"
        "</layout></head><body><par dur=\"1s\"><img src=\"a.png\" region=\"A\"/><img src=\"b.png\" "
        "region=\"B\"/>"
        "</par></body></smil>",
        {{"a.png", SolidPicture({6, 6}, kRed, "PNG")}, {"b.png", SolidPicture({6, 6}, kBlue, "PNG")}});
    // B comes later in the document, yet without a z-index it ranks below A's 2, so the items are
    // sorted with B first and A painted over it.
    ASSERT_EQ(message.frames[0].items.size(), 2);
    EXPECT_EQ(message.frames[0].items[0].region.id, "B");
    const QImage image = render();
    // A covers columns and rows 0 to 59 and B 40 to 99. The points 50 and 59 are in the overlap,
    // 59 being its last pixel, and 60 is the first that belongs to B alone.
    EXPECT_EQ(image.pixelColor(50, 50), kRed);  // A over B
    EXPECT_EQ(image.pixelColor(59, 59), kRed);
    EXPECT_EQ(image.pixelColor(60, 60), kBlue);
}

TEST_F(Presented, FramesWithoutAUsableDurLastAsLongAsTheirLongestClip) {
    // The first frame has a clip of 7300 ms beside a video of unreadable bytes, which adds no
    // length. In the other two, "0s" and "indefinite" are not usable durations and no clip length
    // can be found, so both get the default.
    const QByteArray smil =
        "<smil><body><par><audio src=\"a.wav\"/><video src=\"v.3gp\"/></par><par dur=\"0s\"><text "
        "src=\"t.txt\"/>"
        "</par><par dur=\"indefinite\"><audio src=\"missing.amr\"/></par></body></smil>";
    WriteRawPackage(path(QStringLiteral("clips.tms")), smil,
                    {{"a.wav", SilentWav(7300)}, {"v.3gp", "v"}, {"t.txt", "t"}});
    const Message& message = open(path(QStringLiteral("clips.tms")));
    // Only the part before the first colon is compared: the frame's number, its duration and the
    // note of where that came from.
    EXPECT_EQ(DescribeFrame(message, 0).section(u':', 0, 0), "1/3 7.3s (clip)");
    EXPECT_EQ(message.frames[1].durationMs, kDefaultFrameMs);
    EXPECT_EQ(message.frames[2].durationMs, kDefaultFrameMs);
}

TEST(Durations, ClockValuesAsEveryProgramReadsThem) {
    // A bare number is seconds. Two fields are minutes and seconds, three are hours, minutes and
    // seconds, so "00:01:05.5" is 65500 ms. Fields after the first must stay below 60, hence
    // "1:75" and "1:60:00" are invalid. Long values are capped at a day: "100000h" gives 86400000.
    // In the kinds other than `Value` the time is 0, so callers must look at the kind to tell them
    // from "0s".
    const struct {
        const char* text;
        Clock::Kind kind;
        qint64 ms;
    } cases[] = {{"5s", Clock::Value, 5000},
                 {"2000ms", Clock::Value, 2000},
                 {"7", Clock::Value, 7000},
                 {"1.5s", Clock::Value, 1500},
                 {" 3s ", Clock::Value, 3000},
                 {"3S", Clock::Value, 3000},
                 {"0.5", Clock::Value, 500},
                 {".5s", Clock::Value, 500},
                 {"2.5e3ms", Clock::Value, 2500},
                 {"5 s", Clock::Value, 5000},
                 {"0:05", Clock::Value, 5000},
                 {"1:00:00", Clock::Value, 3600000},
                 {"00:01:05.5", Clock::Value, 65500},
                 {"0:01:30", Clock::Value, 90000},
                 {"2min", Clock::Value, 120000},
                 {"1h", Clock::Value, 3600000},
                 {"100000h", Clock::Value, 86400000},
                 {"0s", Clock::Value, 0},
                 {"indefinite", Clock::Indefinite, 0},
                 {" Indefinite ", Clock::Indefinite, 0},
                 {"", Clock::Absent, 0},
                 {"  ", Clock::Absent, 0},
                 {"1:75", Clock::Invalid, 0},
                 {"$10s", Clock::Invalid, 0},
                 {"abc", Clock::Invalid, 0},
                 {"-2s", Clock::Invalid, 0},
                 {"5x", Clock::Invalid, 0},
                 {"s", Clock::Invalid, 0},
                 {"1:2:3:4", Clock::Invalid, 0},
                 {"nan", Clock::Invalid, 0},
                 {"1:60:00", Clock::Invalid, 0}};
    for (const auto& c : cases) {
        const Clock clock = ParseClock(QString::fromLatin1(c.text));
        EXPECT_EQ(clock.kind, c.kind) << c.text;
        EXPECT_EQ(clock.ms, c.ms) << c.text;
    }
}

TEST(Colours, StandardDocumentsReadRedGreenBlue) {
    // Results are opaque colours with alpha in the top byte. Case, surrounding spaces, a trailing
    // semicolon and the three-digit form make no difference.
    EXPECT_EQ(StandardColor(QStringLiteral("#FF0000")), 0xFFFF0000u);
    EXPECT_EQ(StandardColor(QStringLiteral(" #f00; ")), 0xFFFF0000u);
    EXPECT_EQ(StandardColor(QStringLiteral("Red")), 0xFFFF0000u);
    EXPECT_EQ(StandardColor(QStringLiteral("rgb(0, 0, 255)")), 0xFF0000FFu);
    // "transparent" is a valid colour whose alpha is 0, unlike "bogus" and the null string, which
    // give no value. The comparison with 0 would fail for an empty result.
    EXPECT_EQ(StandardColor(QStringLiteral("transparent")), 0u);
    EXPECT_FALSE(StandardColor(QStringLiteral("bogus")));
    EXPECT_FALSE(StandardColor(QString()));
    // The editor's documents write the bytes blue, green, red; one decision per document.
    EXPECT_EQ(DocumentColor(QStringLiteral("#FF0000"), true), 0xFF0000FFu);
    EXPECT_EQ(DocumentColor(QStringLiteral("#FF0000"), false), 0xFFFF0000u);
    // Eight digits of this form name a system colour by index and are not taken as blue, green,
    // red bytes; the result is opaque black.
    EXPECT_EQ(DocumentColor(QStringLiteral("#FF000008"), true), 0xFF000000u);  // window text
}

TEST(Colours, EditorFormIsTheEditorsRegionIds) {
    // An editor id is "id", a number, "_" and a known name with its suffix, matched exactly:
    // "idx_img1", "id1_img" and an id with a trailing space all fail. One foreign id is enough to
    // refuse the whole document, while items without a region do not count against it. With no ids
    // to go by, a font-family on root-layout decides, and media without a region prove nothing.
    const struct {
        const char* body;
        const char* root;
        bool editor;
    } cases[] = {
        {"<par><text region=\"id1_text\"/><img region=\"id12_img1\"/><audio src=\"a\"/></par>", "", true},
        {"<par><img region=\"id3_imgx\"/><text region=\"id3_textx\"/><video region=\"id4_video\"/></par>", "",
         true},
        {"<par><text region=\"id2_text1\"/><text region=\"id2_text2\"/><img region=\"id2_img2\"/></par>", "",
         true},
        {"<par><text region=\"id1_text\"/><img region=\"Image\"/></par>", "", false},
        {"<par><text region=\"Text\"/></par>", "", false},
        {"<par><img region=\"id1_img\"/></par>", "", false},
        {"<par><img region=\"idx_img1\"/></par>", "", false},
        {"<par><img region=\"id1_img1 \"/></par>", "", false},
        {"", "font-family=\"Tahoma\"", true},
        {"<par><audio src=\"a\"/></par>", "", false},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        // The layout defines no regions, so the answer has to come from the ids the body's items
        // use and from the root-layout.
        const std::string text = std::string("<smil><head><layout><root-layout ") + c.root +
                                 "/></layout></head><body>" + c.body + "</body></smil>";
        ASSERT_TRUE(doc.load_string(text.c_str()));
        EXPECT_EQ(IsEditorForm(doc), c.editor) << text;
    }
}

TEST(Fit, PicturesTakeTheirPlaceByFit) {
    const QRect region(10, 20, 100, 100);
    // Meet takes the smaller of the two scales and centres the rest: 200x100 is halved to 100x50
    // and moved down by 25, to row 45.
    EXPECT_EQ(FitRect(region, {200, 100}, Fit::Meet), QRect(10, 45, 100, 50));
    EXPECT_EQ(FitRect(region, {30, 60}, Fit::Meet), QRect(35, 20, 50, 100));
    EXPECT_EQ(FitRect(region, {30, 60}, Fit::Fill), region);
    // Hidden and Scroll leave the picture at its own size at the region's top left, even where it
    // reaches beyond the region.
    EXPECT_EQ(FitRect(region, {30, 60}, Fit::Hidden), QRect(10, 20, 30, 60));
    EXPECT_EQ(FitRect(region, {300, 60}, Fit::Scroll), QRect(10, 20, 300, 60));
    // Slice takes the larger scale, so that the region is covered. Here that is 1, and the 100
    // surplus columns are split between both sides: 10 - 50 = -40.
    EXPECT_EQ(FitRect(region, {200, 100}, Fit::Slice), QRect(-40, 20, 200, 100));
    // A picture without a size gives no scale to work with and takes the region as it is.
    EXPECT_EQ(FitRect(region, {0, 0}, Fit::Meet), region);
}

TEST(MediaCache, TextsAreDecodedAsTheEditorReadsThem) {
    QTemporaryDir dir;
    // The same two characters in four encodings. The three Unicode files are recognised by their
    // byte order marks, and the one without a mark is read as GBK.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"gbk.txt", "\xC4\xE3\xBA\xC3"},
                 {"utf8.txt", "\xEF\xBB\xBF\xE4\xBD\xA0\xE5\xA5\xBD"},
                 {"utf16le.txt", QByteArray("\xFF\xFE\x60\x4F\x7D\x59", 6)},
                 {"utf16be.txt", QByteArray("\xFE\xFF\x4F\x60\x59\x7D", 6)}};
    // Made without a package source, so the item's file is taken as a path on disk.
    MediaCache cache;
    const auto text = [&](const QString& file) {
        Item item;
        item.file = file;
        return cache.text(item);
    };
    for (const auto& f : files) {
        WriteFile(dir.filePath(QString::fromLatin1(f.name)), f.bytes);
        EXPECT_EQ(text(dir.filePath(QString::fromLatin1(f.name))), QStringLiteral("你好")) << f.name;
    }
    // An absent file gives no text at all, which differs from an empty text; a directory in place
    // of a file is treated the same way.
    EXPECT_FALSE(text(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(text(dir.path()));
}

// A photo of 160x120 as stored, its left half red and its right half blue, with the EXIF
// orientation `orient`.
QByteArray TurnedPhoto(quint16 orient) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(kRed);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&image).fillRect(80, 0, 80, 120, kBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return WithOrientation(bytes, orient);
}

// Photos come out upright whatever their EXIF orientation, at full size and decoded at a scale.
TEST(PictureReader, ExifOrientationIsKept) {
    // The points are in quarters of each side. For orientation 6 red is at {2, 1}: in the upright
    // 120x160 picture that is (60, 40), the middle of the upper half.
    const struct {
        quint16 orient;
        QSize upright;
        QPoint red, blue;  // where the stored halves lie upright, in fractions of the sides times 4
    } cases[] = {
        {1, {160, 120}, {1, 2}, {3, 2}},  // as stored
        {6, {120, 160}, {2, 1}, {2, 3}},  // a quarter turn right: the left half on top
        {8, {120, 160}, {2, 3}, {2, 1}},  // a quarter turn left
        {3, {160, 120}, {3, 2}, {1, 2}},  // a half turn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orient);
        const QByteArray bytes = TurnedPhoto(c.orient);
        EXPECT_EQ(PictureSize(bytes), c.upright);
        // Asks once for the full size and once for a quarter of each side. The asked size refers
        // to the upright picture, so for a turned photo the sides must be swapped before a scale
        // is chosen for the stored one.
        for (const QSize asked : {QSize(), c.upright / 4}) {
            const QImage image = ReadPicture(bytes, asked);
            ASSERT_EQ(image.size(), asked.isValid() ? asked : c.upright);
            const auto at = [&](QPoint quarter) {
                return image.pixelColor(quarter.x() * image.width() / 4, quarter.y() * image.height() / 4);
            };
            // Tests for a clear lead of the channel and not for an exact colour, because JPEG
            // coding shifts the values slightly.
            EXPECT_TRUE(IsRedInk(at(c.red))) << at(c.red).name().toStdString();
            EXPECT_TRUE(IsBlueInk(at(c.blue))) << at(c.blue).name().toStdString();
        }
    }
}

// An EXIF block in `order` ("II" or "MM") of two image directories, each entry a tag, a type, a
// count and a SHORT value; an entry count of -1 says more entries than the block holds.
QByteArray ExifBlock(const char* order, const std::vector<std::array<quint32, 4>>& first,
                     const std::vector<std::array<quint32, 4>>& second = {}, bool cutShort = false) {
    const bool little = order[0] == 'I';
    QByteArray tiff(order, 2);
    // Writes the low `bytes` bytes of the value in the block's order: 42 in two bytes is 2A 00 for
    // "II" and 00 2A for "MM".
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff += char(little ? value >> (8 * i) : value >> (8 * (bytes - 1 - i)));
    };
    put(42, 2);
    // The offset of the first directory, counted from the order mark. The header is exactly these
    // 8 bytes, so the directory follows at once.
    put(8, 4);
    const auto directory = [&](const std::vector<std::array<quint32, 4>>& entries, bool last) {
        // With `cutShort` the count promises four entries more than are written, so a reader that
        // trusted it would run past the end of the block.
        put(quint32(entries.size()) + (cutShort ? 4 : 0), 2);
        for (const auto& e : entries) {
            put(e[0], 2);
            put(e[1], 2);
            put(e[2], 4);
            // A SHORT fills only the first half of the four-byte value field in either byte order,
            // so the padding has to come after it.
            put(e[3], 2);
            put(0, 2);
        }
        // The size is taken before these four bytes are added, so the 4 makes the offset point
        // just behind them. After a first directory with one entry the block has 8 + 2 + 12 = 22
        // bytes and 26 is written. Zero ends the chain.
        put(last ? 0 : quint32(tiff.size()) + 4, 4);
    };
    directory(first, second.empty());
    if (!second.empty()) directory(second, true);
    // The prefix is put in front only now, because the offsets inside count from the order mark.
    // The explicit length of 6 keeps the two zero bytes.
    return QByteArray("Exif\0\0", 6) + tiff;
}

// The turn a photo's EXIF orientation asks for is read as Qt's own reader reads it, in either
// byte order, from the first directory that has it; values out of range, of another type or count,
// and directories cut short ask for none.
TEST(PictureReader, ExifOrientationIsReadAsQtReadsIt) {
    const QByteArray jpeg = SolidPicture({40, 30}, kGreen);
    const quint32 kOrientation = 0x0112, kShort = 3, kLong = 4, kWidth = 0x0100;
    // Orientations 5 to 8 swap the sides, so 40x30 comes out as 30x40. The mirrored, flipped and
    // half-turned ones keep the size, which is why only the comparison with Qt can tell them from
    // an ignored tag.
    const struct {
        const char* name;
        QByteArray exif;
        QSize upright;
    } cases[] = {
        {"little-endian, turned right", ExifBlock("II", {{kOrientation, kShort, 1, 6}}), {30, 40}},
        {"big-endian, turned left", ExifBlock("MM", {{kOrientation, kShort, 1, 8}}), {30, 40}},
        {"mirrored", ExifBlock("MM", {{kOrientation, kShort, 1, 2}}), {40, 30}},
        {"flipped", ExifBlock("II", {{kOrientation, kShort, 1, 4}}), {40, 30}},
        {"half a turn", ExifBlock("MM", {{kOrientation, kShort, 1, 3}}), {40, 30}},
        {"flipped and turned", ExifBlock("II", {{kOrientation, kShort, 1, 5}}), {30, 40}},
        {"mirrored and turned", ExifBlock("MM", {{kOrientation, kShort, 1, 7}}), {30, 40}},
        {"after another entry",
         ExifBlock("II", {{kWidth, kShort, 1, 40}, {kOrientation, kShort, 1, 6}}),
         {30, 40}},
        {"in the second directory",
         ExifBlock("MM", {{kWidth, kShort, 1, 40}}, {{kOrientation, kShort, 1, 6}}),
         {30, 40}},
        {"zero", ExifBlock("II", {{kOrientation, kShort, 1, 0}}), {40, 30}},
        {"nine", ExifBlock("II", {{kOrientation, kShort, 1, 9}}), {40, 30}},
        {"a long", ExifBlock("II", {{kOrientation, kLong, 1, 6}}), {40, 30}},
        {"two values", ExifBlock("MM", {{kOrientation, kShort, 2, 6}}), {40, 30}},
        {"cut short", ExifBlock("II", {{kWidth, kShort, 1, 40}}, {}, true), {40, 30}},
        {"no TIFF order", QByteArray("Exif\0\0XX*\0\x08\0\0\0", 14), {40, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The segment's length field counts its own two bytes but not the marker. A block with one
        // entry has 32 bytes and gives 34, written as 00 22. The segment goes in right after the
        // two-byte start mark.
        const int length = int(c.exif.size()) + 2;
        const QByteArray bytes =
            jpeg.left(2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + c.exif + jpeg.mid(2);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader qt(&buffer, "jpeg");
        // Qt's reader supplies the expected turn from the same bytes, while the expected size
        // comes from the table.
        EXPECT_EQ(ReadJpegHeader(bytes).turn, qt.transformation());
        EXPECT_EQ(PictureSize(bytes), c.upright);
        EXPECT_EQ(ReadPicture(bytes).size(), c.upright);
    }
}

// A JPEG decodes at the smallest eighth that covers the size asked, other formats at the size of
// their proportions that covers it; never beyond the picture's own size.
TEST(PictureReader, DecodesAtTheSizeItIsDrawn) {
    const QByteArray jpeg = SolidPicture({1600, 1200}, kGreen);
    const QByteArray png = SolidPicture({1600, 1200}, kGreen, "PNG");
    // An eighth of 1600x1200 is 200x150. One more column asked needs two eighths, 400x300, and so
    // does a height of 300, although 400 is far wider than the 100 asked. The PNG row with the
    // same request reaches 400x300 through its proportions. The rows hold references; the array
    // made for "not a picture" lives as long as the table.
    const struct {
        const char* name;
        const QByteArray& bytes;
        QSize asked, decoded;
    } cases[] = {
        {"jpeg at an eighth", jpeg, {200, 150}, {200, 150}},
        {"jpeg a pixel over an eighth", jpeg, {201, 150}, {400, 300}},
        {"jpeg taller than asked", jpeg, {100, 300}, {400, 300}},
        {"jpeg whole", jpeg, {}, {1600, 1200}},
        {"jpeg asked beyond its size", jpeg, {3200, 100}, {1600, 1200}},
        {"png scaled", png, {200, 150}, {200, 150}},
        {"png proportions kept", png, {100, 300}, {400, 300}},
        {"png whole", png, {2000, 2000}, {1600, 1200}},
        {"no picture", "not a picture", {200, 150}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = ReadPicture(c.bytes, c.asked);
        EXPECT_EQ(image.size(), c.decoded);
        if (!image.isNull()) EXPECT_TRUE(Near(image.pixelColor(image.rect().center()), kGreen, 20));
    }
}

// The cache decodes a picture once for the sizes near the one asked, keeps within its bound the
// pictures drawn last, and reads a file's bytes only for a decode.
TEST(PictureCache, ReusesNearSizesAndStaysWithinItsBound) {
    const QByteArray jpeg = SolidPicture({1600, 1200}, kGreen);
    // 200 x 150 pixels of four bytes are 120000 bytes, so the cache below has room for three such
    // pictures.
    const qint64 eighth = QImage(200, 150, QImage::Format_RGB32).sizeInBytes();
    PictureCache cache(eighth * 3);
    int wholeReads = 0;
    // A positive `head` asks for just that many bytes from the start, anything else for the whole
    // file. Only whole reads are counted, as they stand for decodes.
    const PictureCache::Read read = [&](qint64 head) {
        wholeReads += head <= 0;
        return head > 0 ? jpeg.left(head) : jpeg;
    };
    const QImage first = cache.picture("a", {200, 150}, read);
    EXPECT_EQ(cache.size("a", read), QSize(1600, 1200));
    // Copies of a QImage share their cache key, so equal keys show that the stored picture was
    // handed out again and not an equal one decoded anew.
    EXPECT_EQ(cache.picture("a", {200, 150}, read).cacheKey(), first.cacheKey());
    EXPECT_EQ(cache.picture("a", {120, 90}, read).cacheKey(), first.cacheKey());  // within twice
    EXPECT_EQ(wholeReads, 1);
    // 200 is more than twice 90, so the stored picture counts as too large and the file is decoded
    // again. The outcome has the same size, since an eighth is the smallest scale a JPEG decodes
    // at.
    EXPECT_EQ(cache.picture("a", {90, 60}, read).size(), QSize(200, 150));  // another decode
    EXPECT_EQ(wholeReads, 2);
    for (const char* file : {"b", "c", "d", "e"}) cache.picture(file, {200, 150}, read);
    EXPECT_LE(cache.bytes(), eighth * 3);
    // The oldest went first; the last ones are still there.
    cache.picture("e", {200, 150}, read);
    // Two decodes of "a" and one each for "b" to "e" make six. Asking for "e" again added none,
    // whereas "a" has been pushed out by the later ones and costs the seventh.
    EXPECT_EQ(wholeReads, 6);
    cache.picture("a", {200, 150}, read);
    EXPECT_EQ(wholeReads, 7);
}

// Pictures shared by the threads that draw: asked for at once, or at sizes that decode alike, a
// photo is decoded once; other bytes, even of the same pixels, and sizes that decode otherwise are
// pictures of their own, as ReadPicture decodes them; within the bound the newest stay.
TEST(SharedPictures, DecodesOncePerBytesAndDecodedSize) {
    const QByteArray jpeg = SolidPicture({1600, 1200}, kGreen);
    // The same pixels, the bytes told apart by a comment after the start mark.
    const QByteArray copy = jpeg.left(2) + QByteArray("\xFF\xFE\x00\x04hi", 6) + jpeg.mid(2);
    const QByteArray turned = TurnedPhoto(6);  // 160x120 stored, upright 120x160
    SharedPictures pictures;
    // Sized in full before the threads start, so the references they hold stay valid. Each thread
    // writes only its own element, and the results are read after all have been joined.
    std::vector<QImage> atOnce(8);
    std::vector<std::thread> threads;
    for (QImage& image : atOnce) threads.emplace_back([&] { image = pictures.picture(jpeg, {200, 150}); });
    for (std::thread& t : threads) t.join();
    for (const QImage& image : atOnce) EXPECT_EQ(image.cacheKey(), atOnce[0].cacheKey());
    // For the turned photo an eighth is 15x20 upright. Asking for 10x20 therefore shares the
    // decode of 15x20, while 16x20 needs the next scale, 30x40.
    const struct {
        const char* name;
        const QByteArray& bytes;
        QSize asked;
        QSize sameAs;  // an ask that shares its decode; none: a picture of its own
    } cases[] = {
        {"a smaller ask of the same eighth", jpeg, {150, 100}, {200, 150}},
        {"a pixel over an eighth", jpeg, {201, 150}, {}},
        {"whole", jpeg, {}, {}},
        {"another file's bytes", copy, {200, 150}, {}},
        {"turned, asked upright", turned, {10, 20}, {15, 20}},
        {"turned, beyond its eighth", turned, {16, 20}, {}},
        {"no picture", "not a picture", {20, 20}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = pictures.picture(c.bytes, c.asked);
        EXPECT_EQ(image.size(), ReadPicture(c.bytes, c.asked).size());
        if (c.sameAs.isValid()) {
            EXPECT_EQ(image.cacheKey(), pictures.picture(c.bytes, c.sameAs).cacheKey());
        } else if (!image.isNull()) {
            // A null image has no pixels to share and is left out; any other must differ from the
            // first decode.
            EXPECT_NE(image.cacheKey(), atOnce[0].cacheKey());
        }
    }
    EXPECT_EQ(pictures.picture(copy, {200, 150}).pixelColor(100, 75), atOnce[0].pixelColor(100, 75));

    const qint64 eighth = QImage(200, 150, QImage::Format_RGB32).sizeInBytes();
    // Room for two of the four pictures that follow. Bytes added after the JPEG's end leave the
    // image as it was but make it another picture to the cache, so the loop fills it past its
    // bound.
    SharedPictures bounded(eighth * 2);
    QImage newest;
    for (const QByteArray& bytes : {jpeg, copy, jpeg + "1", jpeg + "2"})
        newest = bounded.picture(bytes, {200, 150});
    EXPECT_LE(bounded.bytes(), eighth * 2);
    // An equal key shows that the last picture survived the clearing and was not decoded again.
    EXPECT_EQ(bounded.picture(jpeg + "2", {200, 150}).cacheKey(), newest.cacheKey());
}

}  // namespace
