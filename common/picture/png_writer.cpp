#include "common/picture/png_writer.h"

#include <png.h>
#include <zlib.h>

namespace {

void append(png_structp png, png_bytep data, size_t size) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(size));
}

void flush(png_structp) {}

// Runs the libpng calls; nothing with a destructor may live here, as an error jumps out of it.
bool write(const QImage& rgba, QByteArray* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append, flush);
    png_set_IHDR(png, info, png_uint_32(rgba.width()), png_uint_32(rgba.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The pixels are drawn in sRGB; a reader is told so.
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Each row against the one above, runs only: a frame's flat grounds and texts come out about as
    // small as at the default settings, in a fifth of the time, and a photo's in a sixth.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (int y = 0; y < rgba.height(); ++y) png_write_row(png, rgba.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

QByteArray EncodePng(const QImage& image) {
    // Bytes in this order whatever the machine's byte order, alpha not premultiplied.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return {};
    QByteArray bytes;
    // Encoded once, into a buffer that grows: asking for the size first would encode it twice.
    bytes.reserve(qsizetype(rgba.sizeInBytes() / 8));
    if (!write(rgba, &bytes)) return {};
    return bytes;
}
