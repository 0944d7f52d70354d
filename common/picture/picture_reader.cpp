#include "common/picture/picture_reader.h"

#include "common/picture/jpeg_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <algorithm>
#include <stdexcept>

namespace {

// EXIF comes before the frame header in a JPEG, and both fit in this in nearly every photo.
constexpr qint64 kHeadBytes = 64 * 1024;

bool IsJpeg(const QByteArray& bytes) { return bytes.startsWith(QByteArrayView("\xFF\xD8\xFF", 3)); }

// The formats of a message told by their first bytes, so that Qt's reader loads that one decoder
// and does not try every installed one on the bytes (loading each, with its libraries, costs more
// than decoding a small picture). Empty: Qt's reader finds out.
QByteArray FormatOf(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG")) return "png";
    if (bytes.startsWith("GIF8")) return "gif";
    return {};
}

bool Turned(QImageIOHandler::Transformations turn) { return turn & QImageIOHandler::TransformationRotate90; }

// The picture's own size when `atLeast` is invalid or reaches beyond it on a side.
QSize Bounded(QSize atLeast, QSize upright) {
    if (!atLeast.isValid() || !upright.isValid() || atLeast.width() > upright.width() ||
        atLeast.height() > upright.height())
        return upright;
    return atLeast;
}

// What ReadPicture(bytes, atLeast) decodes a JPEG to, as stored, so that asks a decode of the same
// size serves share it; any other format by the ask itself.
QSize decodedSize(const QByteArray& bytes, QSize atLeast) {
    if (!atLeast.isValid() || !IsJpeg(bytes)) return atLeast;
    return ReadJpegHeader(bytes, atLeast).decoded;
}

}  // namespace

QSize PictureSize(const QByteArray& bytes) {
    // A JPEG by libjpeg itself: Qt's reader would load its image plugins for it.
    if (IsJpeg(bytes)) {
        const JpegHeader header = ReadJpegHeader(bytes);
        return Turned(header.turn) ? header.stored.transposed() : header.stored;
    }
    QByteArray copy = bytes;  // QBuffer wants a mutable array; the copy shares the bytes
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, FormatOf(bytes));
    reader.setAutoTransform(true);
    const QSize stored = reader.supportsOption(QImageIOHandler::Size) ? reader.size() : QSize();
    if (stored.isValid()) return Turned(reader.transformation()) ? stored.transposed() : stored;
    // A format that tells its size only by decoding.
    return reader.read().size();
}

QImage ReadPicture(const QByteArray& bytes, QSize atLeast) {
    if (IsJpeg(bytes)) {
        const QImageIOHandler::Transformations turn = ReadJpegHeader(bytes).turn;
        try {
            return TurnUpright(DecodeJpeg(bytes, Turned(turn) ? atLeast.transposed() : atLeast), turn);
        } catch (const std::runtime_error&) {
            return {};
        }
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, FormatOf(bytes));
    reader.setAutoTransform(true);
    const QImageIOHandler::Transformations turn = reader.transformation();
    if (atLeast.isValid() && reader.supportsOption(QImageIOHandler::Size)) {
        const QSize stored = reader.size();
        const QSize upright = Turned(turn) ? stored.transposed() : stored;
        if (upright.isValid()) {
            const QSize to = Bounded(upright.scaled(atLeast, Qt::KeepAspectRatioByExpanding), upright);
            // The reader scales as the picture is stored, then turns it.
            if (to != upright) reader.setScaledSize(Turned(turn) ? to.transposed() : to);
        }
    }
    return reader.read();
}

QSize PictureCache::size(const QString& file, const Read& read) {
    if (const auto it = sizes_.constFind(file); it != sizes_.constEnd()) return *it;
    QSize size = PictureSize(read(kHeadBytes));
    if (!size.isValid()) size = PictureSize(read(0));
    sizes_.insert(file, size);
    return size;
}

QImage PictureCache::picture(const QString& file, QSize atLeast, const Read& read) {
    const QSize natural = size(file, read);
    if (!natural.isValid()) return {};
    const QSize ask = Bounded(atLeast, natural);
    QList<Decoded>& list = decoded_[file];
    for (Decoded& d : list)
        if (d.asked.width() >= ask.width() && d.asked.height() >= ask.height() &&
            d.asked.width() <= 2 * ask.width() && d.asked.height() <= 2 * ask.height()) {
            d.used = ++clock_;
            return d.image;
        }
    const QByteArray bytes = read(0);
    const QSize at = ask == natural ? QSize() : ask;
    const QImage image = shared_ ? shared_->picture(bytes, at) : ReadPicture(bytes, at);
    list.append({ask, image, ++clock_});
    bytes_ += image.sizeInBytes();
    trim();
    return image;
}

void PictureCache::trim() {
    // The one just decoded stays, however large: it is being drawn.
    while (bytes_ > maxBytes_) {
        QString oldestFile;
        qsizetype oldest = -1;
        quint64 least = clock_;
        for (auto it = decoded_.cbegin(); it != decoded_.cend(); ++it)
            for (qsizetype i = 0; i < it->size(); ++i)
                if ((*it)[i].used < least) {
                    least = (*it)[i].used;
                    oldestFile = it.key();
                    oldest = i;
                }
        if (oldest < 0) return;
        QList<Decoded>& list = decoded_[oldestFile];
        bytes_ -= list[oldest].image.sizeInBytes();
        list.removeAt(oldest);
        if (list.isEmpty()) decoded_.remove(oldestFile);
    }
}

SharedPictures::SharedPictures(qint64 maxBytes)
    : maxBytes_(maxBytes),
      seedA_(size_t(QRandomGenerator::system()->generate64())),
      seedB_(size_t(QRandomGenerator::system()->generate64())) {}

qint64 SharedPictures::bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

QImage SharedPictures::picture(const QByteArray& bytes, QSize atLeast) {
    const QByteArrayView view(bytes);
    const Key key{qHash(view, seedA_), qHash(view, seedB_), bytes.size(), decodedSize(bytes, atLeast)};
    std::promise<QImage> decoding;
    std::shared_future<QImage> image;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = entries_.find(key);
        if (it != entries_.end()) {
            it->used = ++clock_;
            image = it->image;
        } else {
            entries_.insert(key, {decoding.get_future().share(), -1, ++clock_});
        }
    }
    // Decoded by another thread, or being decoded there: its picture, once it is done.
    if (image.valid()) return image.get();
    const QImage decoded = ReadPicture(bytes, atLeast);
    decoding.set_value(decoded);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->bytes = decoded.sizeInBytes();
        bytes_ += it->bytes;
        trim(key);
    }
    return decoded;
}

void SharedPictures::trim(const Key& kept) {
    while (bytes_ > maxBytes_) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->bytes >= 0 && !(it.key() == kept) &&
                (oldest == entries_.end() || it->used < oldest->used))
                oldest = it;
        if (oldest == entries_.end()) return;
        bytes_ -= oldest->bytes;
        entries_.erase(oldest);
    }
}
