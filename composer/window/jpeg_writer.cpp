/*
 * Compresses a picture to JPEG bytes in memory with libjpeg. EncodeJpeg flattens the picture to
 * RGB, then encode feeds it to libjpeg row by row. A libjpeg error comes back through onError and
 * setjmp as false with a reason, which EncodeJpeg throws as std::runtime_error.
 */
#include "composer/window/jpeg_writer.h"

#include <jpeglib.h>
#include <QPainter>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// libjpeg ends the process on an error unless the handler leaves; it jumps back to the encoder.
struct ErrorManager {
    // Must stay the first member: onError gets a pointer to pub and casts it back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr, int) {}  // warnings are not the user's business

// The picture as RGB bytes, transparent parts on white.
QImage flatRgb(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB32);
    // Without this fill the picture would blend with uninitialised pixels; black at half opacity
    // ends up mid-grey.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat.convertToFormat(QImage::Format_RGB888);
}

// Runs the libjpeg calls; nothing with a destructor may live here, as an error jumps out of it.
bool encode(const QImage& rgb, int quality, unsigned char** out, unsigned long* size, char* reason) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    // setjmp gives 0 when set and 1 when onError jumps back, so this block runs only after an
    // error. It stands before the first libjpeg call that can fail.
    if (setjmp(err.jump)) {
        std::snprintf(reason, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // YCbCr, Huffman, sequential
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // RGB888 rows are padded to 4 bytes (5 pixels take 15 bytes of a 16-byte row), so the
        // address comes from constScanLine. jpeg_write_scanlines advances next_scanline, which
        // ends the loop.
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
    const QImage rgb = flatRgb(image);
    if (rgb.isNull()) throw std::runtime_error("JPEG encoder: not enough memory for the picture");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char reason[JMSG_LENGTH_MAX] = {};
    // Quality is held to 1..100: 0 becomes 1, 150 becomes 100.
    const bool ok = encode(rgb, quality < 1 ? 1 : quality > 100 ? 100 : quality, &out, &size, reason);
    QByteArray bytes;
    if (ok) bytes = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    if (!ok) throw std::runtime_error(std::string("JPEG encoder: ") + reason);
    return bytes;
}
