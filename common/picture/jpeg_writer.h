#pragma once
// Pictures as the message carries them: baseline colour JPEG.

#include <QByteArray>
#include <QImage>

// Encodes `image` as a baseline (not progressive) JPEG with three YCbCr components at `quality`
// (clamped to 1..100). Transparent parts are composed on white first. Throws std::runtime_error
// with the encoder's reason when it fails (an empty image among them).
QByteArray EncodeJpeg(const QImage& image, int quality);
