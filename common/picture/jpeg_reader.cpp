#include "common/picture/jpeg_reader.h"

#include "common/picture/jpeg_common.h"

#include <QTransform>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// A row of CMYK pixels turned into Format_RGB32 in place (both four bytes a pixel). JPEGs store
// CMYK inverted, as Photoshop writes them, so full ink is 0.
void cmykToRgb32(uchar* row, int width) {
    auto* out = reinterpret_cast<QRgb*>(row);
    for (int i = 0; i < width; ++i, row += 4) {
        const int k = row[3];
        out[i] = qRgb(k * row[0] / 255, k * row[1] / 255, k * row[2] / 255);
    }
}

// Runs the libjpeg calls; nothing with a destructor may live here, as an error jumps out of it.
bool decode(const QByteArray& bytes, const QSize& atLeast, QImage* out, char* reason) {
    jpeg_decompress_struct cinfo;
    JpegErrors err;
    cinfo.err = err.use();
    if (setjmp(err.jump)) {
        std::snprintf(reason, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg turns grey and colour into any RGB layout, CMYK and YCCK only into CMYK.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kJpegRgb32;
    if (atLeast.isValid()) {
        cinfo.scale_denom = 8;
        for (cinfo.scale_num = 1; cinfo.scale_num < 8; ++cinfo.scale_num) {
            jpeg_calc_output_dimensions(&cinfo);
            if (int(cinfo.output_width) >= atLeast.width() && int(cinfo.output_height) >= atLeast.height())
                break;
        }
    }
    jpeg_start_decompress(&cinfo);
    *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (out->isNull()) {
        std::snprintf(reason, JMSG_LENGTH_MAX, "not enough memory for %ux%u pixels", cinfo.output_width,
                      cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) cmykToRgb32(row, out->width());
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& bytes, const QSize& atLeast) {
    QImage image;
    char reason[JMSG_LENGTH_MAX] = {};
    if (!decode(bytes, atLeast, &image, reason))
        throw std::runtime_error(std::string("JPEG decoder: ") + reason);
    return image;
}

QImage TurnUpright(QImage image, QImageIOHandler::Transformations turn) {
    const bool mirror = turn & QImageIOHandler::TransformationMirror;
    const bool flip = turn & QImageIOHandler::TransformationFlip;
    if (mirror || flip) image = image.mirrored(mirror, flip);
    if (turn & QImageIOHandler::TransformationRotate90) image = image.transformed(QTransform().rotate(90));
    return image;
}
