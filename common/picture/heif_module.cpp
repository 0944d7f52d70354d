// HEIF photos through libheif, built as a module of its own: a program loads it, and with it
// libheif and its codecs, when the first HEIF photo is read.

#include "common/picture/heif_reader.h"

#include <libheif/heif.h>
#include <stdexcept>

namespace {

// Everything libheif hands out is owned here and released on every path.
template <class T, auto release>
struct Releaser {
    void operator()(T* p) const { release(p); }
};
template <class T, auto release>
using Owned = std::unique_ptr<T, Releaser<T, release>>;

// libheif counts its users; its decoders stay registered while one is alive.
struct LibraryUse {
    LibraryUse() { heif_init(nullptr); }
    ~LibraryUse() { heif_deinit(); }
    LibraryUse(const LibraryUse&) = delete;
    LibraryUse& operator=(const LibraryUse&) = delete;
};

void check(const heif_error& e) {
    if (e.code != heif_error_Ok) throw std::runtime_error(e.message);
}

class LibheifDecoder : public HeifDecoder {
public:
    explicit LibheifDecoder(const QByteArray& bytes) : bytes_(bytes) {
        if (!context_) throw std::runtime_error("libheif could not start");
        check(heif_context_read_from_memory_without_copy(context_.get(), bytes_.constData(),
                                                         size_t(bytes_.size()), nullptr));
        heif_image_handle* handle = nullptr;
        check(heif_context_get_primary_image_handle(context_.get(), &handle));
        primary_.reset(handle);
    }

    QSize size() const override {
        // Both after the file's transformations: a portrait photo stored sideways is as tall as shown.
        return QSize(heif_image_handle_get_width(primary_.get()),
                     heif_image_handle_get_height(primary_.get()));
    }

    QImage decode() const override;

private:
    LibraryUse use_;    // first made, last gone
    QByteArray bytes_;  // libheif reads them in place
    Owned<heif_context, heif_context_free> context_{heif_context_alloc()};
    Owned<const heif_image_handle, heif_image_handle_release> primary_;
};

QImage LibheifDecoder::decode() const {
    const heif_image_handle* handle = primary_.get();
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const Owned<heif_decoding_options, heif_decoding_options_free> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;  // a 10-bit photo becomes 8 bits a channel like every other picture
    heif_image* decoded = nullptr;
    check(heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            options.get()));
    Owned<heif_image, heif_image_release> image(decoded);

    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif_image_is_premultiplied_alpha(image.get())
                                      ? QImage::Format_RGBA8888_Premultiplied
                                      : QImage::Format_RGBA8888;
    // The picture keeps libheif's pixels, no copy of a photo's worth of memory; the last copy of the
    // QImage releases them.
    QImage out(
        pixels, w, h, stride, format, [](void* p) { heif_image_release(static_cast<heif_image*>(p)); },
        image.get());
    if (!pixels || out.isNull()) throw std::runtime_error("libheif gave no pixels");
    image.release();
    return out;
}

}  // namespace

extern "C" Q_DECL_EXPORT bool HeifDecoderReadable() {
    const LibraryUse use;
    return heif_have_decoder_for_format(heif_compression_HEVC);
}

extern "C" Q_DECL_EXPORT HeifDecoder* OpenHeifDecoder(const QByteArray& bytes) {
    return new LibheifDecoder(bytes);
}
