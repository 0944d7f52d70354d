/*
 * Recognises HEIF files from their leading bytes alone, and hands the reading to the module
 * "picture_heif", resolved by name on use. HeifPicture owns the decoder the module creates and
 * forwards to it, so callers need no link to libheif.
 */
#include "common/picture/heif_reader.h"

#include "common/program/modules.h"

#include <QtEndian>
#include <stdexcept>

bool IsHeif(const QByteArray& bytes) {
    // size, "ftyp", major brand, minor version, compatible brands up to the end of the box
    if (bytes.size() < 16 || bytes.mid(4, 4) != QByteArrayView("ftyp")) return false;
    const quint32 boxSize = qFromBigEndian<quint32>(bytes.constData());
    // A box size of 0 means the box runs to the end of the file; a size beyond the bytes given is
    // cut to them.
    const qsizetype end = boxSize == 0 ? bytes.size() : qMin<qsizetype>(boxSize, bytes.size());
    const auto heifBrand = [&](qsizetype at) {
        const QByteArrayView brand(bytes.constData() + at, 4);
        for (const char* b : {"heic", "heix", "mif1", "msf1", "heim", "heis", "hevc", "hevx"})
            if (brand == QByteArrayView(b)) return true;
        return false;
    };
    if (heifBrand(8)) return true;
    // Offset 12 holds the minor version and is skipped: a 24-byte box has compatible brands at 16
    // and 20.
    for (qsizetype at = 16; at + 4 <= end; at += 4)
        if (heifBrand(at)) return true;
    return false;
}

bool HeifReadable() {
    QString error;
    using Readable = bool (*)();
    const auto readable =
        reinterpret_cast<Readable>(program::ResolveModule("picture_heif", "HeifDecoderReadable", error));
    // A module that cannot be loaded counts as not readable, its reason dropped.
    return readable && readable();
}

HeifPicture::HeifPicture(const QByteArray& bytes) {
    QString error;
    using Open = HeifDecoder* (*)(const QByteArray&);
    const auto open =
        reinterpret_cast<Open>(program::ResolveModule("picture_heif", "OpenHeifDecoder", error));
    if (!open) throw std::runtime_error(error.toStdString());
    decoder_.reset(open(bytes));
}

HeifPicture::~HeifPicture() = default;

QSize HeifPicture::size() const { return decoder_->size(); }

QImage HeifPicture::decode() const { return decoder_->decode(); }
