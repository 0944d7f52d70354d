#include "common/picture/jpeg_writer.h"

#include "common/picture/jpeg_common.h"

#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// The picture as Format_RGB32, which libjpeg reads as it is, transparent parts on white. A picture
// already in that format (what the decoders give) is not converted.
QImage flatRgb32(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull()) return flat;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// Runs the libjpeg calls; nothing with a destructor may live here, as an error jumps out of it.
bool encode(const QImage& rgb, int quality, unsigned char** out, unsigned long* size, char* reason) {
    jpeg_compress_struct cinfo;
    JpegErrors err;
    cinfo.err = err.use();
    if (setjmp(err.jump)) {
        std::snprintf(reason, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = kJpegRgb32;
    jpeg_set_defaults(&cinfo);  // YCbCr, Huffman, sequential
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

QByteArray EncodeJpeg(const QImage& image, int quality) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw std::runtime_error("JPEG encoder: the picture is empty");
    const QImage rgb = flatRgb32(image);
    if (rgb.isNull()) throw std::runtime_error("JPEG encoder: not enough memory for the picture");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char reason[JMSG_LENGTH_MAX] = {};
    const bool ok = encode(rgb, quality < 1 ? 1 : quality > 100 ? 100 : quality, &out, &size, reason);
    QByteArray bytes;
    if (ok) bytes = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    if (!ok) throw std::runtime_error(std::string("JPEG encoder: ") + reason);
    return bytes;
}
