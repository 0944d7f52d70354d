#pragma once
// Pictures encoded as PNG by libpng directly: Qt's image writer loads every image format plugin on
// the disk, with their libraries, before it writes its first picture, which costs a short command
// more than all its own work.

#include <QByteArray>
#include <QImage>

// `image` as a PNG file with its alpha channel; empty when it cannot be encoded.
QByteArray EncodePng(const QImage& image);
