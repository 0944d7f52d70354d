#pragma once
// PNG pictures decoded by libpng directly. Before its first picture, Qt's image reader reads the
// metadata of every image format plugin on the disk, work the editor's start can do without: its
// palette pictures are known to be PNG.

#include <QByteArray>
#include <QImage>

// The picture in `png` (ARGB32), or a null image when libpng cannot read it.
QImage DecodePng(const QByteArray& png);
