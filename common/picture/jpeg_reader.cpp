/*
 * Decodes JPEGs through libjpeg, at a reduced scale when the caller names a size to cover. One
 * routine serves both entry points: it either stops after the header, reporting sizes and the EXIF
 * turn, or goes on to fill an image row by row. Pixels come out as stored, so turning them upright
 * is a separate step for the caller. libjpeg errors jump back into that routine and become a false
 * result, which DecodeJpeg throws and ReadJpegHeader answers with an empty header.
 */
#include "common/picture/jpeg_reader.h"

#include "common/picture/jpeg_common.h"

#include <QTransform>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// A row of CMYK pixels turned into Format_RGB32 in place (both four bytes a pixel). JPEGs store
// CMYK inverted, as Photoshop writes them, so full ink is 0.
void cmykToRgb32(uchar* row, int width) {
    auto* out = reinterpret_cast<QRgb*>(row);
    for (int i = 0; i < width; ++i, row += 4) {
        // With ink inverted, k = 255 keeps the other channels as they are and k = 0 gives black.
        // All four bytes are read before the pixel is written over them.
        const int k = row[3];
        out[i] = qRgb(k * row[0] / 255, k * row[1] / 255, k * row[2] / 255);
    }
}

// With a valid `atLeast`, the smallest of the decoder's scales (n/8) that still covers it.
void chooseScale(jpeg_decompress_struct& cinfo, const QSize& atLeast) {
    if (!atLeast.isValid()) return;
    cinfo.scale_denom = 8;
    // For 1000x700 out of 4000x3000, 1/8 gives 500x375 and 2/8 gives 1000x750, which covers it.
    // When no smaller scale does, the loop ends at 8/8, the full size.
    for (cinfo.scale_num = 1; cinfo.scale_num < 8; ++cinfo.scale_num) {
        jpeg_calc_output_dimensions(&cinfo);
        if (int(cinfo.output_width) >= atLeast.width() && int(cinfo.output_height) >= atLeast.height()) break;
    }
}

// The EXIF orientation's turn in the EXIF segment's `data`, read as Qt's reader reads it: the first
// orientation entry of up to ten image directories, one SHORT from 1 to 8; none otherwise.
QImageIOHandler::Transformations exifTurn(const JOCTET* data, unsigned length) {
    using T = QImageIOHandler;
    // Six bytes of "Exif" prefix and the eight-byte TIFF header; the offsets inside count from the
    // TIFF header.
    if (length < 6 + 8) return T::TransformationNone;
    const JOCTET* tiff = data + 6;
    const std::size_t size = length - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return T::TransformationNone;
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
    };
    const auto u32 = [&](std::size_t at) {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    if (u16(2) != 42) return T::TransformationNone;
    std::size_t ifd = u32(4);
    // The limit also ends a chain of directories that points back to itself.
    for (int directories = 0; ifd != 0 && directories < 10; ++directories) {
        if (ifd < 8 || ifd + 2 > size) break;
        const std::size_t entries = u16(ifd);
        for (std::size_t i = 0; i < entries; ++i) {
            // Each entry takes 12 bytes: tag at 0, type at 2, count at 4, value at 8.
            const std::size_t at = ifd + 2 + 12 * i;
            if (at + 12 > size) return T::TransformationNone;
            if (u16(at) != 0x0112) continue;
            const std::uint32_t value = u16(at + 8);
            if (u16(at + 2) != 3 || u32(at + 4) != 1 || value < 1 || value > 8) return T::TransformationNone;
            const T::Transformations turns[] = {T::TransformationNone,
                                                T::TransformationMirror,
                                                T::TransformationRotate180,
                                                T::TransformationFlip,
                                                T::TransformationFlipAndRotate90,
                                                T::TransformationRotate90,
                                                T::TransformationMirrorAndRotate90,
                                                T::TransformationRotate270};
            // The table follows the EXIF values in order: 6 picks index 5, a quarter turn right.
            return turns[value - 1];
        }
        const std::size_t next = ifd + 2 + 12 * entries;
        if (next + 4 > size) break;
        ifd = u32(next);
    }
    return T::TransformationNone;
}

// Runs the libjpeg calls; nothing with a destructor may live here, as an error jumps out of it.
// With `header`, only the header is read, `atLeast` taken as upright.
bool decode(const QByteArray& bytes, const QSize& atLeast, QImage* out, char* reason,
            JpegHeader* header = nullptr) {
    jpeg_decompress_struct cinfo;
    JpegErrors err;
    cinfo.err = err.use();
    // Must be set before the first libjpeg call, since any of them may jump here. The image
    // belongs to the caller and so survives the jump.
    if (setjmp(err.jump)) {
        std::snprintf(reason, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    // libjpeg drops APP1 segments unless told to keep them before the header is read.
    if (header) jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg turns grey and colour into any RGB layout, CMYK and YCCK only into CMYK.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kJpegRgb32;
    if (header) {
        header->stored = QSize(int(cinfo.image_width), int(cinfo.image_height));
        // APP1 can hold other data, such as XMP, so the prefix decides.
        for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
            if (m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
                header->turn = exifTurn(m->data, m->data_length);
                break;
            }
        // The quarter-turn bit is also set in the 270 degree turn and both mirrored quarter turns.
        // The stored sides are then swapped: covering 600x800 upright takes 800x600 as stored.
        const bool turned = header->turn & QImageIOHandler::TransformationRotate90;
        chooseScale(cinfo, turned ? atLeast.transposed() : atLeast);
        // Needed even after chooseScale, which computes nothing for an invalid size and leaves 8/8
        // uncomputed.
        jpeg_calc_output_dimensions(&cinfo);
        header->decoded = QSize(int(cinfo.output_width), int(cinfo.output_height));
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // Here the size is compared with the stored sides, so a caller wanting a turned photo has to
    // pass it transposed.
    chooseScale(cinfo, atLeast);
    jpeg_start_decompress(&cinfo);
    *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (out->isNull()) {
        std::snprintf(reason, JMSG_LENGTH_MAX, "not enough memory for %ux%u pixels", cinfo.output_width,
                      cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        // libjpeg writes straight into the image; CMYK and RGB32 both take four bytes a pixel, so
        // either fits the row.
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

JpegHeader ReadJpegHeader(const QByteArray& bytes, const QSize& uprightAtLeast) {
    JpegHeader header;
    char reason[JMSG_LENGTH_MAX] = {};
    // A fresh header is returned because an error may come after some fields were filled.
    if (!decode(bytes, uprightAtLeast, nullptr, reason, &header)) return {};
    return header;
}

QImage TurnUpright(QImage image, QImageIOHandler::Transformations turn) {
    const bool mirror = turn & QImageIOHandler::TransformationMirror;
    const bool flip = turn & QImageIOHandler::TransformationFlip;
    // Mirror and flip together make a half turn, so a 270 degree turn is that followed by the
    // quarter turn below. The order matters: swapping the steps changes the mirrored quarter
    // turns.
    if (mirror || flip) image = image.mirrored(mirror, flip);
    if (turn & QImageIOHandler::TransformationRotate90) image = image.transformed(QTransform().rotate(90));
    return image;
}
