#pragma once
// PNG pictures decoded by libpng directly. Qt's image reader looks through every image format
// plugin before its first picture, which costs the editor's start more than decoding all of its
// palette pictures.

#include <QByteArray>
#include <QImage>

// The picture in `png` (ARGB32), or a null image when libpng cannot read it.
QImage DecodePng(const QByteArray& png);
