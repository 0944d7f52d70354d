// Messages as phones and gateways write them, drawn and timed: text colours given as params or by
// region, texts without a colour, a rule one pixel high, a video's first picture, files no frame
// shows, loops. Each is checked where a person sees it: the viewer's render, the editor's tiles,
// the video export, and the viewer's --info.
#include "common/message/check.h"
#include "common/presentation/renderer.h"
#include "composer/window/tile_pictures.h"
#include "tests/support/media_tools.h"
#include "tests/support/message_fixture.h"
#include "viewer/command_line.h"
#include "viewer/package_source.h"
#include "viewer/playback.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

namespace {

const QColor kYellow(255, 255, 0), kGreen(0, 255, 0), kWhite(255, 255, 255), kBlack(0, 0, 0), kRed(255, 0, 0),
    kNavy(0, 0, 128);

// A document of one layout: the root-layout's attributes, its regions, then its body.
QByteArray Smil(const QByteArray& root, const QByteArray& regions, const QByteArray& body,
                const QByteArray& bodyAttributes = {}) {
    return "<smil><head><layout><root-layout width=\"120\" height=\"90\" " + root + "/>" + regions +
           "</layout></head><body" + bodyAttributes + ">" + body + "</body></smil>";
}

// A clock whose calls come late: each one when told, at whatever time it is by then.
class LateClock : public Clock {
public:
    qint64 now() const override { return now_; }
    void wakeAt(qint64, std::function<void()> wake) override { wake_ = std::move(wake); }
    void callAt(qint64 t) {
        now_ = t;
        if (auto wake = std::exchange(wake_, {})) wake();
    }

private:
    qint64 now_ = 0;
    std::function<void()> wake_;
};

const QByteArray kTextRegion = R"(<region id="Text" left="0" top="0" width="120" height="90"/>)";

// Pixels of `image` within `area` close to `color`.
int CountNear(const QImage& image, QColor color, const QRect& area = {}, int tolerance = 60) {
    const QRect r = area.isNull() ? image.rect() : area & image.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += Near(image.pixelColor(x, y), color, tolerance);
    return n;
}

// The rows of `image` holding a pixel close to `color`: how tall what is drawn in it stands.
int InkHeight(const QImage& image, QColor color) {
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixelColor(x, y), color, 60)) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

class FieldRenders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    QString path(const QString& name) const { return temp.filePath(name); }

    // The package of `smil` and `media`, written and opened as the viewer opens it.
    QString pack(const QByteArray& smil, const std::vector<std::pair<QByteArray, QByteArray>>& media) {
        const QString file = path(QStringLiteral("field.tms"));
        WriteRawPackage(file, smil, media);
        return file;
    }

    int headless(const QStringList& args, QString* out = nullptr) {
        QString o, e;
        QTextStream os(&o), es(&e);
        const int code = RunHeadless(args, os, es, temp.path());
        EXPECT_EQ(e, "");
        if (out) *out = o;
        return code;
    }

    // Frame `frame` of the package at `file` as `Lumaret --render` writes it.
    QImage render(const QString& file, int frame = 0) {
        const QString png = path(QStringLiteral("frame%1.png").arg(frame));
        EXPECT_EQ(headless({"--render", QString::number(frame), png, file}), 0);
        return QImage(png);
    }

    // The editor's tile of the first frame of `smil`, with `media` in its working folder, at
    // `size`, by default the message's own.
    QImage tile(const QByteArray& smil, const std::vector<std::pair<QByteArray, QByteArray>>& media,
                QSize size = {120, 90}) {
        QTemporaryDir folder;
        for (const auto& [name, bytes] : media) WriteFile(folder.filePath(QString::fromUtf8(name)), bytes);
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_buffer(smil.constData(), std::size_t(smil.size())));
        TilePictures tiles([](const FrameLayout&) { return QImage(); });
        StartingMedia starting;
        starting.folder = folder.path() + u'/';
        const QVector<QImage> pictures = tiles.Pictures(doc, starting, size);
        return pictures.isEmpty() ? QImage() : pictures.first();
    }

    // The picture the video export of the package at `file` shows at `seconds`.
    QImage exported(const QString& file, double seconds) {
        const QString video = path(QStringLiteral("field.mp4"));
        EXPECT_EQ(headless({"--video", video, file}), 0);
        return Grab(video, seconds, path(QStringLiteral("grab.png")));
    }

    // A clip of 64x48 pixels, red for its first half second, then blue.
    QByteArray clip() {
        const QString file = path(QStringLiteral("clip.mp4"));
        Ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x48:d=0.5:r=25", "-f", "lavfi", "-i",
                "color=c=blue:s=64x48:d=0.5:r=25", "-filter_complex", "[0][1]concat=n=2:v=1:a=0[v]", "-map",
                "[v]", "-c:v", "libx264", "-pix_fmt", "yuv420p", file});
        return ReadAll(file);
    }

    QTemporaryDir temp;
};

// Each shape of received document, drawn where the viewer, the editor's tile and the video export
// draw it: the text stands out in the colour the sender meant, or in black or white against its
// ground when the sender named none.
TEST_F(FieldRenders, TextColoursAsPhonesWriteThem) {
    const QByteArray text = "HHHH HHHH";
    const struct {
        const char* name;
        QByteArray smil;
        QColor ink;                         // the text's colour as drawn
        int minHeight = 1, maxHeight = 90;  // how tall its letters stand
    } cases[] = {
        {"foreground-color param on a black root-layout",
         Smil(
             R"(background-color="#000000")", kTextRegion,
             R"(<par dur="1s"><text src="t.txt" region="Text"><param name="foreground-color" value="#FFFF00"/></text></par>)"),
         kYellow},
        {"the param names its colour in any letter case",
         Smil(
             R"(background-color="#000000")", kTextRegion,
             R"(<par dur="1s"><text src="t.txt" region="Text"><param name="Foreground-Color" value="#ffff00"/></text></par>)"),
         kYellow},
        {"the region's color",
         Smil(R"(background-color="#000000")",
              R"(<region id="Text" left="0" top="0" width="120" height="90" color="#00FF00"/>)",
              R"(<par dur="1s"><text src="t.txt" region="Text"/></par>)"),
         kGreen},
        {"no colour on a dark ground",
         Smil(R"(background-color="#000080")", kTextRegion,
              R"(<par dur="1s"><text src="t.txt" region="Text"/></par>)"),
         kWhite},
        {"no colour on a light region over a dark ground",
         Smil(R"(background-color="#000000")",
              R"(<region id="Text" left="0" top="0" width="120" height="90" background-color="#FFFFCC"/>)",
              R"(<par dur="1s"><text src="t.txt" region="Text"/></par>)"),
         kBlack},
        {"no colour on a see-through region over a dark ground",
         Smil(
             R"(background-color="navy")",
             R"(<region id="Text" left="0" top="0" width="120" height="90" background-color="transparent"/>)",
             R"(<par dur="1s"><text src="t.txt" region="Text"/></par>)"),
         kWhite},
        {"textsize param",
         Smil(
             R"(background-color="#000000")", kTextRegion,
             R"(<par dur="1s"><text src="t.txt" region="Text"><param name="textsize" value="x-large"/><param name="foreground-color" value="#FFFF00"/></text></par>)"),
         kYellow, 12},
        {"a textsize that says nothing known keeps the default size",
         Smil(
             R"(background-color="#000000")", kTextRegion,
             R"(<par dur="1s"><text src="t.txt" region="Text"><param name="textsize" value="normal"/></text></par>)"),
         kWhite, 1, 11},
    };
    const bool video = MissingVideoTools().isEmpty();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = pack(c.smil, {{"t.txt", text}});
        const QImage shown = render(file);
        ASSERT_EQ(shown.size(), QSize(120, 90));
        EXPECT_GT(CountNear(shown, c.ink), 20);
        EXPECT_GE(InkHeight(shown, c.ink), c.minHeight);
        EXPECT_LE(InkHeight(shown, c.ink), c.maxHeight);
        EXPECT_GT(CountNear(tile(c.smil, {{"t.txt", text}}), c.ink), 20);
        if (video) {
            // H.264 keeps colour at half the resolution: thin letters lose some of theirs.
            EXPECT_GT(CountNear(exported(file, 0.5), c.ink, {}, 100), 20);
        }
    }
}

// Pictures and videos as phones put them in a frame: a rule a few hundred pixels wide and one high
// stays a visible line; a video shows its first picture, not a placeholder.
TEST_F(FieldRenders, RulesAndVideosShowWhatTheyHold) {
    const QByteArray rule = SolidPicture(QSize(300, 1), kRed, "PNG");
    const QByteArray ruleSmil =
        Smil(R"(background-color="#FFFFFF")",
             R"(<region id="Image" left="0" top="20" width="120" height="40" fit="meet"/>)",
             R"(<par dur="1s"><img src="rule.png" region="Image"/></par>)");
    {
        SCOPED_TRACE("rule");
        const QImage shown = render(pack(ruleSmil, {{"rule.png", rule}}));
        EXPECT_GE(CountNear(shown, kRed, QRect(0, 39, 120, 1)), 110);
        EXPECT_EQ(CountNear(shown, kRed), CountNear(shown, kRed, QRect(0, 39, 120, 1)));  // one row only
        EXPECT_GE(CountNear(tile(ruleSmil, {{"rule.png", rule}}), kRed), 110);
    }

    const QString missing = MissingVideoTools();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    SCOPED_TRACE("video");
    const QString file = pack(Smil(R"(background-color="#FFFFFF")",
                                   R"(<region id="Video" left="0" top="0" width="120" height="90"/>)",
                                   R"(<par dur="1s"><video src="clip.mp4" region="Video"/></par>)"),
                              {{"clip.mp4", clip()}});
    const QImage shown = render(file);
    EXPECT_TRUE(Near(shown.pixelColor(60, 45), kRed, 40)) << shown.pixelColor(60, 45).name().toStdString();
    EXPECT_TRUE(Near(exported(file, 0.1).pixelColor(60, 45), kRed, 40));
    // A video no decoder reads is what the viewer shows for media it cannot play.
    const QImage broken = render(pack(Smil(R"(background-color="#FFFFFF")",
                                           R"(<region id="Video" left="0" top="0" width="120" height="90"/>)",
                                           R"(<par dur="1s"><video src="clip.mp4" region="Video"/></par>)"),
                                      {{"clip.mp4", "ftyp but no video at all"}}));
    EXPECT_EQ(broken.pixelColor(3, 3), presentation::PlaceholderColor());
}

// Files no frame shows are named on the last frame, by name and kind, and on no other.
TEST_F(FieldRenders, UnusedFilesAreNamedOnTheLastFrame) {
    const QByteArray smil = Smil(R"(background-color="#000080")", kTextRegion,
                                 R"(<par dur="1s"><text src="a.txt" region="Text"/></par>)"
                                 R"(<par dur="1s"><text src="a.txt" region="Text"/></par>)");
    const QString file = pack(smil, {{"a.txt", "x"},
                                     {"card.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Li;Wei\r\nEND:VCARD\r\n"},
                                     {"b.txt", "a second text"}});
    const OpenedPackage opened = OpenPackage(file, temp.path());
    EXPECT_EQ(mms::AttachmentLine(opened.message), "Attachments: card.vcf (vCard), b.txt (text)");
    // The check's rule: the same files are the ones it calls unused.
    int unused = 0;
    for (const mms::Finding& f :
         mms::CheckMessage(opened.message, mms::MessageSource::package(file)).findings)
        unused += f.text.startsWith("not used by the document");
    EXPECT_EQ(unused, 2);

    const QRect band(0, 75, 120, 15);
    const QImage last = render(file, 1), first = render(file, 0);
    EXPECT_GT(CountNear(last, presentation::PlaceholderColor(), band), 600);
    EXPECT_GT(CountNear(last, kBlack, band), 20);  // the line's letters
    EXPECT_EQ(CountNear(first, presentation::PlaceholderColor(), band), 0);
}

// A photo's tile is the viewer's render of its frame made small, pixel for pixel: both decode the
// photo at the size it is drawn, upright by its EXIF orientation, whatever its fit.
TEST_F(FieldRenders, TilesAreTheViewersRenderMadeSmall) {
    // Stored red at the top, blue at the bottom, taken a quarter turn right.
    QImage stored(1200, 1600, QImage::Format_RGB32);
    QPainter painter(&stored);
    QLinearGradient gradient(0, 0, 0, 1600);
    gradient.setColorAt(0, kRed);
    gradient.setColorAt(1, QColor(0, 0, 255));
    painter.fillRect(stored.rect(), gradient);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPG", 90);
    const QByteArray bytes = WithOrientation(jpeg, 6);
    for (const char* fit : {"meet", "fill", "slice", "hidden"}) {
        SCOPED_TRACE(fit);
        const QByteArray smil = Smil(
            R"(background-color="#FFFFFF")",
            QByteArray(R"(<region id="Image" left="10" top="5" width="100" height="60" fit=")") + fit +
                R"("/><region id="Text" left="0" top="65" width="120" height="25"/>)",
            R"(<par dur="1s"><img src="photo.jpg" region="Image"/><text src="t.txt" region="Text"/></par>)");
        const std::vector<std::pair<QByteArray, QByteArray>> media = {{"photo.jpg", bytes},
                                                                      {"t.txt", "照片 photo"}};
        const QImage small = tile(smil, media, {60, 45}).convertToFormat(QImage::Format_ARGB32);
        // Made small as the tile is: from the painter's own format.
        const QImage rendered = render(pack(smil, media))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                    .scaled(60, 45, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);
        int differs = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) differs += small.pixel(x, y) != rendered.pixel(x, y);
        EXPECT_EQ(differs, 0);
        // Upright: the gradient's red end is on the right once turned (cut off when hidden).
        if (QByteArrayView(fit) != "hidden") {
            EXPECT_GT(CountNear(small, kRed, {30, 2, 25, 20}, 80), 0);
            EXPECT_EQ(CountNear(small, kRed, {5, 2, 10, 20}, 80), 0);
        }
    }
}

// Tiles are drawn on worker threads only when wanted (in view), each once: one drawn is kept, not
// drawn again, and the window is told of each as it is done. A drawing started for the message
// before is never taken for the one the folder holds now.
TEST_F(FieldRenders, TilesAreDrawnInTheBackgroundWhenWanted) {
    QTemporaryDir folder;
    QByteArray body;
    const auto fill = [&](QColor colour) {
        for (int i = 0; i < 12; ++i)
            WriteFile(folder.filePath(QStringLiteral("p%1.png").arg(i)),
                      SolidPicture({40, 30}, colour, "PNG"));
    };
    fill(kGreen);
    for (int i = 0; i < 12; ++i)
        body += R"(<par dur="1s"><img src="p)" + QByteArray::number(i) + R"(.png" region="Image"/></par>)";
    const QByteArray smil =
        Smil({}, R"(<region id="Image" left="0" top="0" width="120" height="90" fit="fill"/>)", body);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(smil.constData(), std::size_t(smil.size())));
    TilePictures tiles([](const FrameLayout&) { return QImage(); });
    std::atomic<int> told{0};
    tiles.SetDrawn([&] { ++told; });
    StartingMedia starting;
    starting.folder = folder.path() + u'/';
    const auto drawn = [](const QVector<QImage>& pictures) {
        int n = 0;
        for (const QImage& p : pictures) n += !p.isNull();
        return n;
    };
    const TileRange firstTwo{0, 2};
    const QVector<QImage> started = tiles.Pictures(doc, starting, {60, 45}, QDeadlineTimer(0), firstTwo);
    ASSERT_EQ(started.size(), 12);
    EXPECT_LE(drawn(started), 2);
    QDeadlineTimer patience(10000);
    while (told < 2 && !patience.hasExpired()) QThread::msleep(1);
    const QVector<QImage> first = tiles.Pictures(doc, starting, {60, 45}, QDeadlineTimer(0), firstTwo);
    EXPECT_EQ(drawn(first), 2);
    EXPECT_FALSE(tiles.Pending());
    const QVector<QImage> all = tiles.Pictures(doc, starting, {60, 45});
    EXPECT_EQ(drawn(all), 12);
    EXPECT_FALSE(tiles.Pending());
    EXPECT_EQ(told, 12);  // the unwanted ones were not started before, none was drawn twice
    EXPECT_EQ(all[0].cacheKey(), first[0].cacheKey());
    EXPECT_TRUE(Near(all[11].pixelColor(30, 22), kGreen, 30));

    // Another message of the same document and names: what was drawn for the first is not taken.
    tiles.Forget();
    tiles.Pictures(doc, starting, {60, 45}, QDeadlineTimer(0), firstTwo);
    while (told < 14 && !patience.hasExpired()) QThread::msleep(1);
    tiles.Forget();
    fill(kRed);
    const QVector<QImage> other = tiles.Pictures(doc, starting, {60, 45});
    EXPECT_EQ(drawn(other), 12);
    for (const QImage& picture : other) EXPECT_TRUE(Near(picture.pixelColor(30, 22), kRed, 30));
}

// The start's early drawing from the package decodes the first frames' photos at the sizes their
// tiles decode them at: the tiles, drawn from the files once unpacked, decode only the others, and
// each shows its own photo.
TEST_F(FieldRenders, PhotosDecodedFromThePackageServeTheTiles) {
    const QColor colours[] = {kRed, kGreen, kNavy};
    std::vector<std::pair<QByteArray, QByteArray>> media;
    QByteArray body;
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "photo" + QByteArray::number(i) + ".jpg";
        media.emplace_back(name, SolidPicture({800, 600}, colours[i]));
        body += R"(<par dur="1s"><img src=")" + name + R"(" region="Image"/></par>)";
    }
    const QByteArray smil =
        Smil({}, R"(<region id="Image" left="10" top="5" width="100" height="60" fit="meet"/>)", body);
    auto pictures = std::make_shared<SharedPictures>();
    TilePictures::Prefetch(pack(smil, media), 2, pictures);
    QThreadPool::globalInstance()->waitForDone();
    const qint64 two = pictures->bytes();
    EXPECT_GT(two, 0);

    QTemporaryDir folder;
    for (const auto& [name, bytes] : media) WriteFile(folder.filePath(QString::fromUtf8(name)), bytes);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(smil.constData(), std::size_t(smil.size())));
    TilePictures tiles([](const FrameLayout&) { return QImage(); }, pictures);
    StartingMedia starting;
    starting.folder = folder.path() + u'/';
    const QVector<QImage> shown = tiles.Pictures(doc, starting, {120, 90});
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(pictures->bytes(), two / 2 * 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(shown[i].pixelColor(60, 35), colours[i], 40)) << i;
}

// Loops as phones write them: the whole show or one frame repeated a number of times, or until
// stopped; an indefinite loop counts once wherever a length is counted.
TEST_F(FieldRenders, RepeatsPlayAsWrittenAndCountOnce) {
    const QByteArray a = R"(<par dur="0.4s"><text src="t.txt" region="Text"/></par>)";
    const QByteArray b = R"(<par dur="0.6s"><text src="t.txt" region="Text"/></par>)";
    const struct {
        const char* name;
        QByteArray body;
        QVector<int> order;
        int loopFrom, loopTo;
        const char* info;  // --info's last line; empty when nothing repeats
        double seconds;    // the exported video's length
        QByteArray bodyAttributes = {};
    } cases[] = {
        {"seq repeated 4 times",
         R"(<seq repeatCount="4">)" + a + b + "</seq>",
         {0, 1, 0, 1, 0, 1, 0, 1},
         -1,
         -1,
         "frames 1-2 play 4 times; 4s in all",
         4},
        {"par repeated",
         a + R"(<par dur="0.6s" repeatCount=" 3 "><text src="t.txt" region="Text"/></par>)",
         {0, 1, 1, 1},
         -1,
         -1,
         "frame 2 plays 3 times; 2.2s in all",
         2.2},
        {"seq until stopped",
         R"(<seq repeatCount="indefinite">)" + a + b + "</seq>",
         {0, 1},
         0,
         2,
         "frames 1-2 repeat until stopped (counted once); 1s in all",
         1},
        {"a loop inside a repeat",
         R"(<seq repeatCount="2">)" + a + R"(<seq repeatCount="indefinite">)" + b + "</seq></seq>" + a,
         {0, 1, 0, 1, 2},
         1,
         2,
         "frames 1-2 play 2 times; frame 2 repeats until stopped (counted once); 2.4s in all",
         2.4},
        {"no count", R"(<seq repeatCount="often">)" + a + b + "</seq>", {0, 1}, -1, -1, "", 1},
        {"part of a pass",
         a + b,
         {0, 1, 0, 1},
         -1,
         -1,
         "frames 1-2 play 2 times; 2s in all",
         2,
         R"( repeatCount="2.5")"},
    };
    const bool video = MissingVideoTools().isEmpty();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = pack(
            Smil(R"(background-color="#FFFFFF")", kTextRegion, c.body, c.bodyAttributes), {{"t.txt", "x"}});
        const OpenedPackage opened = OpenPackage(file, temp.path());
        const mms::Timeline timeline = mms::PlayingOrder(opened.message);
        EXPECT_EQ(timeline.frames, c.order);
        EXPECT_EQ(timeline.loopFrom, c.loopFrom);
        EXPECT_EQ(timeline.loopTo, c.loopTo);

        QString info;
        EXPECT_EQ(headless({"--info", file}, &info), 0);
        const QStringList lines = info.trimmed().split(u'\n');
        EXPECT_EQ(lines.size(), opened.message.frames.size() + (*c.info ? 1 : 0)) << info.toStdString();
        if (*c.info) {
            EXPECT_EQ(lines.last(), c.info);
        }

        if (video) {
            const QString mp4 = path(QStringLiteral("loop.mp4"));
            EXPECT_EQ(headless({"--video", mp4, file}), 0);
            EXPECT_NEAR(Probe(mp4).duration, c.seconds, 0.1);
        }
    }
}

// Counts a sender could write to keep every program busy for days are bounded; every frame still
// plays, the last one too.
TEST_F(FieldRenders, HugeRepeatsStayBounded) {
    const QByteArray a = R"(<par dur="1s"><text src="t.txt" region="Text"/></par>)";
    const QString file =
        pack(Smil(R"(background-color="#FFFFFF")", kTextRegion,
                  R"(<seq repeatCount="1e9"><seq repeatCount="1000"><seq repeatCount="1000">)" + a +
                      "</seq></seq></seq>" + a),
             {{"t.txt", "x"}});
    const OpenedPackage opened = OpenPackage(file, temp.path());
    const mms::Timeline timeline = mms::PlayingOrder(opened.message);
    EXPECT_LE(timeline.frames.size(), mms::kMaxTimelineFrames + opened.message.frames.size());
    EXPECT_EQ(timeline.frames.count(0), timeline.frames.size() - 1);
    EXPECT_EQ(timeline.frames.last(), 1);
    int capped = 0;
    for (const mms::Finding& f : opened.message.findings) capped += f.text.contains("is taken as 100 times");
    EXPECT_EQ(capped, 3);
}

// The viewer plays a loop until stopped, showing a repeated frame anew each time, and skips the
// passes a late call has missed rather than showing each for no time.
TEST_F(FieldRenders, TheViewerLoopsUntilStopped) {
    mms::Timeline order;
    order.frames = {0, 1, 1, 2};
    order.loopFrom = 1;
    order.loopTo = 3;
    {
        SteppedClock clock;
        Playback p({1000, 500, 2000}, clock, order);
        QList<int> shown;
        QObject::connect(&p, &Playback::frameChanged, [&](int i) { shown << i; });
        p.play();
        clock.advanceTo(1000 + 500 * 6 - 1);
        EXPECT_EQ(shown, (QList<int>{1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(p.frame(), 1);
        EXPECT_TRUE(p.playing());
        // The reader moves on past the loop by hand; there it ends as any show does.
        p.goTo(3);
        EXPECT_EQ(p.frame(), 2);
        clock.advanceTo(clock.now() + 2000);
        EXPECT_TRUE(p.ended());
        EXPECT_FALSE(p.playing());
    }
    LateClock late;
    Playback p({1000, 500, 2000}, late, order);
    QList<int> shown;
    QObject::connect(&p, &Playback::frameChanged, [&](int i) { shown << i; });
    p.play();
    late.callAt(3600000 + 1250);  // an hour late: on the loop's own schedule all the same
    EXPECT_EQ(shown, (QList<int>{1}));
    EXPECT_EQ(p.position(), 1);
    EXPECT_EQ(p.remaining(), 250);
}

// An indefinite loop is a note for the check, never a warning or an error.
TEST_F(FieldRenders, TheCheckNotesAnIndefiniteLoop) {
    const QString file = pack(
        Smil(R"(background-color="#FFFFFF")", kTextRegion,
             R"(<seq repeatCount="indefinite"><par dur="1s"><text src="t.txt" region="Text"/></par></seq>)"),
        {{"t.txt", "x"}});
    const OpenedPackage opened = OpenPackage(file, temp.path());
    const mms::CheckReport report = mms::CheckMessage(opened.message, mms::MessageSource::package(file));
    EXPECT_EQ(report.exitStatus(), 0);
    EXPECT_TRUE(std::any_of(report.findings.cbegin(), report.findings.cend(), [](const mms::Finding& f) {
        return f.severity == mms::Severity::Note && f.text.contains("indefinite");
    }));
}

}  // namespace
