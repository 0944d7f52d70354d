/*
 * Replaces pictures in the message editor through scripted double clicks and checks the JPEG that
 * ends up in the working folder, then tests the JPEG and PNG functions directly. The helpers at
 * the top build the input in memory, damaged and oversized files included. PicturesTest saves that
 * input outside the working folder, and each test scripts the dialogs before it clicks, because
 * the click runs the whole replacement. The result is read back twice: by libjpeg for the facts in
 * the header and by Qt for the pixels. HEIC input needs an encoder in libheif, and those checks
 * are skipped where there is none.
 */
#include "common/ui/guard.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "common/picture/jpeg_reader.h"
#include "common/picture/jpeg_writer.h"
#include "composer/window/png_reader.h"
#include "tests/support/failing_disk.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/test_files.h"

#include <jpeglib.h>
#include <libheif/heif.h>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// What a JPEG file says about itself, read by libjpeg.
struct JpegFacts {
    // Set as the last step of readJpeg, so it stays false when libjpeg reports an error on the
    // way.
    bool ok = false;
    int width = 0, height = 0, components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    bool progressive = false;
    std::array<quint16, 64> luma{};  // quantisation table 0, natural order
};

// `pub` must stay the first member: libjpeg knows just the address of that part, and jumpOut casts
// it back to the whole struct to reach `jump`.
struct JumpingErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// An error_exit handler must not return to libjpeg, and the default one ends the process. This one
// jumps back to the setjmp in readJpeg, which then returns 1.
void jumpOut(j_common_ptr c) { std::longjmp(reinterpret_cast<JumpingErrors*>(c->err)->jump, 1); }

// Reads the header and stops there, so `ok` says nothing about the pixel data.
JpegFacts readJpeg(const QByteArray& bytes) {
    JpegFacts f;
    jpeg_decompress_struct d;
    JumpingErrors err;
    d.err = jpeg_std_error(&err.pub);
    // Set after jpeg_std_error, which fills in all handlers and would overwrite this one.
    err.pub.error_exit = jumpOut;
    // Must come before the first call that can fail, or the jump would have nowhere to land. A
    // fresh JpegFacts is returned because `f` may have been changed since setjmp, and its values
    // are then not reliable after a jump.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return JpegFacts();
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    f.width = static_cast<int>(d.image_width);
    f.height = static_cast<int>(d.image_height);
    f.components = d.num_components;
    f.space = d.jpeg_color_space;
    f.progressive = d.progressive_mode;
    // The pointer is null when the header defines no table 0. `luma` then stays all zeros and
    // matches no table of lumaTable.
    if (d.quant_tbl_ptrs[0])
        for (int i = 0; i < 64; ++i) f.luma[i] = d.quant_tbl_ptrs[0]->quantval[i];
    jpeg_destroy_decompress(&d);
    f.ok = true;
    return f;
}

// libjpeg's own luminance table for quality `q`.
std::array<quint16, 64> lumaTable(int q) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    // The colour space and the component count must be set before jpeg_set_defaults, which works
    // from them.
    c.in_color_space = JCS_RGB;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    // TRUE keeps the entries within 255, as baseline JPEG needs. The table is filled by this call,
    // so no picture has to be compressed to read it.
    jpeg_set_quality(&c, q, TRUE);
    std::array<quint16, 64> t{};
    for (int i = 0; i < 64; ++i) t[i] = c.quant_tbl_ptrs[0]->quantval[i];
    jpeg_destroy_compress(&c);
    return t;
}

// A picture whose quarters are black, white (top) and red, blue (bottom), so that any turn or
// mirroring shows.
QImage quadrants(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::black);
    // w - w / 2 gives the odd column to the right side: a width of 5 is split into 2 and 3, with
    // no unpainted column between them.
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::white);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::red);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::blue);
    return img;
}

// A picture whose left half is red and right half blue, so that a turn or a crop shows.
QImage halves(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    QImage img(w, h, format);
    // The whole picture starts blue and the left part is painted over. At an odd width the extra
    // column stays blue: 641 gives 320 red and 321 blue.
    img.fill(Qt::blue);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    return img;
}

QByteArray encoded(const QImage& img, const char* format, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failure the test goes on with whatever bytes were written.
    EXPECT_TRUE(writer.write(img)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

bool near(QColor a, QColor b) {
    // JPEG shifts colours a little, so each channel may differ by up to 47. The test colours lie
    // 255 apart in at least one channel, so they cannot be mixed up. Alpha is ignored.
    return qAbs(a.red() - b.red()) < 48 && qAbs(a.green() - b.green()) < 48 && qAbs(a.blue() - b.blue()) < 48;
}

// Low byte first: 320 is 0x0140 and is written as 40 01.
void putLE16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// A GIF of solid frames, one palette index each, over the palette red, blue, green, white.
QByteArray gif(int w, int h, std::initializer_list<int> frames) {
    QByteArray b("GIF89a");
    putLE16(b, w);
    putLE16(b, h);
    b.append("\x81\x00\x00", 3);  // a global table of four colours
    b.append("\xFF\x00\x00\x00\x00\xFF\x00\xFF\x00\xFF\xFF\xFF", 12);
    // With an empty list the file has its header and its end mark but no picture, which is what
    // gif(0, 0, {}) is used for.
    for (int index : frames) {
        b.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // 0.1 s per frame
        b.append('\x2C');
        putLE16(b, 0);
        putLE16(b, 0);
        putLE16(b, w);
        putLE16(b, h);
        b.append('\x00');
        // LZW with 3-bit codes: a clear code before every pixel keeps the table from growing.
        QByteArray data;
        quint32 acc = 0;
        int bits = 0;
        // Packs codes from the lowest bit up and passes on each full byte. For a pixel of index 1
        // followed by another pixel the codes are 4, 1, 4: 4 + (1 << 3) + (4 << 6) = 268, nine
        // bits, so 0x0C goes out and one bit stays in `acc`.
        auto put = [&](int code) {
            acc |= quint32(code) << bits;
            bits += 3;
            while (bits >= 8) {
                data.append(char(acc & 0xFF));
                acc >>= 8;
                bits -= 8;
            }
        };
        // Counted in 64 bits so that w * h cannot overflow an int.
        for (qint64 i = 0; i < qint64(w) * h; ++i) {
            // The minimum code size written below is 2, so codes 0 to 3 are colours, 4 clears the
            // table and 5 ends the data.
            put(4);
            put(index);
        }
        put(5);
        // The bits left over go out as a last byte, filled up with zeros.
        if (bits) data.append(char(acc & 0xFF));
        b.append('\x02');
        // GIF data is cut into blocks of at most 255 bytes, each led by its size. A 60 × 40 frame
        // takes 4,800 codes and the end code, 14,403 bits or 1,801 bytes: seven full blocks and
        // one of 16. The zero byte after the loop ends the list.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            b.append(char(block.size()));
            b.append(block);
        }
        b.append('\x00');
    }
    b.append('\x3B');
    return b;
}

quint32 crc32(const QByteArray& bytes) {
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= quint8(ch);
        // 0u - (c & 1u) is all ones when the lowest bit is set and zero otherwise, so the constant
        // is mixed in exactly when a 1 is shifted out.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// High byte first, as PNG and HEIF store numbers: 60000 is written as 00 00 EA 60.
void putBE32(QByteArray& b, quint32 v) {
    for (int s = 24; s >= 0; s -= 8) b.append(char((v >> s) & 0xFF));
}

// A PNG that claims w × h pixels and holds almost no data.
QByteArray pngClaiming(quint32 w, quint32 h) {
    QByteArray b("\x89PNG\r\n\x1A\n", 8);
    // The length counts the body alone, while the checksum covers the type and the body. Both are
    // correct here, so a reader is not stopped by a damaged chunk before it meets the claimed
    // size.
    auto chunk = [&](const char* type, const QByteArray& body) {
        putBE32(b, quint32(body.size()));
        const QByteArray typed = QByteArray(type, 4) + body;
        b.append(typed);
        putBE32(b, crc32(typed));
    };
    QByteArray ihdr;
    putBE32(ihdr, w);
    putBE32(ihdr, h);
    ihdr.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    chunk("IHDR", ihdr);
    chunk("IDAT", QByteArray("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", QByteArray());
    return b;
}

// The JPEG with an EXIF orientation inserted after its JFIF segment.
QByteArray withOrientation(const QByteArray& jpeg, int orientation) {
    // Offsets in this block count from its own start: the directory begins at 8, right after these
    // eight bytes.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff.append("\x00\x01", 2);                          // one entry
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);  // Orientation, SHORT, one value
    // The value field is four bytes wide, and a SHORT in high-byte-first order fills the first
    // two. Orientation 6 therefore becomes 00 06, followed by two filler bytes.
    tiff.append(char(0));
    tiff.append(char(orientation));
    tiff.append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4);  // no further directory
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The segment length includes its own two bytes but not the marker: 6 bytes of name and 26 of
    // data make 32, so 34 is written, as 00 22.
    app1.append(char(((payload.size() + 2) >> 8) & 0xFF));
    app1.append(char((payload.size() + 2) & 0xFF));
    app1.append(payload);
    // Expects the file to begin with the start marker and the JFIF segment, two bytes of marker
    // each, so the length stands at bytes 4 and 5. It counts itself, so a segment length of 16
    // ends at byte 20, where the new segment goes in.
    const int app0End = 4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]));
    return jpeg.left(app0End) + app1 + jpeg.mid(app0End);
}

// `img` as a CMYK JPEG the way Photoshop writes one: inverted, with an Adobe marker.
QByteArray cmykJpeg(const QImage& img) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(img.width());
    c.image_height = JDIMENSION(img.height());
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    c.write_Adobe_marker = TRUE;
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(img.width()) * 4);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // Inverted values mean that 255 is no ink. (128, 64, 0) gives k = 128 and inks 255,
            // 127 and 0; multiplied by k / 255 they come back as 128, 63 and 0. Black has k = 0,
            // and the test inside `ink` avoids dividing by it.
            const int k = qMax(p.red(), qMax(p.green(), p.blue()));  // 255 - black ink, inverted
            const auto ink = [k](int v) { return (unsigned char)(k ? 255 * v / k : 0); };
            unsigned char* px = &row[size_t(x) * 4];
            px[0] = ink(p.red()), px[1] = ink(p.green()), px[2] = ink(p.blue()), px[3] = (unsigned char)k;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The buffer and its size are final once compression has finished, so they are copied here and
    // not earlier. libjpeg allocated the buffer with malloc, and the caller has to free it.
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// libheif counts its users; the fixtures use it as the editor does.
struct HeifLibrary {
    HeifLibrary() { heif_init(nullptr); }
    ~HeifLibrary() { heif_deinit(); }
};

// A HEIC file made here, or why it could not be.
struct Heic {
    QByteArray bytes;
    // Empty when an encoder was found. `bytes` can still be empty then, if a later step failed.
    std::string missing;  // libheif's reason when it has no HEVC encoder here
};

// `img` as HEIC by libheif's own HEVC encoder, with its alpha channel if it has one, shown turned
// by `orientation` (a rotation or mirroring recorded in the file, the pixels left as they are).
Heic heic(const QImage& img, heif_orientation orientation = heif_orientation_normal) {
    // Declared first and so destroyed last: the library stays in use until the context, the
    // encoder and the image are released.
    const HeifLibrary use;
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              heif_context_free);
    heif_encoder* coder = nullptr;
    const heif_error got = heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &coder);
    // A missing encoder is a property of the machine, so it is returned as a reason and the tests
    // can skip. Errors after this point go through `ok` and count as failures.
    if (got.code != heif_error_Ok) return {{}, std::string("no HEVC encoder in libheif: ") + got.message};
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(coder, heif_encoder_release);
    // Records the failure and leaves it to the caller to return an empty Heic, because an ASSERT
    // cannot be used in a function with a result.
    const auto ok = [](const heif_error& e) {
        if (e.code == heif_error_Ok) return true;
        ADD_FAILURE() << "making a HEIC fixture: " << e.message;
        return false;
    };

    const bool alpha = img.hasAlphaChannel();
    const QImage rgb = img.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_image* made = nullptr;
    if (!ok(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &made)))
        return {};
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(made, heif_image_release);
    if (!ok(heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8)))
        return {};
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Copied row by row because both sides may pad their rows, and not by the same amount: the
    // plane uses `stride` and QImage rounds each row up to a multiple of four bytes.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y),
                    size_t(rgb.width()) * (alpha ? 4 : 3));

    if (!ok(heif_encoder_set_lossy_quality(encoder.get(), 90))) return {};
    const std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->image_orientation = orientation;
    if (!ok(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr)))
        return {};
    Heic out;
    // libheif calls this plain function pointer, so the lambda cannot capture anything. The array
    // to fill arrives as `to`, the last argument of heif_context_write below.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* to) {
                           static_cast<QByteArray*>(to)->append(static_cast<const char*>(data),
                                                                qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    if (!ok(heif_context_write(context.get(), &writer, &out.bytes))) return {};
    return out;
}

// The HEIF file with its size box claiming w × h pixels.
QByteArray heicClaiming(QByteArray heif, quint32 w, quint32 h) {
    // Finds the first size box by its name. The eight new bytes replace eight old ones, so box
    // lengths and offsets elsewhere in the file stay right.
    const qsizetype ispe = heif.indexOf("ispe");
    EXPECT_GT(ispe, 0);
    QByteArray size;
    putBE32(size, w);
    putBE32(size, h);
    return heif.replace(ispe + 8, 8, size);  // past the type, version and flags
}

class PicturesTest : public FrameTest {
protected:
    void SetUp() override {
        // Must run first: it prepares the form and the script that the rest of this function uses.
        FrameTest::SetUp();
        ASSERT_TRUE(pictures_.isValid());
        makeFrame(form->ImgTextImg);  // a 240 × 160 picture region in a 240 × 320 message
        // The picture control's hint holds the name of the work file it shows, so this is the file
        // a replacement has to overwrite.
        target = Hint(form->ImageE1);
        ASSERT_EQ(target, "id1_img1.jpg");
        before = workFile(target);
        // Tests that expect nothing to be written compare against these bytes, which would prove
        // little if they were empty.
        ASSERT_FALSE(before.isEmpty());
    }

    // A file the person can pick, outside the working folder.
    QString picture(const QString& name, const QByteArray& bytes) {
        const QString path = pictures_.path() + "/" + name;
        WriteFile(path, bytes);
        return path;
    }

    // The dialog of the next double click picks `path`; further boxes are scripted after it.
    void replaceWith(const QString& path) { modal->expectOpenFile(path); }
    // A double click on the picture control, picture editor 1's by default.
    void scripted(TImage* image = nullptr) {
        image = image ? image : form->ImageE1;
        // The event is delivered before this returns, and the dialogs run inside it. Their answers
        // must already be scripted.
        QTest::mouseDClick(image, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    }
    // Keeps the questions and leaves out the open dialog and the information boxes. It covers
    // everything since `shown` was last cleared.
    QStringList questions() const {
        QStringList out;
        for (const auto& s : modal->shown)
            if (s.kind == ScriptedModal::Question) out << s.text;
        return out;
    }
    // Decodes the stored file anew on each call. The image is null when the file holds no picture.
    QImage written() const { return QImage::fromData(workFile(target)); }

    QString target;
    QByteArray before;

private:
    // A folder apart from the working one, so the source pictures do not turn up in workFiles().
    QTemporaryDir pictures_;
};

TEST_F(PicturesTest, LargerPictureAsksToShrinkAndTheAnswerDecidesTheSize) {
    const QString path = picture("photo.png", encoded(halves(640, 480), "PNG"));
    // The region is 240 × 160. For 640 × 480 the factors are 240 / 640 = 0.375 and 160 / 480 =
    // 0.333; the smaller one makes both sides fit and gives 213 × 160.
    struct Case {
        int answer;
        QSize size;  // invalid: nothing written
    } cases[] = {{ui::Yes, QSize(213, 160)}, {ui::No, QSize(640, 480)}, {ui::Cancel, QSize()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Puts the first picture back, so that the Cancel case has the original to keep and not
        // the result of the case before.
        putWorkFile(target, before);
        modal->shown.clear();
        replaceWith(path);
        modal->expectQuestion(c.answer);
        scripted();
        ASSERT_TRUE(modal->done());
        EXPECT_EQ(questions(), QStringList{"图片尺寸超出范围,原图[640*480],是否改变为[213*160]"});
        if (!c.size.isValid()) {
            EXPECT_EQ(workFile(target), before);
            continue;
        }
        const JpegFacts f = readJpeg(workFile(target));
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(QSize(f.width, f.height), c.size);
        EXPECT_EQ(f.components, 3);
        EXPECT_EQ(f.space, JCS_YCbCr);
        EXPECT_FALSE(f.progressive);
        // The quality cannot be read from a JPEG, so the stored quantisation table is compared
        // with the one libjpeg makes for 70.
        EXPECT_EQ(f.luma, lumaTable(70));
        const QImage img = written();
        // Looks near the outer edges, away from the middle where scaling and compression mix red
        // and blue.
        EXPECT_TRUE(near(img.pixelColor(2, c.size.height() / 2), Qt::red));
        EXPECT_TRUE(near(img.pixelColor(c.size.width() - 3, c.size.height() / 2), Qt::blue));
    }
    EXPECT_EQ(workFiles(), QStringList({"id1_img1.jpg", "id1_text.txt", "smil.smil"}));
    // The canvas shows what was written last (the picture of "No"), whatever the fit.
    const QImage shown = form->ImageE1->Picture();
    EXPECT_TRUE(near(shown.pixelColor(shown.width() / 4, shown.height() / 2), Qt::red));
    EXPECT_TRUE(near(shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2), Qt::blue));
}

TEST_F(PicturesTest, QuestionOnlyWhenASideIsLarger) {
    // A side equal to the region's raises no question. 300 × 100 shrinks by 240 / 300 = 0.8 to 240
    // × 80, and 200 × 400 by 160 / 400 = 0.4 to 80 × 160. 2400 × 1 shrinks by 0.1, which would
    // leave no height, so the height is held at 1.
    struct Case {
        QSize own;
        QString question;  // empty: none
        QSize yes;
    } cases[] = {
        {QSize(100, 80), {}, QSize(100, 80)},
        {QSize(240, 160), {}, QSize(240, 160)},
        {QSize(300, 100), "图片尺寸超出范围,原图[300*100],是否改变为[240*80]", QSize(240, 80)},
        {QSize(200, 400), "图片尺寸超出范围,原图[200*400],是否改变为[80*160]", QSize(80, 160)},
        {QSize(2400, 1), "图片尺寸超出范围,原图[2400*1],是否改变为[240*1]", QSize(240, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own.width());
        modal->shown.clear();
        replaceWith(picture("p.bmp", encoded(halves(c.own.width(), c.own.height()), "BMP")));
        if (!c.question.isEmpty()) modal->expectQuestion(ui::Yes);
        scripted();
        ASSERT_TRUE(modal->done());
        EXPECT_EQ(questions(), c.question.isEmpty() ? QStringList() : QStringList{c.question});
        EXPECT_EQ(written().size(), c.yes);
    }
}

TEST_F(PicturesTest, QualityFromTheFieldElseSeventy) {
    const QString path = picture("small.png", encoded(halves(64, 48), "PNG"));
    // 1 and 100 are the ends of the accepted range. A number outside it, a word and an empty field
    // each give 70.
    const std::pair<const char*, int> cases[] = {{"0", 70},    {"101", 70}, {"abc", 70}, {"", 70},
                                                 {"100", 100}, {"1", 1},    {"85", 85}};
    for (const auto& [text, q] : cases) {
        SCOPED_TRACE(text);
        form->EYS->setText(text);
        EXPECT_EQ(form->GetImageQuality(), q);
        replaceWith(path);
        scripted();
        EXPECT_EQ(readJpeg(workFile(target)).luma, lumaTable(q));
    }
    // Makes sure that the tables differ between qualities; if they were all the same, the loop
    // above would prove nothing.
    EXPECT_NE(lumaTable(100), lumaTable(70));
}

TEST_F(PicturesTest, EveryReadableFormatIsStoredAsJpegUnderTheItemsName) {
    QImage clear = halves(60, 40, QImage::Format_ARGB32);
    {
        QPainter p(&clear);
        // In the default mode, painting with a transparent colour changes nothing. Source mode
        // writes the transparency itself into the picture.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(0, 0, 30, 40, Qt::transparent);
    }
    QImage blackWhite(60, 40, QImage::Format_RGB32);
    blackWhite.fill(Qt::white);
    QPainter(&blackWhite).fillRect(0, 0, 30, 40, Qt::black);
    struct Case {
        const char* name;
        QByteArray bytes;
        QColor left, right;  // at the picture's edges, once stored
    };
    std::vector<Case> cases = {
        {"a.gif", gif(60, 40, {0, 1}), Qt::red, Qt::red},  // animated: the first, red frame
        {"a.bmp", encoded(halves(60, 40), "BMP"), Qt::red, Qt::blue},
        {"a.png", encoded(clear, "PNG"), Qt::white, Qt::blue},  // transparency on white
        {"a.jpeg", encoded(halves(60, 40), "JPEG"), Qt::red, Qt::blue},
        {"cmyk.jpg", cmykJpeg(halves(60, 40)), Qt::red, Qt::blue},
        {"grey.jpg", encoded(blackWhite.convertToFormat(QImage::Format_Grayscale8), "JPEG"), Qt::black,
         Qt::white},
    };
    // TIFF and WebP come from Qt plug-ins that may not be installed, so they are tested where Qt
    // can read them.
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (const char* f : {"tiff", "webp"})
        if (readable.contains(f)) cases.push_back({f, encoded(clear, f), Qt::white, Qt::blue});
    // HEIF by its content, whatever the name says.
    const Heic photo = heic(halves(60, 40)), seeThrough = heic(clear);
    if (photo.missing.empty()) {
        cases.push_back({"a.heic", photo.bytes, Qt::red, Qt::blue});
        cases.push_back({"a.heif", seeThrough.bytes, Qt::white, Qt::blue});
        cases.push_back({"heic-inside.jpg", photo.bytes, Qt::red, Qt::blue});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceWith(picture(c.name, c.bytes));
        scripted();
        ASSERT_TRUE(modal->done());
        // The first bytes of a JPEG, whatever format went in.
        ASSERT_TRUE(workFile(target).startsWith("\xFF\xD8\xFF"));
        const QImage img = written();
        ASSERT_EQ(img.size(), QSize(60, 40));
        EXPECT_TRUE(near(img.pixelColor(3, 20), c.left)) << img.pixelColor(3, 20).name().toStdString();
        EXPECT_TRUE(near(img.pixelColor(56, 20), c.right));
    }
    // GTEST_SKIP leaves the test at once, so it comes last, after the other formats have been
    // checked.
    if (!photo.missing.empty()) GTEST_SKIP() << "HEIC not checked: " << photo.missing;
}

// A phone photo that is shown turned, by its file name: a JPEG records the turn in its EXIF
// orientation, a HEIF file in a rotation box.
class RotatedPhoneTest : public PicturesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RotatedPhoneTest, StoredUpright) {
    // On disk 640 × 480, left half red; turned a quarter right when shown: red on top.
    const QImage onDisk = halves(640, 480);
    QByteArray bytes;
    if (QString(GetParam()).endsWith(".jpg")) {
        // Orientation 6 asks the viewer for a quarter turn to the right, the same turn that the
        // HEIC branch records.
        bytes = withOrientation(encoded(onDisk, "JPEG"), 6);
    } else {
        const Heic made = heic(onDisk, heif_orientation_rotate_90_cw);
        if (!made.missing.empty()) GTEST_SKIP() << made.missing;
        bytes = made.bytes;
        ASSERT_TRUE(bytes.contains("irot"));  // the turn is in the file, not in the pixels
    }
    const QString path = picture(GetParam(), bytes);
    replaceWith(path);
    // The question must use the turned size. 480 × 640 has the factors 0.5 and 0.25, which gives
    // 120 × 160; the size on disk would have given 213 × 160.
    modal->expectQuestion(ui::Yes);
    scripted();
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(questions(), QStringList{"图片尺寸超出范围,原图[480*640],是否改变为[120*160]"});
    const QImage img = written();
    ASSERT_EQ(img.size(), QSize(120, 160));
    EXPECT_TRUE(near(img.pixelColor(60, 5), Qt::red));
    EXPECT_TRUE(near(img.pixelColor(60, 154), Qt::blue));

    replaceWith(path);  // own size, still upright
    modal->expectQuestion(ui::No);
    scripted();
    EXPECT_EQ(written().size(), QSize(480, 640));
    EXPECT_TRUE(near(written().pixelColor(240, 10), Qt::red));
    EXPECT_TRUE(near(written().pixelColor(240, 629), Qt::blue));
}

// Every EXIF orientation, mirrored ones included, shows the picture as Qt's own reader does.
TEST_F(PicturesTest, JpegTurnedAsQtShowsIt) {
    // Four different quarters tell all eight orientations apart. Both 64 × 48 and 48 × 64 fit the
    // region, so no question has to be scripted.
    const QByteArray jpeg = encoded(quadrants(64, 48), "JPEG");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QByteArray bytes = withOrientation(jpeg, orientation);
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "jpeg");
        // Qt ignores the orientation unless this is switched on.
        reader.setAutoTransform(true);
        const QImage shown = reader.read();
        ASSERT_FALSE(shown.isNull());
        replaceWith(picture("turned.jpg", bytes));
        scripted();
        ASSERT_TRUE(modal->done());
        const QImage stored = written();
        // Orientations 5 to 8 swap the sides, so the stored picture is 48 × 64 there.
        ASSERT_EQ(stored.size(), shown.size());
        const int w = shown.width(), h = shown.height();
        for (const QPoint at : {QPoint(4, 4), QPoint(w - 5, 4), QPoint(4, h - 5), QPoint(w - 5, h - 5)})
            EXPECT_TRUE(near(stored.pixelColor(at), shown.pixelColor(at))) << at.x() << "," << at.y();
    }
}

// The part after the dot becomes the name of the test, jpg or heic, since googletest allows no
// dots in parameter names.
INSTANTIATE_TEST_SUITE_P(Formats, RotatedPhoneTest, ::testing::Values("phone.jpg", "phone.heic"),
                         [](const auto& info) { return QString(info.param).section('.', 1).toStdString(); });

TEST_F(PicturesTest, FileThatCannotBeUsedIsNamedAndNothingIsWritten) {
    const QByteArray jpeg = encoded(halves(640, 480), "JPEG");
    // cut.jpg keeps its header and loses the last third of its data. bomb.png claims 3.6 billion
    // pixels, some 14 GB at four bytes each, so it must be refused before that memory is
    // requested. The box in hollow.heic is complete: its length 0x18 is 4 + 8 + 4 + 8 = 24 bytes.
    std::vector<std::pair<const char*, QByteArray>> cases = {
        {"notes.jpg", "just some text, no picture"},
        {"cut.jpg", jpeg.left(jpeg.size() * 2 / 3)},
        {"empty.gif", gif(0, 0, {})},
        {"bomb.png", pngClaiming(60000, 60000)},
        {"nothing.png", QByteArray()},
        {"notes.heic", "just some text, no picture"},
        // A HEIF file type box and nothing HEIF after it: libheif's reason is shown.
        {"hollow.heic",
         QByteArray("\0\0\0\x18", 4) + "ftypheic" + QByteArray(4, 0) + "mif1heic" + "no boxes"},
    };
    const Heic small = heic(halves(60, 40));
    if (small.missing.empty()) {
        cases.push_back({"cut.heic", small.bytes.left(small.bytes.size() * 2 / 3)});
        // 30000 × 30000 is below libheif's own limit of 32768 a side. A side of 64 needs no crop
        // box, whose size would be the one shown.
        const Heic square = heic(halves(64, 64));
        ASSERT_FALSE(square.bytes.contains("clap"));
        // At four bytes a pixel the claimed size would need about 3.6 GB.
        cases.push_back({"bomb.heic", heicClaiming(square.bytes, 30000, 30000)});
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString path = picture(name, bytes);
        replaceWith(path);
        // No question is scripted although cut.jpg is larger than the region: the file has to be
        // refused before its size is asked about.
        modal->expectInformation();
        scripted();
        ASSERT_TRUE(modal->done());
        ASSERT_FALSE(modal->messages().isEmpty());
        // The message must give the full path of the file picked, not the name of the work file.
        EXPECT_TRUE(modal->messages().last().contains(path)) << modal->messages().last().toStdString();
        EXPECT_EQ(workFile(target), before);
    }
    EXPECT_EQ(workFiles(), QStringList({"id1_img1.jpg", "id1_text.txt", "smil.smil"}));
    if (!small.missing.empty()) GTEST_SKIP() << "a cut or bombing HEIC not checked: " << small.missing;
}

TEST_F(PicturesTest, RegionWithoutPixelsIsNamedAndNothingIsWritten) {
    // With a height of zero there is no size the picture could shrink to. The message is expected
    // to name the region, since the picked file is good.
    SetAttrText(FindRegion(form->xdoc, "id1_img1"), "height", "0%");
    replaceWith(picture("big.png", encoded(halves(300, 200), "PNG")));
    modal->expectInformation();
    scripted();
    ASSERT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().last().contains("id1_img1"));
    EXPECT_EQ(workFile(target), before);
}

TEST_F(PicturesTest, PictureWhoseFrameIsNoLongerShownIsNotReplaced) {
    press(form->BtnAppendFrame);  // frame 2 is current; its canvas shows its text only
    // Frames are counted from 0, so 1 is the second frame.
    ASSERT_EQ(form->Session.CurrentFrame, 1);
    SetHint(form->PanelImgE1, "id1_img1");  // the picture editor still names frame 1's item
    modal->expectOpenFile(picture("small.png", encoded(halves(20, 20), "PNG")));
    modal->expectInformation();
    // The handler is called directly through ui::guarded, without a mouse event, and the scripted
    // information box has to come out of this call.
    ui::guarded(form.get(), [this] { form->ImageE1DblClick(form->ImageE1); })();
    ASSERT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().last().contains("id1_img1"));
    EXPECT_EQ(workFile(target), before);
}

TEST_F(PicturesTest, FailedWriteKeepsTheOldPictureWhole) {
    // Written before the limit starts, which would otherwise stop this file too.
    const QString path = picture("big.png", encoded(halves(640, 480), "PNG"));
    replaceWith(path);
    // No keeps the full 640 × 480, whose JPEG is far larger than the 512 bytes allowed. The box
    // for the failed write follows the question.
    modal->expectQuestion(ui::No).expectInformation();
    {
        // The limit covers the click alone and has ended before the files are read back.
        FileSizeLimit limit(512);
        scripted();
    }
    ASSERT_TRUE(modal->done());
    EXPECT_TRUE(modal->messages().last().contains(target)) << modal->messages().last().toStdString();
    EXPECT_EQ(workFile(target), before);
    EXPECT_EQ(workFiles(), QStringList({"id1_img1.jpg", "id1_text.txt", "smil.smil"}));
}

TEST_F(PicturesTest, SecondPictureEditorReplacesItsOwnItem) {
    makeFrame(form->ImgImgImg);
    // Both names are taken after the new frame is made, because the hints now refer to that
    // frame's items and no longer to `target`.
    const QString second = Hint(form->ImageE2), first = Hint(form->ImageE1);
    ASSERT_TRUE(second.endsWith("_img2.jpg"));
    const QByteArray firstBefore = workFile(first);
    replaceWith(picture("small.png", encoded(halves(20, 20), "PNG")));
    scripted(form->ImageE2);
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(QImage::fromData(workFile(second)).size(), QSize(20, 20));
    EXPECT_EQ(workFile(first), firstBefore);
}

TEST_F(PicturesTest, DialogOffersExactlyTheReadableFormats) {
    modal->expectOpenFile(std::nullopt);
    scripted();
    ASSERT_TRUE(modal->done());
    const QString filter = modal->shown.back().text;
    const QStringList parts = filter.split('|');
    // The filter is one label and one list of patterns, separated by a bar.
    ASSERT_EQ(parts.size(), 2);
    const QStringList patterns = parts[1].split(';');
    for (const char* must : {"*.bmp", "*.ico", "*.jpg", "*.jpeg", "*.gif", "*.png", "*.tif", "*.tiff"})
        EXPECT_TRUE(patterns.contains(must)) << must;
    QList<QByteArray> readable = QImageReader::supportedImageFormats();
    // Reading needs a decoder, while the fixtures need an encoder, so this is asked separately.
    // The library is held in use for the length of the question.
    const bool heifDecoder = [] {
        const HeifLibrary use;
        return heif_have_decoder_for_format(heif_compression_HEVC) != 0;
    }();
    if (heifDecoder) readable += QList<QByteArray>{"heic", "heif"};
    // The other half of "exactly": each pattern offered, without its leading "*.", must be a
    // format that can be read.
    for (const QString& p : patterns) EXPECT_TRUE(readable.contains(p.mid(2).toLatin1())) << p.toStdString();
    EXPECT_EQ(patterns.contains("*.heic"), heifDecoder);
    EXPECT_EQ(patterns.contains("*.heif"), heifDecoder);
    EXPECT_FALSE(patterns.contains("*.wmf"));
    EXPECT_EQ(workFile(target), before);
}

// The decoder's own scaling: the smallest n/8 of the picture that covers the size asked for.
TEST(JpegReader, DecodesAtTheSmallestScaleThatCovers) {
    // A width of 213 from 640 needs 3/8, because 2/8 gives 160 and 3/8 gives 240. For 81 the
    // eighth is one pixel short at 80, so 2/8 is used. 641 / 8 is 80.125 and rounds up to 81,
    // which is just enough. A size above the picture's own, or none at all, gives the full
    // picture.
    const struct {
        QSize own, atLeast, decoded;
    } cases[] = {
        {{640, 480}, {213, 160}, {240, 180}},  // 3/8
        {{640, 480}, {80, 60}, {80, 60}},      // 1/8
        {{640, 480}, {81, 10}, {160, 120}},    // 2/8: one side is enough to need more
        {{640, 480}, {640, 480}, {640, 480}}, {{640, 480}, {700, 10}, {640, 480}},
        {{640, 480}, {}, {640, 480}},         {{641, 481}, {81, 61}, {81, 61}},  // sides rounded up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.own.width() << " to " << c.atLeast.width() << "x" << c.atLeast.height());
        const QImage img = DecodeJpeg(encoded(halves(c.own.width(), c.own.height()), "JPEG"), c.atLeast);
        EXPECT_EQ(img.size(), c.decoded);
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
        EXPECT_TRUE(near(img.pixelColor(2, img.height() / 2), Qt::red));
        EXPECT_TRUE(near(img.pixelColor(img.width() - 3, img.height() / 2), Qt::blue));
    }
    const QByteArray jpeg = encoded(halves(64, 48), "JPEG");
    // No bytes, a JPEG start with text after it, and a real file cut after 100 bytes: each must
    // end in an exception and not in a null or half-filled image.
    for (const QByteArray& bad : {QByteArray(), QByteArray("\xFF\xD8\xFF not a JPEG"), jpeg.left(100)})
        EXPECT_THROW(DecodeJpeg(bad, {}), std::runtime_error) << bad.size();
}

TEST(JpegWriter, EmptyPictureIsRefused) { EXPECT_THROW(EncodeJpeg(QImage(), 70), std::runtime_error); }

// DecodePng reports failure with a null image where DecodeJpeg throws, so its callers have to
// check the result.
TEST(PngReader, BytesThatAreNoWholePngGiveNoPicture) {
    QFile file(QStringLiteral(":/pictures/ImgText.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    // The whole file has to decode first; otherwise the null results below could come from an
    // unsuitable sample.
    ASSERT_FALSE(DecodePng(png).isNull());
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a picture"), png.left(png.size() / 2)})
        EXPECT_TRUE(DecodePng(bytes).isNull()) << bytes.size();
}

}  // namespace
