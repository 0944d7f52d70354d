// The MIME reader as a module: GMime, and the GLib, GIO and GPGME it brings, are loaded by the
// programs that meet a MIME message, not by every program that reads messages.
#include "common/message/import/mime_reader.h"

#include <QtGlobal>

// Reads as ReadMime does; false with the reason in `error` where ReadMime throws DecodeError.
extern "C" Q_DECL_EXPORT bool ReadMimeMessage(const QByteArray& bytes,
                                              message_import::ReceivedMessage& message, QString& error) {
    try {
        message = message_import::ReadMime(bytes);
        return true;
    } catch (const message_import::DecodeError& e) {
        error = e.text();
        return false;
    }
}
