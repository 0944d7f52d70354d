#include "common/picture/picture_file.h"

#include "common/picture/jpeg_reader.h"
#include "common/picture/jpeg_writer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <stdexcept>

namespace {

// A picture larger than this (a quarter of a gigabyte decoded) is refused before it is decoded:
// a small file can claim an enormous size.
constexpr qint64 kMaxPixels = 64 * 1024 * 1024;
constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;

[[noreturn]] void refuse(const QString& path, const QString& why) {
    throw std::runtime_error(QStringLiteral("%1: %2").arg(path, why).toStdString());
}

// A JPEG whose last scan ends before its end marker: the decoder would fill the rest with grey
// and call it a success. Entropy-coded data never holds FF D9 (FF is stuffed), so the end marker
// must follow the start of the last scan.
bool jpegTruncated(const QByteArray& bytes) {
    const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return scan < 0 || bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan) < 0;
}

// A picture file: its upright size known before any pixel is decoded.
class PictureFile {
public:
    explicit PictureFile(const QString& path) : path_(path) {
        QFile file(path);
        const QFileInfo info(path);
        if (!info.exists()) refuse(path, QStringLiteral("no such file"));
        // A pipe would block the open, and a device may never end.
        if (!info.isFile()) refuse(path, QStringLiteral("not a regular file"));
        if (!file.open(QIODevice::ReadOnly)) refuse(path, file.errorString());
        if (file.size() > kMaxFileBytes) refuse(path, QStringLiteral("too large for a picture"));
        bytes_ = file.readAll();
        buffer_.setData(bytes_);
        buffer_.open(QIODevice::ReadOnly);
        reader_.setDevice(&buffer_);
        // The extension is tried first, the content decides when it does not match.
        reader_.setFormat(QFileInfo(path_).suffix().toLower().toLatin1());
        reader_.setAutoTransform(true);
        if (!reader_.canRead()) refuse(path, QStringLiteral("not a picture that can be read"));
        jpeg_ = bytes_.startsWith(QByteArrayView("\xFF\xD8\xFF", 3));
        if (jpeg_ && jpegTruncated(bytes_))
            refuse(path, QStringLiteral("cut short before the end of its picture data"));

        QSize raw = reader_.size();
        if (!reader_.supportsOption(QImageIOHandler::Size)) raw = QSize(-1, -1);
        if (!raw.isValid()) {  // the format tells its size only by decoding
            decoded_ = reader_.read();
            if (decoded_.isNull()) unreadable(reader_.errorString());
            size_ = decoded_.size();
        } else {
            // Rotated by its EXIF orientation, the picture is as wide as it is high on disk.
            turned_ = reader_.transformation() & QImageIOHandler::TransformationRotate90;
            size_ = turned_ ? raw.transposed() : raw;
        }
        if (size_.isEmpty())
            refuse(path,
                   QStringLiteral("the picture is empty: %1x%2").arg(size_.width()).arg(size_.height()));
        if (qint64(size_.width()) * size_.height() > kMaxPixels)
            refuse(path, QStringLiteral("too large: %1x%2 pixels").arg(size_.width()).arg(size_.height()));
    }

    // Upright size in pixels.
    QSize size() const { return size_; }

    // The upright picture at its own size, or stretched to `to`. A large JPEG is decoded by the
    // decoder's own scaling to the smallest size it offers at or above `to`, never in full.
    QImage decode(const QSize& to = QSize()) {
        QImage image = decoded_;
        if (image.isNull() && jpeg_) image = jpegPixels(to);
        if (image.isNull()) {
            image = reader_.read();
            if (image.isNull()) unreadable(reader_.errorString());
        }
        if (to.isValid() && image.size() != to)
            image = image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull()) refuse(path_, QStringLiteral("too large: out of memory"));
        return image;
    }

private:
    QImage jpegPixels(const QSize& to) const {
        const QSize onDisk = turned_ ? to.transposed() : to;
        QImage image;
        try {
            image = DecodeJpeg(bytes_, onDisk);
        } catch (const std::runtime_error& e) {
            unreadable(QString::fromUtf8(e.what()));
        }
        if (onDisk.isValid() && image.size() != onDisk)
            image = image.scaled(onDisk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return TurnUpright(image, reader_.transformation());
    }

    [[noreturn]] void unreadable(const QString& reason) const {
        refuse(path_, QStringLiteral("cannot be read as a picture: %1").arg(reason));
    }

    QString path_;
    QByteArray bytes_;
    QBuffer buffer_;
    QImageReader reader_;
    QImage decoded_;
    QSize size_;
    bool turned_ = false;
    bool jpeg_ = false;
};

}  // namespace

QSize ShrunkToRegion(const QSize& picture, const QSize& region) {
    const int pw = picture.width(), ph = picture.height(), W = region.width(), H = region.height();
    if (W >= pw && H >= ph) return picture;
    const double rw = double(pw) / W, rh = double(ph) / H;
    if (rw > rh) return {W, qMax(1, int(double(ph) * W / pw))};
    return {qMax(1, int(double(pw) * H / ph)), H};
}

QByteArray ReplacementJpeg(const QString& path, const QSize& region, int quality) {
    PictureFile file(path);
    const QSize own = file.size();
    const bool fits = region.width() >= own.width() && region.height() >= own.height();
    if (!fits && region.isEmpty())
        refuse(path, QStringLiteral("its region is %1x%2 pixels: no room for a picture")
                         .arg(region.width())
                         .arg(region.height()));
    const QImage bitmap = fits ? file.decode() : file.decode(ShrunkToRegion(own, region));
    try {
        return EncodeJpeg(bitmap, quality);
    } catch (const std::runtime_error& e) {
        refuse(path, QStringLiteral("cannot be written as JPEG: %1").arg(QString::fromUtf8(e.what())));
    }
}
