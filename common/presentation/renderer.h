#pragma once
// Paints a frame of a message: background, regions, texts and pictures by their fit, the video
// image the player shows now, and a neutral placeholder for media that are missing or unreadable.

#include "common/message/message.h"
#include "common/picture/picture_reader.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <future>
#include <memory>
#include <optional>

class QPainter;

namespace presentation {

using mms::Fit;
using mms::Frame;
using mms::Item;
using mms::ItemKind;
using mms::Message;

// A colour of the message as Qt paints it; invalid when absent.
QColor ToQColor(const mms::Color& color);

// The pictures and texts of a message's media, read from its files, or its package's entries
// where they lie when given its source: texts once, pictures at the size they are drawn, the
// least recently drawn dropped once they take more than a bound.
class MediaCache {
public:
    // With `pictures`, pictures are decoded through it: shared with the caches of other threads.
    explicit MediaCache(std::shared_ptr<const mms::MessageSource> source = {},
                        std::shared_ptr<SharedPictures> pictures = {});

    // Whether `item` has a file to read: its entry in the source, or its file.
    bool readable(const Item& item) const;
    // The upright size of the picture of `item`; invalid when it is missing or no picture.
    QSize pictureSize(const Item& item);
    // The picture of `item` decoded to cover `atLeast` pixels (its whole size when invalid); a
    // null image when it is missing or cannot be decoded.
    QImage picture(const Item& item, QSize atLeast = QSize());
    // Starts decoding the pictures of `frame` on worker threads, each at the size RenderFrame
    // draws it, so that the decoding runs alongside what comes before the drawing; picture()
    // waits for them.
    void decodeAhead(const Frame& frame);
    // The text of `item`, decoded as the editor reads text files (byte-order mark, else GB18030; of
    // an HTML file, its text); nothing when it cannot be read.
    const std::optional<QString>& text(const Item& item);

private:
    QString key(const Item& item) const;
    // Its file, or its entry's name.
    QString name(const Item& item) const;
    // Its bytes, or its first `head` ones; nothing when it cannot be read.
    std::optional<QByteArray> read(const Item& item, qint64 head) const;

    std::shared_ptr<const mms::MessageSource> source_;
    PictureCache pictures_;
    QHash<QString, std::optional<QString>> texts_;
    struct Ahead {
        QSize atLeast;
        std::shared_future<QImage> image;
    };
    QHash<QString, Ahead> ahead_;  // by key; taken by the first picture() that asks for that size
};

// What a player adds while a frame plays, by the item's index in the frame.
struct LiveMedia {
    QHash<int, QImage> video;  // the video image shown now
    QSet<int> failed;          // media the player could not play
};

// Paints frame `index` in message pixels from (0, 0), cut to the message; the painter's transform
// may scale it.
void PaintFrame(QPainter& painter, const Message& message, int index, MediaCache& media,
                const LiveMedia* live = nullptr);

// Decodes the pictures of frame `index` as painting it at the message's own size does, without
// painting: ready in `media`'s shared pictures for whoever paints it.
void DecodeFramePictures(const Message& message, int index, MediaCache& media);

// Frame `index` as an image of the message's own size.
QImage RenderFrame(const Message& message, int index, MediaCache& media, const LiveMedia* live = nullptr);

// Where a picture of `picture` pixels goes in `region` by `fit`; the region then cuts it.
QRect FitRect(const QRect& region, QSize picture, Fit fit);

// The placeholder's ground, for media that are missing or cannot be shown.
QColor PlaceholderColor();
// The ground of a video region while no video image is shown.
QColor VideoColor();

}  // namespace presentation
