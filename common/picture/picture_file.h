#pragma once
// A picture file put in place of a message's picture as the editor replaces one: shrunk to the
// region it is shown in when larger, proportions kept, and stored as baseline JPEG.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The size a picture of `picture` pixels is shrunk to for a region of `region` pixels: the
// picture's own when it fits on both sides, else the largest of its proportions inside the region,
// each side truncated toward zero and at least 1. `region` must not be empty when the picture does
// not fit.
QSize ShrunkToRegion(const QSize& picture, const QSize& region);

// The picture file at `path` as a JPEG at `quality` for a region of `region` pixels: decoded once,
// upright as its EXIF orientation says, a large JPEG by libjpeg's own scaling. Throws
// std::runtime_error naming the file and the reason: missing, unreadable, no picture, cut short,
// too large, or larger than an empty region.
QByteArray ReplacementJpeg(const QString& path, const QSize& region, int quality);
