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
#include <future>
#include <memory>
#include <mutex>

// The upright size of the picture in `bytes`, told by its header; invalid when it is no picture Qt
// or libjpeg reads. `bytes` may be the file's first bytes only: the header comes first.
QSize PictureSize(const QByteArray& bytes);

// The picture in `bytes`, upright. With a valid `atLeast` (upright pixels), a JPEG is decoded at the
// smallest of libjpeg's scales (n/8) that still covers it, any other format at the size of its
// proportions that covers it; never larger than the picture itself. A null image when it cannot be
// decoded.
QImage ReadPicture(const QByteArray& bytes, QSize atLeast = QSize());

// What a cache of decoded pictures keeps at most by default: a few dozen photos at a phone's size.
constexpr qint64 kPictureCacheBytes = 48 << 20;

// Decoded pictures shared by the threads that draw, by their bytes and the size they decode to:
// a photo asked for at once by several threads (a frame's tile and the canvas, two frames showing
// copies of one file) is decoded once, the others waiting for it. The least recently asked are
// dropped once they take more than the bound.
class SharedPictures {
public:
    explicit SharedPictures(qint64 maxBytes = kPictureCacheBytes);

    // ReadPicture(bytes, atLeast), decoded once however many ask; on any thread.
    QImage picture(const QByteArray& bytes, QSize atLeast = QSize());
    qint64 bytes() const;

private:
    struct Key {
        quint64 a, b;  // the bytes' digest under two seeds of this process
        qint64 length;
        QSize decoded;
        bool operator==(const Key& o) const {
            return a == o.a && b == o.b && length == o.length && decoded == o.decoded;
        }
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.a, key.b, key.length); }
    struct Entry {
        std::shared_future<QImage> image;
        qint64 bytes = -1;  // while it is being decoded
        quint64 used = 0;
    };
    // Drops the least recently asked decoded ones but `kept` while they take more than the bound.
    void trim(const Key& kept);

    const qint64 maxBytes_;
    const size_t seedA_, seedB_;
    mutable std::mutex mutex_;
    qint64 bytes_ = 0;
    quint64 clock_ = 0;
    QHash<Key, Entry> entries_;
};

// Decoded pictures by file and size, the least recently drawn dropped first once they take more
// than the bound.
class PictureCache {
public:
    // With `shared`, pictures are decoded through it, and other threads' decodes of the same
    // bytes serve.
    explicit PictureCache(qint64 maxBytes = kPictureCacheBytes, std::shared_ptr<SharedPictures> shared = {})
        : maxBytes_(maxBytes), shared_(std::move(shared)) {}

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
    std::shared_ptr<SharedPictures> shared_;
    qint64 bytes_ = 0;
    quint64 clock_ = 0;
    QHash<QString, QSize> sizes_;
    QHash<QString, QList<Decoded>> decoded_;
};
