#include "common/picture/png_writer.h"

#include <png.h>

QByteArray EncodePng(const QImage& image) {
    // Bytes in this order whatever the machine's byte order, alpha not premultiplied.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return {};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(rgba.width());
    png.height = png_uint_32(rgba.height());
    png.format = PNG_FORMAT_RGBA;
    // The stride counts components, which are bytes at 8 bits each.
    const png_int_32 stride = png_int_32(rgba.bytesPerLine());
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, rgba.constBits(), stride, nullptr)) return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const bool written =
        png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.constBits(), stride, nullptr);
    png_image_free(&png);
    if (!written) return {};
    bytes.resize(qsizetype(size));
    return bytes;
}
