#pragma once
// A picture file put in place of a message's picture as the editor replaces one: shrunk to the
// region it is shown in when larger, proportions kept, and stored as baseline JPEG.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <memory>

class HeifPicture;

// A picture file a person chose: its upright size known before any pixel is decoded. Read by
// Qt's image readers, a JPEG by libjpeg's own scaling, a HEIF photo (whatever its name) by libheif.
// Every failure throws std::runtime_error naming the file and the reason: missing, unreadable, no
// picture, cut short, or too large. The reasons are in the user's language where the program
// loaded the picture catalogue (common/program/translations).
class PictureFile {
public:
    explicit PictureFile(const QString& path);
    ~PictureFile();

    // Upright size in pixels.
    QSize size() const { return size_; }

    // The upright picture at its own size, or stretched to `to`. A large JPEG is decoded by the
    // decoder's own scaling to the smallest size it offers at or above `to`, never in full.
    QImage decode(const QSize& to = QSize());

private:
    void openHeif();
    void openWithQt();
    QImage heifPixels() const;
    QImage jpegPixels(const QSize& to) const;
    [[noreturn]] void unreadable(const QString& reason) const;

    QString path_;
    QByteArray bytes_;
    QBuffer buffer_;
    QImageReader reader_;
    QImage decoded_;
    std::unique_ptr<HeifPicture> heif_;
    QSize size_;
    bool turned_ = false;
    bool jpeg_ = false;
};

// The size a picture of `picture` pixels is shrunk to for a region of `region` pixels: the
// picture's own when it fits on both sides, else the largest of its proportions inside the region,
// each side truncated toward zero and at least 1. `region` must not be empty when the picture does
// not fit.
QSize ShrunkToRegion(const QSize& picture, const QSize& region);

// The picture file at `path` as a JPEG at `quality` for a region of `region` pixels: decoded once,
// upright as its EXIF orientation says. Throws std::runtime_error as PictureFile does, and for a
// picture larger than an empty region.
QByteArray ReplacementJpeg(const QString& path, const QSize& region, int quality);
