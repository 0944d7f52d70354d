#pragma once
// Pictures read for drawing: decoded at the size they are drawn (a JPEG by libjpeg's own scaling,
// the other formats by Qt's reader), upright as their EXIF orientation says, and kept in a cache
// bounded in bytes, so that a 12-megapixel photo shown in a small region is neither decoded in full
// nor kept in full.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>

// The upright size of the picture in `bytes`, told by its header; invalid when it is no picture Qt
// or libjpeg reads. `bytes` may be the file's first bytes only: the header comes first.
QSize PictureSize(const QByteArray& bytes);

// The picture in `bytes`, upright. With a valid `atLeast` (upright pixels), a JPEG is decoded at the
// smallest of libjpeg's scales (n/8) that still covers it, any other format at the size of its
// proportions that covers it; never larger than the picture itself. A null image when it cannot be
// decoded.
QImage ReadPicture(const QByteArray& bytes, QSize atLeast = QSize());

// Decoded pictures by file and size, the least recently drawn dropped first once they take more
// than the bound.
class PictureCache {
public:
    explicit PictureCache(qint64 maxBytes = 48 << 20) : maxBytes_(maxBytes) {}

    // Reads a file's bytes: all of them, or with a positive `head` at least its first `head` bytes.
    using Read = std::function<QByteArray(qint64 head)>;

    // The upright size of the picture `file`; invalid when it is none. Its header is read once.
    QSize size(const QString& file, const Read& read);
    // The picture `file` decoded to cover `atLeast` (see ReadPicture); one decoded before that
    // covers it without being more than twice as large serves. A null image when unreadable.
    QImage picture(const QString& file, QSize atLeast, const Read& read);

    qint64 bytes() const { return bytes_; }

private:
    struct Decoded {
        QSize asked;  // what it was decoded for
        QImage image;
        quint64 used;
    };
    void trim();

    qint64 maxBytes_;
    qint64 bytes_ = 0;
    quint64 clock_ = 0;
    QHash<QString, QSize> sizes_;
    QHash<QString, QList<Decoded>> decoded_;
};
