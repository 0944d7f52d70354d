#include "composer/window/png_reader.h"

#include <png.h>

QImage DecodePng(const QByteArray& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), std::size_t(png.size()))) return {};
    // Bytes in this order whatever the machine's byte order; Qt converts it once below.
    image.format = PNG_FORMAT_RGBA;
    QImage out(int(image.width), int(image.height), QImage::Format_RGBA8888);
    // The stride counts components, which are bytes at 8 bits each.
    const bool read = !out.isNull() && png_image_finish_read(&image, nullptr, out.bits(),
                                                             png_int_32(out.bytesPerLine()), nullptr);
    png_image_free(&image);
    return read ? out.convertToFormat(QImage::Format_ARGB32) : QImage();
}
