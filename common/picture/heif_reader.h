#pragma once
// HEIF photos (what phones store as .heic), read with libheif: Qt has no reader for them here.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <memory>

// Whether `bytes` begin with a file type box that names a HEIF brand of HEVC-coded pictures.
bool IsHeif(const QByteArray& bytes);

// Whether HEVC-coded HEIF pictures can be decoded here (libheif may lack an HEVC decoder).
bool HeifReadable();

// One HEIF file as the HEIF module reads it.
class HeifDecoder {
public:
    virtual ~HeifDecoder() = default;
    virtual QSize size() const = 0;
    virtual QImage decode() const = 0;
};

// The primary picture of a HEIF file, upright as the camera showed it: the file's rotation,
// mirroring and crop are applied. Throws std::runtime_error with libheif's reason.
class HeifPicture {
public:
    // Reads the file's boxes, not its pixels.
    explicit HeifPicture(const QByteArray& bytes);
    ~HeifPicture();

    // The upright size, known without decoding.
    QSize size() const;
    // The whole picture as RGB, or RGBA when it has an alpha channel.
    QImage decode() const;

private:
    std::unique_ptr<HeifDecoder> decoder_;
};
