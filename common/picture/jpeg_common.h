#pragma once
// What the JPEG encoder and decoder share: the pixel layout and libjpeg's errors.

#include <QtGlobal>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>

// The byte order of a QImage::Format_RGB32 pixel, a 0xffRRGGBB word, as libjpeg names it.
constexpr J_COLOR_SPACE kJpegRgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// libjpeg ends the process on an error unless the handler leaves: it jumps back to the caller's
// setjmp with the reason kept.
struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];

    // Installs the handlers; the caller sets `jump` with setjmp before the first libjpeg call.
    jpeg_error_mgr* use() {
        jpeg_error_mgr* e = jpeg_std_error(&pub);
        e->error_exit = [](j_common_ptr cinfo) {
            auto* self = reinterpret_cast<JpegErrors*>(cinfo->err);
            (*cinfo->err->format_message)(cinfo, self->message);
            std::longjmp(self->jump, 1);
        };
        e->emit_message = [](j_common_ptr, int) {};  // warnings are not the user's business
        return e;
    }
};
