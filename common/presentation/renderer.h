#pragma once
// Paints a frame of a message: background, regions, texts and pictures by their fit, the video
// image the player shows now, and a neutral placeholder for media that are missing or unreadable.

#include "common/message/message.h"

#include <QHash>
#include <QImage>
#include <QSet>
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

// The pictures and texts of a message's media, each read once, when first drawn.
class MediaCache {
public:
    // The picture in `file`; a null image when it is missing or cannot be decoded.
    const QImage& picture(const QString& file);
    // The text in `file`, decoded as the editor reads text files (byte-order mark, else GB18030; of
    // an HTML file, its text); nothing when it cannot be read.
    const std::optional<QString>& text(const QString& file);

private:
    QHash<QString, QImage> pictures_;
    QHash<QString, std::optional<QString>> texts_;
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

// Frame `index` as an image of the message's own size.
QImage RenderFrame(const Message& message, int index, MediaCache& media, const LiveMedia* live = nullptr);

// Where a picture of `picture` pixels goes in `region` by `fit`; the region then cuts it.
QRect FitRect(const QRect& region, QSize picture, Fit fit);

// The placeholder's ground, for media that are missing or cannot be shown.
QColor PlaceholderColor();
// The ground of a video region while no video image is shown.
QColor VideoColor();

}  // namespace presentation
