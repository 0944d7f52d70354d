// Draws the layout palette pictures and the placeholder picture into a folder:
//   make_pictures <output folder>
// The outputs are kept in resources/pictures/; run this again only to redraw them.

#include "composer/document/frame_layouts.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// Set from the table's kind text in layouts() and switched on in drawLayout(). Text is the one
// medium drawn differently when it overlaps the band before it.
enum class Media { Text, Picture, Video };

// One horizontal band of a layout, in percent of the screen height.
struct Band {
    Media media;
    int top;
    int height;
};

// The name doubles as the stem of the PNG file main writes. It points into the table's own text,
// which has to last as long as the list kept by layouts().
struct Layout {
    const char* name;
    std::vector<Band> bands;  // in drawing order: later bands lie above earlier ones
};

// A percent text of the layout table ("30%") as a number.
int percentOf(const char* text) { return QString::fromLatin1(text).chopped(1).toInt(); }

// The palette draws the layouts the editor makes frames from, so both read one table.
const std::vector<Layout>& layouts() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<Layout> all = [] {
        std::vector<Layout> drawn;
        for (const FrameLayout& layout : FrameLayouts()) {
            Layout l{layout.name, {}};
            for (const LayoutArea& area : layout.areas) {
                const QLatin1String kind(area.kind);
                // Whatever is neither "text" nor "img" becomes a film strip, so a new kind in the
                // table needs its own case here or it is drawn as video without complaint.
                const Media media = kind == QLatin1String("text")  ? Media::Text
                                    : kind == QLatin1String("img") ? Media::Picture
                                                                   : Media::Video;
                // percentOf drops the last character unseen, so table values must end in the
                // percent sign: "30%" gives 30, but a bare "30" would give 3.
                l.bands.push_back({media, percentOf(area.top), percentOf(area.height)});
            }
            drawn.push_back(std::move(l));
        }
        return drawn;
    }();
    return all;
}

const QColor kBody(0x37, 0x47, 0x4f);
const QColor kBodyEdge(0x26, 0x32, 0x38);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kInk(0x90, 0x9c, 0xa8);
const QColor kHeadingInk(0x54, 0x6e, 0x7a);
const QColor kSkyTop(0x9f, 0xd4, 0xf7);
const QColor kSkyBottom(0xe3, 0xf3, 0xfd);
const QColor kHillBack(0x81, 0xc7, 0x84);
const QColor kHillFront(0x38, 0x8e, 0x3c);
const QColor kSun(0xff, 0xb3, 0x00);
const QColor kFilm(0x26, 0x32, 0x38);
const QColor kFilmHole(0xcf, 0xd8, 0xdc);
const QColor kFilmFrame(0x45, 0x5a, 0x64);

// The screen is 44 x 60 so that every band edge (25, 30, 50, 70, 75 %) falls on a whole pixel.
const QRectF kBodyRect(13, 2, 54, 76);
// Lies 5 pixels inside the body at the sides and 8 at top and bottom, which leaves room for the
// speaker slot at y 6 and the home button at y 74.
const QRectF kScreen(18, 10, 44, 60);

// For a band with top 25 and height 50 on the 60-pixel screen starting at y 10, this gives y 10 +
// 15 = 25 and a height of 30.
QRectF bandRect(const QRectF& screen, const Band& band) {
    return QRectF(screen.left(), screen.top() + screen.height() * band.top / 100.0, screen.width(),
                  screen.height() * band.height / 100.0);
}

// Lines of grey strokes, the first one darker and shorter like a heading.
void drawText(QPainter& p, const QRectF& r, bool paper = true) {
    // Text over a picture passes false, since a white fill here would hide the translucent sheet
    // beneath the lines.
    if (paper) p.fillRect(r, kPaper);
    const qreal margin = r.height() >= 24 ? 4 : 3;
    const qreal pitch = 5;
    const qreal stroke = 2;
    const QRectF area = r.adjusted(4, margin, -4, -margin);
    // An 18-pixel band (30 %) has margins of 3, so 12 pixels remain: (12 - 2) / 5 truncates to 2,
    // plus 1 makes three lines. The lower bound keeps one line in a very low band.
    const int lines = qMax(1, int((area.height() - stroke) / pitch) + 1);
    const qreal used = (lines - 1) * pitch + stroke;
    // Centres the block of lines in the area. Half a stroke is added because the pen paints evenly
    // on both sides of y.
    qreal y = area.top() + (area.height() - used) / 2 + stroke / 2;
    // Line ends vary so the band reads as running text, not as a grid.
    static const qreal ends[] = {0.62, 1.0, 0.88, 1.0, 0.94, 0.70, 1.0, 0.84, 1.0, 0.56};
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < lines; ++i, y += pitch) {
        // With three or more lines the last one is cut short like the end of a paragraph; with
        // fewer, it would look like a stray dash.
        const bool last = i == lines - 1 && lines > 2;
        const qreal fraction = last ? 0.48 : ends[i % 10];
        QPen pen(i == 0 && lines > 1 ? kHeadingInk : kInk, stroke, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const qreal x0 = area.left() + 1;
        // One pixel is kept free at each end for the round caps, so even a full-length line stays
        // inside the area.
        const qreal x1 = area.left() + 1 + (area.width() - 2) * fraction;
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
    }
    p.restore();
}

// A small landscape: sky, sun and two hills, scaled to the band.
void drawPicture(QPainter& p, const QRectF& r) {
    p.save();
    // The hills reach past both sides of the band, so without the clip they would spill onto the
    // phone body.
    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, kSkyTop);
    sky.setColorAt(1, kSkyBottom);
    p.fillRect(r, sky);

    const qreal w = r.width();
    const qreal h = r.height();
    const qreal x = r.left();
    const qreal y = r.top();

    p.setPen(Qt::NoPen);
    p.setBrush(kSun);
    // The radius follows the band height within limits: 30 pixels give 3.9, while 15 would give
    // 1.95 and is raised to 2.5.
    const qreal sun = qBound<qreal>(2.5, h * 0.13, 6);
    p.drawEllipse(QPointF(x + w * 0.76, y + h * 0.30), sun, sun);

    QPolygonF back;
    back << QPointF(x + w * 0.30, y + h) << QPointF(x + w * 0.66, y + h * 0.36)
         << QPointF(x + w * 1.05, y + h);
    p.setBrush(kHillBack);
    p.drawPolygon(back);

    QPolygonF front;
    front << QPointF(x - w * 0.08, y + h) << QPointF(x + w * 0.32, y + h * 0.28)
          << QPointF(x + w * 0.74, y + h);
    p.setBrush(kHillFront);
    p.drawPolygon(front);
    p.restore();
}

// A film strip with a play button.
void drawVideo(QPainter& p, const QRectF& r) {
    p.save();
    p.setClipRect(r);
    p.fillRect(r, kFilm);

    // Sprocket holes down both edges.
    const qreal hole = 3;
    const qreal pitch = 6;
    const int holes = int((r.height() - 2) / pitch);
    // Centres the column of holes. A 30-pixel band gets 4 holes spanning 3 * 6 + 3 = 21 pixels,
    // which leaves 4.5 above and below.
    const qreal first = r.top() + (r.height() - (holes - 1) * pitch - hole) / 2;
    for (int i = 0; i < holes; ++i) {
        const qreal hy = first + i * pitch;
        p.fillRect(QRectF(r.left() + 1.5, hy, hole, hole), kFilmHole);
        p.fillRect(QRectF(r.right() - 1.5 - hole, hy, hole, hole), kFilmHole);
    }
    // The holes end 4.5 pixels in from each side, so an inset of 7 leaves a dark strip between
    // them and the frame.
    const QRectF frame = r.adjusted(7, 3, -7, -3);
    p.fillRect(frame, kFilmFrame);

    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal radius = qBound<qreal>(6, qMin(frame.width(), frame.height()) * 0.34, 10);
    const QPointF c = frame.center();
    p.setPen(QPen(QColor(255, 255, 255), 1.5));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(c, radius, radius);
    const qreal t = radius * 0.52;
    QPolygonF play;
    // The tip reaches further from the centre than the base does, which puts the triangle's centre
    // of mass almost on the circle's centre.
    play << QPointF(c.x() - t * 0.6, c.y() - t) << QPointF(c.x() - t * 0.6, c.y() + t)
         << QPointF(c.x() + t * 1.05, c.y());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawPolygon(play);
    p.restore();
}

// Text laid over a picture: a translucent sheet with a soft shadow.
void drawTextOverlay(QPainter& p, const QRectF& r) {
    p.save();
    // The shadow goes first and one pixel lower, so the sheet covers all of it but the bottom row.
    p.fillRect(r.translated(0, 1), QColor(0, 0, 0, 60));
    p.fillRect(r, QColor(255, 255, 255, 215));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), kInk);
    p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), kInk);
    p.restore();
    drawText(p, r, false);
}

QImage drawLayout(const Layout& layout) {
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; this clears them and leaves the area around the phone
    // see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);

    // Phone body with its speaker slot and home button.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kBodyEdge, 1));
    p.setBrush(kBody);
    // A one-pixel pen is centred on its path, so the half-pixel inset makes the straight edges
    // fill whole pixels instead of blurring over two.
    p.drawRoundedRect(kBodyRect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(35, 6), QPointF(45, 6));
    p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(40, 74), 2, 2);
    // The screen and bands have whole-pixel edges and are filled without smoothing. The band
    // painters switch it on between save and restore, so it does not leak into the next band.
    p.setRenderHint(QPainter::Antialiasing, false);

    p.fillRect(kScreen, kPaper);
    bool layered = false;
    for (size_t i = 0; i < layout.bands.size(); ++i) {
        const Band& band = layout.bands[i];
        const QRectF r = bandRect(kScreen, band);
        // Only the band just before is compared, so stacked bands must be listed from top to
        // bottom. After a band of 0 + 50, one starting at 50 is stacked, while one starting at 40
        // counts as an overlay.
        const bool overlay = i > 0 && layout.bands[i - 1].top + layout.bands[i - 1].height > band.top;
        layered = layered || overlay;
        switch (band.media) {
            case Media::Text:
                overlay ? drawTextOverlay(p, r) : drawText(p, r);
                break;
            case Media::Picture:
                drawPicture(p, r);
                break;
            case Media::Video:
                drawVideo(p, r);
                break;
        }
    }
    // A thin rule between stacked bands keeps neighbours of the same kind apart.
    for (const Band& band : layout.bands) {
        // A band at the very top has no neighbour above it, and one overlap anywhere in the layout
        // drops the rules for all its bands.
        if (band.top == 0 || layered) continue;
        const qreal y = kScreen.top() + kScreen.height() * band.top / 100.0;
        p.fillRect(QRectF(kScreen.left(), y, kScreen.width(), 1), kBody);
    }
    p.end();
    return image;
}

QFont cjkFont(int pixelSize, bool bold) {
    QFont font;
    // Families are tried in this order. Qt substitutes another font when none is installed, which
    // is why drawPlaceholder checks the outcome.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QImage drawPlaceholder() {
    QImage image(240, 320, QImage::Format_RGB32);
    image.fill(QColor(0xf4, 0xf7, 0xfa));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // A dashed drop zone: the whole picture asks to be replaced.
    QPen dash(QColor(0xb0, 0xbe, 0xc5), 2, Qt::DashLine, Qt::RoundCap);
    // Dash lengths count in pen widths, so at width 2 this means 8 pixels on and 6 off, before the
    // round caps lengthen each dash.
    dash.setDashPattern({4, 3});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(13, 13, 214, 294), 12, 12);

    // Picture glyph: a framed landscape.
    const QRectF glyph(76, 100, 88, 68);
    p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xff, 0xff, 0xff));
    p.drawRoundedRect(glyph, 8, 8);
    const QRectF inner = glyph.adjusted(8, 8, -8, -8);
    QPainterPath clip;
    clip.addRoundedRect(inner, 3, 3);
    p.save();
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb0, 0xbe, 0xc5));
    p.drawEllipse(QPointF(inner.left() + inner.width() * 0.74, inner.top() + inner.height() * 0.30), 6, 6);
    QPolygonF back;
    back << QPointF(inner.left() + inner.width() * 0.34, inner.bottom())
         << QPointF(inner.left() + inner.width() * 0.68, inner.top() + inner.height() * 0.42)
         << QPointF(inner.right() + 6, inner.bottom());
    p.setBrush(QColor(0xb0, 0xbe, 0xc5));
    p.drawPolygon(back);
    QPolygonF front;
    front << QPointF(inner.left() - 6, inner.bottom())
          << QPointF(inner.left() + inner.width() * 0.32, inner.top() + inner.height() * 0.30)
          << QPointF(inner.left() + inner.width() * 0.74, inner.bottom());
    p.setBrush(QColor(0x78, 0x90, 0x9c));
    p.drawPolygon(front);
    // Drops the clip along with the brush and pen; otherwise the badge, which overhangs the
    // glyph's corner, would be cut away.
    p.restore();

    // A plus badge on the glyph's corner.
    const QPointF badge(glyph.right() - 2, glyph.bottom() - 2);
    // The ring has the background's colour, so the badge looks cut out of the glyph's frame.
    p.setPen(QPen(QColor(0xf4, 0xf7, 0xfa), 3));
    p.setBrush(QColor(0x1e, 0x88, 0xe5));
    p.drawEllipse(badge, 13, 13);
    p.setPen(QPen(QColor(0xff, 0xff, 0xff), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(badge + QPointF(-6, 0), badge + QPointF(6, 0));
    p.drawLine(badge + QPointF(0, -6), badge + QPointF(0, 6));

    const QFont font = cjkFont(20, false);
    // QFontInfo tells which font was really picked, not the one asked for. A miss only prints a
    // warning, and the picture is still made.
    const QFontInfo info(font);
    if (!info.family().contains(QLatin1String("CJK")) && !info.family().contains(QLatin1String("WenQuanYi")))
        std::fprintf(stderr, "make_pictures: no CJK font found, using \"%s\"\n", qPrintable(info.family()));
    p.setFont(font);
    p.setPen(QColor(0x54, 0x6e, 0x7a));
    p.drawText(QRectF(0, 192, 240, 32), Qt::AlignCenter, QString::fromUtf8("点击替换图片"));
    p.end();
    return image;
}

// Baseline (not progressive) colour JPEG, the form the rest of the program writes and reads.
bool writeJpeg(const QImage& source, const QString& path, int quality) {
    // Gives three bytes per pixel in red, green, blue order, as input_components and JCS_RGB below
    // promise to libjpeg.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error handler must be in place before the compressor is created. The standard one prints
    // a message and exits the process on a fatal error, so such errors never come back as false.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and must come before the quality call, whose tables
    // it would otherwise overwrite.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg advances next_scanline itself with each row written, so the loop has no counter of
    // its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing flushes the last buffered bytes, so a full disk may show up only here.
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Fonts need a platform, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Checked after app is constructed, because Qt removes its own options, such as -platform,
    // from argc and argv first.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "make_pictures: cannot create %s\n", argv[1]);
        return 1;
    }

    // A failed picture does not stop the others; it only turns the exit status into 1 at the end.
    bool ok = true;
    for (const Layout& layout : layouts()) {
        const QString path = out.filePath(QString::fromLatin1(layout.name) + QStringLiteral(".png"));
        if (!drawLayout(layout).save(path, "PNG")) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    const QString nopic = out.filePath(QStringLiteral("nopic.jpg"));
    if (!writeJpeg(drawPlaceholder(), nopic, 85)) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(nopic));
        ok = false;
    }
    return ok ? 0 : 1;
}
