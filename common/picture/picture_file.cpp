#include "common/picture/picture_file.h"

#include "common/picture/heif_reader.h"
#include "common/picture/jpeg_reader.h"
#include "common/picture/jpeg_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

// A picture larger than this (a quarter of a gigabyte decoded) is refused before it is decoded:
// a small file can claim an enormous size.
constexpr qint64 kMaxPixels = 64 * 1024 * 1024;
constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;

[[noreturn]] void refuse(const QString& text) { throw std::runtime_error(text.toStdString()); }

// A JPEG whose last scan ends before its end marker: the decoder would fill the rest with grey
// and call it a success. Entropy-coded data never holds FF D9 (FF is stuffed), so the end marker
// must follow the start of the last scan.
bool jpegTruncated(const QByteArray& bytes) {
    const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return scan < 0 || bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan) < 0;
}

struct Pictures {
    Q_DECLARE_TR_FUNCTIONS(Pictures)
};

}  // namespace

PictureFile::PictureFile(const QString& path) : path_(path) {
    QFile file(path);
    const QFileInfo info(path);
    if (!info.exists()) refuse(Pictures::tr("%1: no such file").arg(path));
    // A pipe would block the open, and a device may never end.
    if (!info.isFile()) refuse(Pictures::tr("%1: not a regular file").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        refuse(Pictures::tr("%1: %2", "the file cannot be opened").arg(path, file.errorString()));
    if (file.size() > kMaxFileBytes) refuse(Pictures::tr("%1: too large for a picture").arg(path));
    bytes_ = file.readAll();
    // A phone's photo is HEIF whatever its name says, and Qt has no reader for it here.
    if (IsHeif(bytes_))
        openHeif();
    else
        openWithQt();
    if (size_.isEmpty())
        refuse(
            Pictures::tr("%1: the picture is empty: %2x%3").arg(path).arg(size_.width()).arg(size_.height()));
    if (qint64(size_.width()) * size_.height() > kMaxPixels)
        refuse(Pictures::tr("%1: too large: %2x%3 pixels").arg(path).arg(size_.width()).arg(size_.height()));
}

PictureFile::~PictureFile() = default;

QImage PictureFile::decode(const QSize& to) {
    QImage image = heif_ ? heifPixels() : decoded_;
    if (image.isNull() && jpeg_) image = jpegPixels(to);
    if (image.isNull()) {
        image = reader_.read();
        if (image.isNull()) unreadable(reader_.errorString());
    }
    if (to.isValid() && image.size() != to)
        image = image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) refuse(Pictures::tr("%1: too large: out of memory").arg(path_));
    return image;
}

// libheif reads the boxes now and the pixels when asked; its size is already the upright one.
void PictureFile::openHeif() {
    try {
        heif_ = std::make_unique<HeifPicture>(bytes_);
    } catch (const std::runtime_error& e) {
        unreadable(QString::fromUtf8(e.what()));
    }
    size_ = heif_->size();
}

QImage PictureFile::heifPixels() const {
    try {
        return heif_->decode();
    } catch (const std::runtime_error& e) {
        unreadable(QString::fromUtf8(e.what()));
    }
}

void PictureFile::openWithQt() {
    buffer_.setData(bytes_);
    buffer_.open(QIODevice::ReadOnly);
    reader_.setDevice(&buffer_);
    // The extension is tried first, the content decides when it does not match.
    reader_.setFormat(QFileInfo(path_).suffix().toLower().toLatin1());
    reader_.setAutoTransform(true);
    if (!reader_.canRead()) refuse(Pictures::tr("%1: not a picture that can be read").arg(path_));
    jpeg_ = bytes_.startsWith(QByteArrayView("\xFF\xD8\xFF", 3));
    if (jpeg_ && jpegTruncated(bytes_))
        refuse(Pictures::tr("%1: cut short before the end of its picture data").arg(path_));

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
}

// A JPEG decoded once, by libjpeg at the smallest of its scales that covers `to`, scaled once to
// exactly `to` and then turned upright as its EXIF orientation says (mirrored, then turned a
// quarter right, as Qt's reader does); the encoder takes its pixels as they are.
QImage PictureFile::jpegPixels(const QSize& to) const {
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

void PictureFile::unreadable(const QString& reason) const {
    refuse(Pictures::tr("%1: cannot be read as a picture: %2").arg(path_, reason));
}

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
        refuse(Pictures::tr("%1: its region is %2x%3 pixels: no room for a picture")
                   .arg(path)
                   .arg(region.width())
                   .arg(region.height()));
    const QImage bitmap = fits ? file.decode() : file.decode(ShrunkToRegion(own, region));
    try {
        return EncodeJpeg(bitmap, quality);
    } catch (const std::runtime_error& e) {
        refuse(Pictures::tr("%1: cannot be written as JPEG: %2").arg(path, QString::fromUtf8(e.what())));
    }
}
