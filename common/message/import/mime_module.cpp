// The MIME reader as a module: GMime, and the GLib, GIO and GPGME it brings, are loaded by the
// programs that meet a MIME message, not by every program that reads messages.
#include "common/message/import/mime_reader.h"

#include <QtGlobal>

namespace {

// Runs `read`; false with the reason in `error` where it throws DecodeError.
template <typename Read>
bool Reported(Read read, message_import::ReceivedMessage& message, QString& error) {
    try {
        message = read();
        return true;
    } catch (const message_import::DecodeError& e) {
        error = e.text();
        return false;
    }
}

}  // namespace

// Reads as ReadMime does.
extern "C" Q_DECL_EXPORT bool ReadMimeMessage(const QByteArray& bytes,
                                              message_import::ReceivedMessage& message, QString& error) {
    return Reported([&] { return message_import::ReadMime(bytes); }, message, error);
}

// Reads as ReadMimeFile does.
extern "C" Q_DECL_EXPORT bool ReadMimeMessageFile(const QString& path, message_import::MimeParts parts,
                                                  message_import::ReceivedMessage& message, QString& error) {
    return Reported([&] { return message_import::ReadMimeFile(path, parts); }, message, error);
}
