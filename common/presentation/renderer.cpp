/*
 * Draws one frame of a message, item by item, on a painter or into an image of the message's own
 * size. PaintFrame clips to the message and to each region and picks a helper by item kind;
 * FitRect decides where a picture lands, and a placeholder stands in for what cannot be read.
 * Bytes, texts and decoded pictures come through MediaCache, which finds an item by its file or
 * else by its entry in the message source. DecodeFramePictures and decodeAhead are optional steps
 * before drawing. MediaCache's methods take no lock, so one cache belongs to one thread at a time.
 */
#include "common/presentation/renderer.h"

#include "common/codepage/codepage.h"
#include "common/codepage/html_text.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace presentation {

namespace {

// Text files of a message are short; anything larger is not a message's text.
constexpr qint64 kMaxTextBytes = 1 << 20;
// Room between a text region's edge and its text.
constexpr int kTextMargin = 2;

// A picture outline with a mountain and a sun: "a picture belongs here".
void PaintPlaceholder(QPainter& p, const QRect& rect) {
    p.fillRect(rect, PlaceholderColor());
    const QColor ink(0xA0, 0xA0, 0xA0);
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inward, so that the one-pixel line covers the region's outermost pixels instead
    // of straddling its edge, where the clip would cut it.
    p.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    const int side = std::min({rect.width(), rect.height()}) / 3;
    // A region 35 pixels on its shorter side gives 35 / 3 = 11 and keeps just the ground and
    // outline; one of 36 gets the icon.
    if (side < 12) return;
    const QRectF icon(rect.center().x() - side / 2.0, rect.center().y() - side * 0.4, side, side * 0.8);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, std::max(1.0, side / 24.0)));
    p.drawRoundedRect(icon, side / 12.0, side / 12.0);
    QPainterPath hills;
    hills.moveTo(icon.left(), icon.bottom());
    hills.lineTo(icon.left() + icon.width() * 0.35, icon.top() + icon.height() * 0.45);
    hills.lineTo(icon.left() + icon.width() * 0.55, icon.top() + icon.height() * 0.7);
    hills.lineTo(icon.left() + icon.width() * 0.75, icon.top() + icon.height() * 0.5);
    hills.lineTo(icon.right(), icon.bottom());
    hills.closeSubpath();
    p.fillPath(hills, ink);
    p.setBrush(ink);
    p.drawEllipse(QPointF(icon.left() + icon.width() * 0.75, icon.top() + icon.height() * 0.25), side / 12.0,
                  side / 12.0);
    p.restore();
}

// A dark ground with a play sign: a video goes here.
void PaintVideoGround(QPainter& p, const QRect& rect) {
    p.fillRect(rect, VideoColor());
    // A 240x160 region gives 40: a sign 40 high, reaching 16 left and 20 right of the centre. With
    // a shorter side under 32 the ground stays plain.
    const double side = std::min(rect.width(), rect.height()) / 4.0;
    if (side < 8) return;
    const QPointF c = QRectF(rect).center();
    const QPointF triangle[] = {{c.x() - side * 0.4, c.y() - side / 2},
                                {c.x() - side * 0.4, c.y() + side / 2},
                                {c.x() + side * 0.5, c.y()}};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0xD0, 0xD0));
    p.drawPolygon(triangle, 3);
    p.restore();
}

// The text is laid out inside the margin; what runs past the region is cut by the clip PaintFrame
// has set. 8 points come to 8 * 96 / 72 = 10.67, so 11 pixels; the floor of 1 is there because
// QFont wants a pixel size above 0.
void PaintText(QPainter& p, const Message& message, const Item& item, const QString& text) {
    QFont font(item.style.family);
    // Points at the 96 dots per inch the messages were made on, whatever this screen has.
    font.setPixelSize(std::max(1, int(std::lround(item.style.pointSize * 96.0 / 72.0))));
    font.setItalic(item.style.italic);
    font.setBold(item.style.bold);
    p.setFont(font);
    p.setPen(QColor::fromRgba(mms::TextColor(message, item)));
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // Chinese has no spaces to break at; a long word breaks where it must.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A copy, as `text` is the one MediaCache keeps. CR LF must be replaced before the lone CR, or
    // each pair would end up as two line breaks.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    p.drawText(QRectF(item.region.rect).adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin), lines,
               option);
}

// The target rectangle may reach beyond the region (Slice, Scroll, Hidden), so the caller must
// have clipped to the region first.
void PaintPicture(QPainter& p, const QRect& region, const QImage& image, Fit fit) {
    p.drawImage(FitRect(region, image.size(), fit), image);
}

// The pixels a picture of `natural` size drawn in its region by its fit takes on a device of
// `device`.
QSize DrawnSize(const Item& item, QSize natural, const QTransform& device) {
    // Rounded up, so that the decoded picture is not asked for smaller than it is drawn: a 240x160
    // target on a device scaled by 1.5 asks for 360x240. Under a rotation this is the bounding
    // box.
    const QRect at = FitRect(item.region.rect, natural, item.region.fit);
    const QSizeF onDevice = device.mapRect(QRectF(at)).size();
    return {int(std::ceil(onDevice.width())), int(std::ceil(onDevice.height()))};
}

// Calls `take` with each picture of `frame` that RenderFrame draws and the size it draws it at on
// an image of the message's own size.
template <typename Take>
void ForEachDrawnPicture(const Frame& frame, MediaCache& media, const Take& take) {
    for (const Item& item : frame.items) {
        if (item.kind != ItemKind::Picture || item.region.rect.isEmpty()) continue;
        // The identity transform stands for the painter RenderFrame opens on its image. PaintStill
        // then arrives at the same size, which MediaCache::picture() needs to hand out a picture
        // decoded ahead.
        if (const QSize natural = media.pictureSize(item); natural.isValid())
            take(item, DrawnSize(item, natural, QTransform()));
    }
}

// A picture of the message drawn by its fit, decoded at the size it takes on the painter's device.
bool PaintStill(QPainter& p, const Item& item, MediaCache& media) {
    const QSize natural = media.pictureSize(item);
    if (!natural.isValid()) return false;
    // Placed by the natural size, not by the size of the decoded image, which may differ from it;
    // drawImage stretches the image to `at`.
    const QRect at = FitRect(item.region.rect, natural, item.region.fit);
    const QImage image = media.picture(item, DrawnSize(item, natural, p.deviceTransform()));
    if (image.isNull()) return false;
    p.drawImage(at, image);
    return true;
}

// A band along the bottom naming the files no frame shows, so that none goes unseen.
void PaintAttachments(QPainter& p, const Message& message) {
    const QString line = mms::AttachmentLine(message);
    if (line.isEmpty()) return;
    QFont font;
    // A message 320 high gives 16, held to 14; one 160 high gives 8, raised to 10.
    font.setPixelSize(std::clamp(message.size.height() / 20, 10, 14));
    const QFontMetrics metrics(font);
    // As many lines as the names take, up to a few; the frame stays mostly in view.
    constexpr int kMaxLines = 3;
    const int width = message.size.width() - 2 * kTextMargin;
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
    // Measured in a box of practically unlimited height, so that wrapping at the band's width
    // alone decides the result.
    const int needed = metrics.boundingRect(QRect(0, 0, width, 1 << 20), flags, line).height();
    const int height = std::min(needed, kMaxLines * metrics.lineSpacing()) + 2 * kTextMargin;
    const QRect band(0, message.size.height() - height, message.size.width(), height);
    const QColor ground = PlaceholderColor();
    p.save();
    // Text beyond the third line is cut here, as the band does not grow with it.
    p.setClipRect(band, Qt::IntersectClip);
    p.fillRect(band, ground);
    p.setFont(font);
    p.setPen(QColor::fromRgba(mms::ContrastingInk(ground.rgba())));
    p.drawText(band.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin), flags, line);
    p.restore();
}

}  // namespace

// Both pointers may be null: without `source` just the items with a file are readable, without
// `pictures` this cache decodes by itself.
MediaCache::MediaCache(std::shared_ptr<const mms::MessageSource> source,
                       std::shared_ptr<SharedPictures> pictures)
    : source_(std::move(source)), pictures_(kPictureCacheBytes, std::move(pictures)) {}

bool MediaCache::readable(const Item& item) const {
    if (!item.file.isEmpty()) return QFileInfo(item.file).isFile();
    return source_ && item.entry >= 0 && item.entry < int(source_->entries().size());
}

// Keys the pictures, the texts and the decodes under way, so items naming the same file or entry
// share them.
QString MediaCache::key(const Item& item) const {
    return item.file.isEmpty() ? QString::number(item.entry) : item.file;
}

QString MediaCache::name(const Item& item) const {
    if (!item.file.isEmpty() || !readable(item)) return item.file;
    return source_->entries().at(std::size_t(item.entry)).name;
}

// A `head` of 0 asks for everything, as PictureCache::Read has it; -1 is how the source is told
// the same. Failure comes back as nullopt from both origins, so callers need not catch
// MessageError.
std::optional<QByteArray> MediaCache::read(const Item& item, qint64 head) const {
    if (!readable(item)) return std::nullopt;
    if (item.file.isEmpty()) {
        try {
            return source_->read(item.entry, 0, head > 0 ? head : -1);
        } catch (const mms::MessageError&) {
            return std::nullopt;
        }
    }
    QFile f(item.file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Up to the file's size: a read of the whole bound would first make room for all of it.
    return head > 0 ? f.read(std::min(f.size(), head)) : f.readAll();
}

QSize MediaCache::pictureSize(const Item& item) {
    if (!readable(item)) return {};
    // A failed read becomes empty bytes, which give an invalid size; the cache remembers that too
    // and does not read the item again for its size.
    return pictures_.size(key(item), [&](qint64 head) { return read(item, head).value_or(QByteArray()); });
}

QImage MediaCache::picture(const Item& item, QSize atLeast) {
    if (!readable(item)) return {};
    // A picture decoded ahead serves once and for exactly the size it was decoded for; any other
    // size goes to the cache and leaves the entry in place. get() waits for the worker if it is
    // still decoding, and the image is copied out before its entry is erased.
    if (const auto it = ahead_.constFind(key(item)); it != ahead_.constEnd() && it->atLeast == atLeast) {
        const QImage image = it->image.get();
        ahead_.erase(it);
        return image;
    }
    return pictures_.picture(key(item), atLeast,
                             [&](qint64 head) { return read(item, head).value_or(QByteArray()); });
}

void MediaCache::decodeAhead(const Frame& frame) {
    ForEachDrawnPicture(frame, *this, [this](const Item& item, QSize atLeast) {
        // One decode per key: when a file is drawn twice at different sizes, the first size is
        // decoded ahead and the other is left to the cache.
        if (ahead_.contains(key(item))) return;
        // Read here: the decoder alone goes to the worker.
        std::optional<QByteArray> bytes = read(item, 0);
        if (!bytes) return;
        // The worker owns its bytes and calls ReadPicture directly, because `pictures_` has no
        // lock and must not be touched from a second thread.
        ahead_.insert(key(item),
                      {atLeast, std::async(std::launch::async, [bytes = std::move(*bytes), atLeast] {
                                    return ReadPicture(bytes, atLeast);
                                }).share()});
    });
}

// An unreadable item is remembered as nullopt, so it is not read again at each paint. The
// reference points into `texts_`; use it before asking for another text, which may insert there.
const std::optional<QString>& MediaCache::text(const Item& item) {
    const QString k = key(item);
    auto it = texts_.find(k);
    if (it != texts_.end()) return *it;
    std::optional<QString> text;
    if (const std::optional<QByteArray> bytes = read(item, kMaxTextBytes))
        text = codepage::decodeTextItem(*bytes, name(item));
    return *texts_.insert(k, text);
}

QRect FitRect(const QRect& region, QSize picture, Fit fit) {
    switch (fit) {
        case Fit::Meet:
            return mms::MeetRect(region, picture);
        case Fit::Fill:
            return region;
        case Fit::Slice: {
            if (picture.isEmpty()) return region;
            // The larger ratio covers both sides: a 100x100 picture in a 200x100 region has ratios
            // 2 and 1, becomes 200x200 and starts 50 above the region. Rounding up keeps a strip
            // from staying uncovered.
            const double scale = std::max(double(region.width()) / picture.width(),
                                          double(region.height()) / picture.height());
            const QSize size(int(std::ceil(picture.width() * scale)),
                             int(std::ceil(picture.height() * scale)));
            return {region.x() + (region.width() - size.width()) / 2,
                    region.y() + (region.height() - size.height()) / 2, size.width(), size.height()};
        }
        case Fit::Scroll:
        case Fit::Hidden:
            break;
    }
    return {region.topLeft(), picture};
}

// fromRgba keeps the alpha, which QColor's constructor from a QRgb would drop.
QColor ToQColor(const mms::Color& color) { return color ? QColor::fromRgba(*color) : QColor(); }

QColor PlaceholderColor() { return {0xE4, 0xE4, 0xE4}; }
QColor VideoColor() { return {0x30, 0x30, 0x30}; }

void PaintFrame(QPainter& painter, const Message& message, int index, MediaCache& media,
                const LiveMedia* live) {
    const QRect whole(QPoint(), message.size);
    painter.save();
    // Intersecting keeps whatever clip the caller has already set on the painter.
    painter.setClipRect(whole, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(whole, ToQColor(message.background));
    if (index >= 0 && index < message.frames.size()) {
        const QVector<Item>& items = message.frames[index].items;
        for (int i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            const QRect& rect = item.region.rect;
            if (item.kind == ItemKind::Audio || rect.isEmpty()) continue;
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
            if (item.region.background) painter.fillRect(rect, ToQColor(item.region.background));
            // `live` is indexed by position in the frame's items, with the skipped audio and empty
            // regions counted.
            const bool failed = live && live->failed.contains(i);
            switch (item.kind) {
                case ItemKind::Text: {
                    const std::optional<QString>& text = media.text(item);
                    if (text && !failed)
                        PaintText(painter, message, item, *text);
                    else
                        PaintPlaceholder(painter, rect);
                    break;
                }
                case ItemKind::Picture: {
                    if (failed || !PaintStill(painter, item, media)) PaintPlaceholder(painter, rect);
                    break;
                }
                case ItemKind::Video: {
                    if (failed || !media.readable(item)) {
                        PaintPlaceholder(painter, rect);
                    } else if (live && live->video.contains(i) && !live->video[i].isNull()) {
                        PaintPicture(painter, rect, live->video[i], item.region.fit);
                    } else {
                        PaintVideoGround(painter, rect);
                    }
                    break;
                }
                case ItemKind::Audio:
                    break;
            }
            painter.restore();
        }
        // An index out of range leaves the background alone, without this band; so does a message
        // with no frames.
        if (index == message.frames.size() - 1) PaintAttachments(painter, message);
    }
    painter.restore();
}

void DecodeFramePictures(const Message& message, int index, MediaCache& media) {
    if (index < 0 || index >= message.frames.size()) return;
    // The returned images are dropped: the point is to have `pictures_` hold them, within its
    // bound, when the frame is painted.
    ForEachDrawnPicture(message.frames[index], media,
                        [&media](const Item& item, QSize atLeast) { media.picture(item, atLeast); });
}

QImage RenderFrame(const Message& message, int index, MediaCache& media, const LiveMedia* live) {
    QImage image(message.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and a translucent background would blend with it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintFrame(painter, message, index, media, live);
    // Ended before the return, so that the image is not handed out with a painter still active on
    // it.
    painter.end();
    return image;
}

}  // namespace presentation
