/*
 * Recognises media by content and maps each type to its kind, MIME type, description and file
 * extension. SniffMedia tries the signatures in turn, with the loosest test, plain text, last and
 * only on request; for pictures it also reads the size from the header. KindOf then tells it
 * whether that size needs checking. The functions share no state, and SniffMedia never returns
 * Smil, which a caller has to assign itself.
 */
#include "tmstool/media_types.h"

namespace tmstool {

namespace {

// A read past the end gives 0, so short input needs no length check before a comparison. The index
// must not be negative.
quint8 at(const QByteArray& b, qsizetype i) { return i < b.size() ? quint8(b[i]) : 0; }
// High byte first: 01 E0 gives 480.
quint32 be16(const QByteArray& b, qsizetype i) { return (quint32(at(b, i)) << 8) | at(b, i + 1); }
quint32 le16(const QByteArray& b, qsizetype i) { return at(b, i) | (quint32(at(b, i + 1)) << 8); }
quint32 be32(const QByteArray& b, qsizetype i) { return (be16(b, i) << 16) | be16(b, i + 2); }

// A JPEG's size is in its first start-of-frame marker; the markers before it carry their lengths.
QSize jpegSize(const QByteArray& b) {
    // Skips the two-byte start-of-image marker, which SniffMedia has already matched.
    qsizetype i = 2;
    // Each step needs four bytes, the marker and its length. Data that ends earlier leaves the
    // size unknown.
    while (i + 4 <= b.size()) {
        if (at(b, i) != 0xFF) return {};
        const quint8 marker = at(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            // Moves one byte only, so that FF FF C0 is read again as the marker FF C0.
            ++i;
            continue;
        }
        // These markers stand alone with no length field; reading one would take the following
        // bytes for a length and lose the chain.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const quint32 length = be16(b, i + 2);
        // C4, C8 and CC lie in the same range but are not frame headers: C4 holds Huffman tables
        // and CC arithmetic coding conditions.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (i + 9 > b.size()) return {};
            // Height is stored before width, after the length and a precision byte. For FF C0 00
            // 11 08 01 E0 02 80 the result is 640 by 480.
            return QSize(int(be16(b, i + 7)), int(be16(b, i + 5)));
        }
        // The length counts its own two bytes, so less than 2 is malformed. With `i` at 2 and a
        // length of 16, the next marker is at 20.
        if (length < 2) return {};
        i += 2 + length;
    }
    return {};
}

// WBMP numbers: 7 bits a byte, high bit set on every byte but the last.
bool wbmpNumber(const QByteArray& b, qsizetype& i, quint32& value) {
    // Leaves `i` after the last byte read. 81 20 gives 1 * 128 + 32 = 160. At most four bytes are
    // taken, so a value fits in 28 bits; a number that is cut off or runs longer fails.
    value = 0;
    for (int n = 0; n < 4 && i < b.size(); ++n) {
        const quint8 c = at(b, i++);
        value = (value << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return false;
}

// WBMP has no magic number; its type 0 header must account for the file's size exactly.
QSize wbmpSize(const QByteArray& b) {
    if (b.size() < 4 || at(b, 0) != 0 || at(b, 1) != 0) return {};
    qsizetype i = 2;
    quint32 w = 0, h = 0;
    if (!wbmpNumber(b, i, w) || !wbmpNumber(b, i, h) || w == 0 || h == 0) return {};
    // Rows are padded to whole bytes. A 160 by 120 picture has a 5-byte header and 20 * 120 = 2400
    // bytes of pixels, so the file must be 2405 bytes. The product is taken in 64 bits because
    // both factors may be large. `b` must therefore be the whole file, since a leading piece would
    // not match.
    if (qint64(i) + qint64((w + 7) / 8) * h != b.size()) return {};
    return QSize(int(w), int(h));
}

// FF FB 90 passes: eleven sync bits set, layer bits not 00, bit-rate index 9.
bool mp3Frame(const QByteArray& b) {
    // Frame sync, a defined layer and a bit-rate index that is not "bad".
    return at(b, 0) == 0xFF && (at(b, 1) & 0xE0) == 0xE0 && (at(b, 1) & 0x06) != 0 &&
           (at(b, 2) & 0xF0) != 0xF0;
}

bool looksLikeText(const QByteArray& b) {
    if (b.startsWith("\xEF\xBB\xBF") || b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF")) return true;
    // Bytes from 0x80 up are accepted, so text in a double-byte code page passes. Empty content
    // passes too.
    for (char c : b) {
        const auto u = quint8(c);
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F) return false;
    }
    return true;
}

}  // namespace

MediaInfo SniffMedia(const QByteArray& b, bool textExpected) {
    MediaInfo info;
    if (b.startsWith("\xFF\xD8\xFF")) {
        info.type = MediaType::Jpeg;
        info.picture = jpegSize(b);
    } else if (b.startsWith("GIF87a") || b.startsWith("GIF89a")) {
        info.type = MediaType::Gif;
        // Width comes first, low byte first: 40 01 is 320. A file cut before byte 10 is still a
        // GIF, but without a size.
        if (b.size() >= 10) info.picture = QSize(int(le16(b, 6)), int(le16(b, 8)));
    } else if (b.startsWith("\x89PNG\r\n\x1A\n")) {
        info.type = MediaType::Png;
        // IHDR must be the first chunk: its name follows the 8-byte signature and a 4-byte length,
        // and width and height come next.
        if (b.size() >= 24 && b.mid(12, 4) == "IHDR")
            info.picture = QSize(int(be32(b, 16)), int(be32(b, 20)));
    } else if (b.startsWith("#!AMR-WB\n")) {
        info.type = MediaType::AmrWb;
    } else if (b.startsWith("#!AMR\n")) {
        info.type = MediaType::Amr;
    } else if (b.startsWith("MThd")) {
        info.type = MediaType::Midi;
    } else if (b.startsWith("RIFF") && b.mid(8, 4) == "WAVE") {
        info.type = MediaType::Wav;
    } else if (b.mid(4, 4) == "ftyp") {
        // Three characters are compared, so brands such as 3gp4 and 3gp5 both match. Every other
        // brand counts as MP4.
        const QByteArray brand = b.mid(8, 3);
        info.type = brand == "3gp" || brand == "3g2" ? MediaType::ThreeGpp : MediaType::Mp4;
    } else if (b.startsWith("ID3") || mp3Frame(b)) {
        info.type = MediaType::Mp3;
    } else if (const QSize s = wbmpSize(b); s.isValid()) {
        info.type = MediaType::Wbmp;
        info.picture = s;
    } else if (textExpected && looksLikeText(b)) {
        info.type = MediaType::Text;
    }
    // QSize treats 0 as valid, and a PNG dimension above the int range turns negative. Both are
    // reset here, so a picture's size is either positive both ways or invalid; the type is kept.
    if (KindOf(info.type) == MediaKind::Picture && (info.picture.width() <= 0 || info.picture.height() <= 0))
        info.picture = QSize();
    return info;
}

// There is no default label, so a compiler can warn when a new MediaType is not handled. The same
// holds for the three functions below, and each needs its own entry. A picture type left out here
// would also miss the size check in SniffMedia.
MediaKind KindOf(MediaType type) {
    switch (type) {
        case MediaType::Text:
            return MediaKind::Text;
        case MediaType::Smil:
            return MediaKind::Smil;
        case MediaType::Jpeg:
        case MediaType::Gif:
        case MediaType::Png:
        case MediaType::Wbmp:
            return MediaKind::Picture;
        case MediaType::Amr:
        case MediaType::AmrWb:
        case MediaType::Midi:
        case MediaType::Mp3:
        case MediaType::Wav:
            return MediaKind::Audio;
        case MediaType::ThreeGpp:
        case MediaType::Mp4:
            return MediaKind::Video;
        case MediaType::Unknown:
            break;
    }
    return MediaKind::Unknown;
}

// Text carries no charset here; Part::utf8 records that separately. Unknown content gets the
// general binary type.
QString ContentType(MediaType type) {
    switch (type) {
        case MediaType::Text:
            return QStringLiteral("text/plain");
        case MediaType::Smil:
            return QStringLiteral("application/smil");
        case MediaType::Jpeg:
            return QStringLiteral("image/jpeg");
        case MediaType::Gif:
            return QStringLiteral("image/gif");
        case MediaType::Png:
            return QStringLiteral("image/png");
        case MediaType::Wbmp:
            return QStringLiteral("image/vnd.wap.wbmp");
        case MediaType::Amr:
            return QStringLiteral("audio/amr");
        case MediaType::AmrWb:
            return QStringLiteral("audio/amr-wb");
        case MediaType::Midi:
            return QStringLiteral("audio/midi");
        case MediaType::Mp3:
            return QStringLiteral("audio/mpeg");
        case MediaType::Wav:
            return QStringLiteral("audio/wav");
        case MediaType::ThreeGpp:
            return QStringLiteral("video/3gpp");
        case MediaType::Mp4:
            return QStringLiteral("video/mp4");
        case MediaType::Unknown:
            break;
    }
    return QStringLiteral("application/octet-stream");
}

// Fixed English phrases without article or full stop, not passed through translation.
QString Describe(MediaType type) {
    switch (type) {
        case MediaType::Text:
            return QStringLiteral("text");
        case MediaType::Smil:
            return QStringLiteral("SMIL document");
        case MediaType::Jpeg:
            return QStringLiteral("JPEG picture");
        case MediaType::Gif:
            return QStringLiteral("GIF picture");
        case MediaType::Png:
            return QStringLiteral("PNG picture");
        case MediaType::Wbmp:
            return QStringLiteral("WBMP picture");
        case MediaType::Amr:
            return QStringLiteral("AMR audio");
        case MediaType::AmrWb:
            return QStringLiteral("AMR-WB audio");
        case MediaType::Midi:
            return QStringLiteral("MIDI audio");
        case MediaType::Mp3:
            return QStringLiteral("MP3 audio");
        case MediaType::Wav:
            return QStringLiteral("WAV audio");
        case MediaType::ThreeGpp:
            return QStringLiteral("3GP video");
        case MediaType::Mp4:
            return QStringLiteral("MP4 video");
        case MediaType::Unknown:
            break;
    }
    return QStringLiteral("unrecognised content");
}

// The dot is included, so the result can be appended to a bare name. Unknown content still gets an
// extension, .bin.
QString Extension(MediaType type) {
    switch (type) {
        case MediaType::Text:
            return QStringLiteral(".txt");
        case MediaType::Smil:
            return QStringLiteral(".smil");
        case MediaType::Jpeg:
            return QStringLiteral(".jpg");
        case MediaType::Gif:
            return QStringLiteral(".gif");
        case MediaType::Png:
            return QStringLiteral(".png");
        case MediaType::Wbmp:
            return QStringLiteral(".wbmp");
        case MediaType::Amr:
            return QStringLiteral(".amr");
        case MediaType::AmrWb:
            return QStringLiteral(".awb");
        case MediaType::Midi:
            return QStringLiteral(".mid");
        case MediaType::Mp3:
            return QStringLiteral(".mp3");
        case MediaType::Wav:
            return QStringLiteral(".wav");
        case MediaType::ThreeGpp:
            return QStringLiteral(".3gp");
        case MediaType::Mp4:
            return QStringLiteral(".mp4");
        case MediaType::Unknown:
            break;
    }
    return QStringLiteral(".bin");
}

}  // namespace tmstool
