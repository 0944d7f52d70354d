#pragma once
// JPEG photos decoded by libjpeg directly: at the scale the caller needs, straight into the layout
// the encoder and the painter take, so that a large photo is neither decoded in full nor converted
// on its way into a region.

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

// Decodes the JPEG `bytes` as Format_RGB32, as stored (no EXIF turn). With a valid `atLeast`, the
// decoder's own scaling (by n/8, n from 1 to 8) gives the smallest picture that still covers
// `atLeast` on both sides, or the whole picture when none is smaller. Grey, colour, CMYK and YCCK
// photos are read. Throws std::runtime_error with libjpeg's reason.
QImage DecodeJpeg(const QByteArray& bytes, const QSize& atLeast = QSize());

// What the header of a JPEG tells, read by libjpeg alone (no image plugin is loaded for it).
struct JpegHeader {
    QSize stored;  // as stored; invalid when the header cannot be read
    // The turn its EXIF orientation asks for, as Qt's reader reads it.
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
    QSize decoded;  // what DecodeJpeg gives for the upright size asked, as stored
};
// The header of the JPEG `bytes` (its first bytes do, up to the frame header), and the size it
// decodes to for covering `uprightAtLeast`.
JpegHeader ReadJpegHeader(const QByteArray& bytes, const QSize& uprightAtLeast = QSize());

// `image` as stored, turned upright as its EXIF orientation `turn` says: mirrored, then turned a
// quarter right, as Qt's reader does.
QImage TurnUpright(QImage image, QImageIOHandler::Transformations turn);
