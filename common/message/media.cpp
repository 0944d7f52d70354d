/*
 * Tells what a media file is from its bytes and works out how long a clip plays. SniffFile reads
 * the head of a file through the caller's ReadAt and gives it to SniffMedia, which tries the
 * signatures in a fixed order and trusts the name only for text and SMIL; a longer read follows
 * when the head does not settle the matter. The resulting MediaType drives the lookups for kind,
 * content type, description and extension, and selects the parser in ClipLength. The parsers treat
 * their input as possibly cut short or damaged, and ClipLength reports -1 when no length can be
 * told. No state is kept between calls.
 */
#include "common/message/media.h"

#include "common/message/texts.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace mms {

namespace {

// In milliseconds: the longest length reported for a clip, whatever its headers claim.
constexpr qint64 kDayLength = 24LL * 3600 * 1000;

// Reads past the end give 0, so the parsers can look at a field of a truncated file without a
// check of their own. The index must not be negative.
quint8 at(const QByteArray& b, qsizetype i) { return i < b.size() ? quint8(b[i]) : 0; }
// The bytes 01 02 give 0x0102 here and 0x0201 in le16. The results are unsigned 32-bit, so the
// shifts by 16 below cannot run into a sign bit.
quint32 be16(const QByteArray& b, qsizetype i) { return (quint32(at(b, i)) << 8) | at(b, i + 1); }
quint32 le16(const QByteArray& b, qsizetype i) { return at(b, i) | (quint32(at(b, i + 1)) << 8); }
quint32 be32(const QByteArray& b, qsizetype i) { return (be16(b, i) << 16) | be16(b, i + 2); }
quint32 le32(const QByteArray& b, qsizetype i) { return le16(b, i) | (le16(b, i + 2) << 16); }

// A JPEG's size is in its first start-of-frame marker; the markers before it carry their lengths.
QSize jpegSize(const QByteArray& b) {
    // Past the two bytes of the start-of-image marker.
    qsizetype i = 2;
    while (i + 4 <= b.size()) {
        // Every segment must be followed by another marker; anything else means the walk has lost
        // its place, and the size stays invalid.
        if (at(b, i) != 0xFF) return {};
        const quint8 marker = at(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone, with no length after them; reading one would take the next
        // marker for a length.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const quint32 length = be16(b, i + 2);
        // C4, C8 and CC lie within the range but are not frame headers: Huffman tables, a reserved
        // code and arithmetic coding conditions.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // From the marker: two bytes of marker, two of length, one of sample precision, then
            // the height at 5 and the width at 7.
            if (i + 9 > b.size()) return {};
            return QSize(int(be16(b, i + 7)), int(be16(b, i + 5)));
        }
        // The length counts its own two bytes, so a smaller value is malformed. A segment at 2
        // with length 16 puts the next marker at 2 + 2 + 16 = 20.
        if (length < 2) return {};
        i += 2 + length;
    }
    return {};
}

// WBMP numbers: 7 bits a byte, high bit set on every byte but the last.
bool wbmpNumber(const QByteArray& b, qsizetype& i, quint32& value) {
    value = 0;
    // 81 00 gives (1 << 7) | 0 = 128. Four bytes hold at most 28 bits, so the value cannot
    // overflow; a number still unfinished then is refused. `i` is left behind the last byte read.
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
    // The width comes first, and each call moves `i` on, so this order must stay; afterwards `i`
    // is where the pixels begin.
    if (!wbmpNumber(b, i, w) || !wbmpNumber(b, i, h) || w == 0 || h == 0) return {};
    // Rows are padded to whole bytes: 20 by 10 pixels take (20 + 7) / 8 = 3 bytes a row, 30 in
    // all, and with a 4-byte header the file must be 34 bytes long.
    if (qint64(i) + qint64((w + 7) / 8) * h != b.size()) return {};
    return QSize(int(w), int(h));
}

// FF FB 90 passes: the top three bits of FB are set, its layer bits are 01, and the rate index is
// 9. Empty input fails, as at() yields zeros.
bool mp3Frame(const QByteArray& b) {
    // Frame sync, a defined layer and a bit-rate index that is not "bad".
    return at(b, 0) == 0xFF && (at(b, 1) & 0xE0) == 0xE0 && (at(b, 1) & 0x06) != 0 &&
           (at(b, 2) & 0xF0) != 0xF0;
}

// Bytes from 0x80 up pass, so UTF-8 and the older multi-byte encodings count as text. Empty input
// passes as well.
bool looksLikeText(const QByteArray& b) {
    for (char c : b) {
        const auto u = quint8(c);
        // ESC switches the sets of ISO-2022 texts (an HTML file keeps its own encoding).
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n' && u != 0x1B) || u == 0x7F) return false;
    }
    return true;
}

// MPEG transport stream: a sync byte at every packet of 188 bytes (192 with the timestamps of
// M2TS) for the first three, in bytes that are no text.
bool mpegTs(const QByteArray& b) {
    for (const qsizetype packet : {188, 192}) {
        // 0 for plain packets, 4 for M2TS, where a timestamp precedes the sync byte.
        const qsizetype first = packet - 188;
        // Two packets are the least to judge by; the third sync byte is checked when the data
        // reaches that far.
        if (b.size() < first + 2 * packet) continue;
        bool synced = true;
        // Besides the sync byte 0x47, the top bit of the next byte, which flags a transport error,
        // must be clear.
        for (qsizetype i = first; i < std::min(b.size(), first + 3 * packet) && synced; i += packet)
            synced = at(b, i) == 0x47 && !(at(b, i + 1) & 0x80);
        // 0x47 is also the letter G, so a text with a G at the right distances would match without
        // this test.
        if (synced && !looksLikeText(b.left(first + 2 * packet))) return true;
    }
    return false;
}

// The video containers told by their first bytes beyond 3GP and MP4.
MediaType otherVideo(const QByteArray& b) {
    // The explicit length is needed because the signature holds zero bytes, which would end a C
    // string early.
    static const QByteArray asf("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
    const QByteArray atom = b.mid(4, 4);
    // Other "ftyp" brands are not claimed here; SniffMedia sorts them into 3GP and MP4 afterwards.
    if (atom == "ftyp" && b.mid(8, 4) == "qt  ") return MediaType::QuickTime;
    // Old QuickTime files begin with their movie or data atom.
    if (atom == "moov" || atom == "mdat" || atom == "wide" || atom == "pnot") return MediaType::QuickTime;
    if (b.startsWith(".RMF")) return MediaType::RealMedia;
    // RIFF is shared with WAV; the form type at offset 8 tells them apart.
    if (b.startsWith("RIFF") && b.mid(8, 4) == "AVI ") return MediaType::Avi;
    // ASF holds WMA sound as well: video only with a video stream in its header.
    static const QByteArray asfVideo("\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);
    // The answer depends on how much was read: if the stream's mark lies beyond the first bytes
    // the type is Unknown, which makes SniffFile try again with more.
    if (b.startsWith(asf)) return b.contains(asfVideo) ? MediaType::Asf : MediaType::Unknown;
    if (b.startsWith("\x1A\x45\xDF\xA3"))  // EBML; its DocType comes within the header
        return b.left(64).contains("webm") ? MediaType::WebM : MediaType::Matroska;
    // Given as a C string these would be empty, and every file starts with an empty prefix.
    if (b.startsWith(QByteArray("\0\0\x01\xBA", 4)) || b.startsWith(QByteArray("\0\0\x01\xB3", 4)))
        return MediaType::MpegPs;
    if (b.startsWith("FLV\x01")) return MediaType::Flv;
    // Comes last because it rests on a repeating pattern, not on a signature at the start.
    if (mpegTs(b)) return MediaType::MpegTs;
    return MediaType::Unknown;
}

bool hasByteOrderMark(const QByteArray& b) {
    return b.startsWith("\xEF\xBB\xBF") || b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF");
}

MediaType typeByExtension(const QString& name) {
    static const struct {
        const char* suffix;
        MediaType type;
    } kSuffixes[] = {{"txt", MediaType::Text},   {"smil", MediaType::Smil},     {"smi", MediaType::Smil},
                     {"html", MediaType::Text},  {"htm", MediaType::Text},
                     {"jpg", MediaType::Jpeg},   {"jpeg", MediaType::Jpeg},     {"jpe", MediaType::Jpeg},
                     {"gif", MediaType::Gif},    {"png", MediaType::Png},       {"wbmp", MediaType::Wbmp},
                     {"amr", MediaType::Amr},    {"awb", MediaType::AmrWb},     {"mid", MediaType::Midi},
                     {"midi", MediaType::Midi},  {"mp3", MediaType::Mp3},       {"wav", MediaType::Wav},
                     {"3gp", MediaType::ThreeGpp}, {"3g2", MediaType::ThreeGpp}, {"mp4", MediaType::Mp4}};
    // Takes what follows the last dot, in lower case: "part2.big5.HTML" gives "html".
    const QString suffix = QFileInfo(name).suffix().toLower();
    for (const auto& s : kSuffixes)
        if (suffix == QLatin1String(s.suffix)) return s.type;
    return MediaType::Unknown;
}

}  // namespace

// The first match wins, so the order matters: firm signatures come first, then the weaker MP3 sync
// and WBMP header, and text last. `textExpected` lets content without a text extension count as
// text if it has no control bytes that rule it out.
MediaInfo SniffMedia(const QByteArray& b, const QString& name, bool textExpected) {
    MediaInfo info;
    // A UTF-16 mark (FF FE) would otherwise pass for an MP3 frame's sync.
    if (hasByteOrderMark(b)) {
        info.type = MediaType::Text;
    } else if (b.startsWith("\xFF\xD8\xFF")) {
        info.type = MediaType::Jpeg;
        info.picture = jpegSize(b);
    } else if (b.startsWith("GIF87a") || b.startsWith("GIF89a")) {
        info.type = MediaType::Gif;
        if (b.size() >= 10) info.picture = QSize(int(le16(b, 6)), int(le16(b, 8)));
    } else if (b.startsWith("\x89PNG\r\n\x1A\n")) {
        info.type = MediaType::Png;
        // Eight bytes of signature, four of chunk length and four of chunk type put the width at
        // 16 and the height at 20.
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
    } else if (const MediaType video = otherVideo(b); video != MediaType::Unknown) {
        info.type = video;
    } else if (b.mid(4, 4) == "ftyp") {
        // Three letters cover the numbered brands, such as "3gp4" and "3gp5"; any other brand that
        // gets here, such as "isom", counts as MP4.
        const QByteArray brand = b.mid(8, 3);
        info.type = brand == "3gp" || brand == "3g2" ? MediaType::ThreeGpp : MediaType::Mp4;
    } else if (b.startsWith("ID3") || mp3Frame(b)) {
        info.type = MediaType::Mp3;
    } else if (const QSize s = wbmpSize(b); s.isValid()) {
        info.type = MediaType::Wbmp;
        info.picture = s;
    } else if (const MediaType byName = typeByExtension(name);
               byName == MediaType::Text || byName == MediaType::Smil) {
        // Other extensions promise a format whose marks are missing: the content is no such file.
        if (looksLikeText(b)) info.type = byName;
    } else if (textExpected && looksLikeText(b)) {
        info.type = MediaType::Text;
    }
    // A zero size, or one that turned negative as an int, becomes an invalid QSize, which
    // SniffFile takes as not found.
    if (KindOf(info.type) == MediaKind::Picture && (info.picture.width() <= 0 || info.picture.height() <= 0))
        info.picture = QSize();
    return info;
}

// Judges by a short head first and reads up to kSniffBytes only when that leaves the answer open,
// so `read` may be called twice from offset 0.
MediaInfo SniffFile(const ReadAt& read, const QString& name, bool textExpected) {
    // Marks lie in the first bytes; a JPEG's size follows its metadata, usually within a few KB.
    constexpr qsizetype kQuickBytes = 4096;
    const QByteArray head = read(0, kQuickBytes);
    const MediaInfo quick = SniffMedia(head, name, textExpected);
    if (head.size() < kQuickBytes) return quick;  // the whole file
    // Texts and WBMP pictures are judged on all the bytes there are: the rest must be read.
    const bool byMark = quick.type != MediaType::Unknown && quick.type != MediaType::Text &&
                        quick.type != MediaType::Smil && quick.type != MediaType::Wbmp;
    // Sound and video need no more than their mark. A JPEG whose frame header lies past 4096 bytes
    // has a type but no size yet, and goes on to the longer read.
    if (byMark && (KindOf(quick.type) != MediaKind::Picture || quick.picture.isValid())) return quick;
    return SniffMedia(read(0, kSniffBytes), name, textExpected);
}

bool IsPlayableAudio(MediaType type) { return KindOf(type) == MediaKind::Audio; }

bool IsPlayableVideo(MediaType type) { return KindOf(type) == MediaKind::Video; }

// Narrower than IsPlayableVideo: a QuickTime or AVI file is playable video but false here.
bool IsMmsVideo(MediaType type) { return type == MediaType::ThreeGpp || type == MediaType::Mp4; }

// There is no default label, so a compiler that checks enum switches can point out a new type
// missing here. MakePresentation places files by this answer: a type left at Unknown gets no
// frame.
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
        case MediaType::QuickTime:
        case MediaType::RealMedia:
        case MediaType::Avi:
        case MediaType::Asf:
        case MediaType::Matroska:
        case MediaType::WebM:
        case MediaType::MpegPs:
        case MediaType::MpegTs:
        case MediaType::Flv:
            return MediaKind::Video;
        case MediaType::Unknown:
            break;
    }
    return MediaKind::Unknown;
}

// An HTML file is typed as Text as well, so it gets text/plain here.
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
        case MediaType::QuickTime:
            return QStringLiteral("video/quicktime");
        case MediaType::RealMedia:
            return QStringLiteral("application/vnd.rn-realmedia");
        case MediaType::Avi:
            return QStringLiteral("video/x-msvideo");
        case MediaType::Asf:
            // Fits because SniffMedia reports Asf only when a video stream was found.
            return QStringLiteral("video/x-ms-wmv");
        case MediaType::Matroska:
            return QStringLiteral("video/x-matroska");
        case MediaType::WebM:
            return QStringLiteral("video/webm");
        case MediaType::MpegPs:
            return QStringLiteral("video/mpeg");
        case MediaType::MpegTs:
            return QStringLiteral("video/mp2t");
        case MediaType::Flv:
            return QStringLiteral("video/x-flv");
        case MediaType::Unknown:
            break;
    }
    return QStringLiteral("application/octet-stream");
}

QString Describe(MediaType type) {
    switch (type) {
        case MediaType::Text:
            return Texts::tr("text");
        case MediaType::Smil:
            return Texts::tr("SMIL document");
        case MediaType::Jpeg:
            return Texts::tr("JPEG picture");
        case MediaType::Gif:
            return Texts::tr("GIF picture");
        case MediaType::Png:
            return Texts::tr("PNG picture");
        case MediaType::Wbmp:
            return Texts::tr("WBMP picture");
        case MediaType::Amr:
            return Texts::tr("AMR audio");
        case MediaType::AmrWb:
            return Texts::tr("AMR-WB audio");
        case MediaType::Midi:
            return Texts::tr("MIDI audio");
        case MediaType::Mp3:
            return Texts::tr("MP3 audio");
        case MediaType::Wav:
            return Texts::tr("WAV audio");
        case MediaType::ThreeGpp:
            return Texts::tr("3GP video");
        case MediaType::Mp4:
            return Texts::tr("MP4 video");
        case MediaType::QuickTime:
            return Texts::tr("QuickTime video");
        case MediaType::RealMedia:
            return Texts::tr("RealMedia video");
        case MediaType::Avi:
            return Texts::tr("AVI video");
        case MediaType::Asf:
            return Texts::tr("WMV video");
        case MediaType::Matroska:
            return Texts::tr("Matroska video");
        case MediaType::WebM:
            return Texts::tr("WebM video");
        case MediaType::MpegPs:
            return Texts::tr("MPEG video");
        case MediaType::MpegTs:
            return Texts::tr("MPEG-TS video");
        case MediaType::Flv:
            return Texts::tr("FLV video");
        case MediaType::Unknown:
            break;
    }
    return Texts::tr("unrecognised content");
}

// The dot is included. This is not the reverse of typeByExtension: ".mov" or ".avi" is not in that
// table, as those files are known by their bytes, and a "3g2" file gets ".3gp".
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
        case MediaType::QuickTime:
            return QStringLiteral(".mov");
        case MediaType::RealMedia:
            return QStringLiteral(".rm");
        case MediaType::Avi:
            return QStringLiteral(".avi");
        case MediaType::Asf:
            return QStringLiteral(".wmv");
        case MediaType::Matroska:
            return QStringLiteral(".mkv");
        case MediaType::WebM:
            return QStringLiteral(".webm");
        case MediaType::MpegPs:
            return QStringLiteral(".mpg");
        case MediaType::MpegTs:
            return QStringLiteral(".ts");
        case MediaType::Flv:
            return QStringLiteral(".flv");
        case MediaType::Unknown:
            break;
    }
    return QStringLiteral(".bin");
}

namespace {

// Clips are walked frame by frame up to this size; a longer one's length is told by its rate.
constexpr qint64 kWalkBytes = 64LL * 1024 * 1024;

// AMR frames last 20 ms; the frame type in the first byte gives its size.
qint64 amrLength(const QByteArray& b, qsizetype start, const int* sizes) {
    // `start` skips the file's magic, and `sizes` gives the bytes after each frame's header byte,
    // negative for an undefined type.
    qint64 frames = 0;
    for (qsizetype i = start; i < b.size(); ++frames) {
        // The type is in bits 3 to 6: a header of 3C gives 7, which is 31 bytes in the AMR table.
        // Fifty such frames make 1000 ms.
        const int size = sizes[(at(b, i) >> 3) & 0x0F];
        if (size < 0) return frames > 0 ? frames * 20 : -1;  // a broken frame ends the walk
        // The header byte alone moves the walk on even when the size is 0, so it cannot stall. A
        // last frame cut off by the end still counts.
        i += 1 + size;
    }
    return frames * 20;
}

// Hops from chunk to chunk, starting behind "RIFF", the size and "WAVE". Only chunk heads are
// read, never the samples.
qint64 wavLength(qint64 size, const ReadAt& read) {
    qint64 byteRate = 0;
    for (qint64 pos = 12; pos + 8 <= size;) {
        // Eight bytes of chunk header and the first twelve of the fields, enough to reach the byte
        // rate at 16.
        const QByteArray head = read(pos, 20);
        if (head.size() < 8) break;
        const qint64 length = le32(head, 4);
        // The chunk's fields: format, channels, sample rate, then bytes a second.
        if (head.startsWith("fmt ") && head.size() >= 20) byteRate = le32(head, 16);
        // The length is cut to what the file really holds, as a header may claim more. 32000 bytes
        // at 16000 a second give 2000 ms. Without an earlier "fmt " chunk there is no rate, and
        // the result is -1.
        if (head.startsWith("data")) return byteRate > 0 ? std::min(length, size - pos - 8) * 1000 / byteRate : -1;
        // Chunks are padded to an even length: one of 5 bytes is followed by a pad byte, so the
        // next begins 8 + 5 + 1 = 14 further.
        pos += 8 + length + (length & 1);
    }
    return -1;
}

// MPEG audio: bit rates (kbit/s) by version class and layer, sample rates by version.
qint64 mp3Length(const QByteArray& b) {
    // The column is the top four bits of a frame's third byte. 0 is the free format, which states
    // no rate, and -1 the forbidden index; either ends the walk.
    static const int kRates[5][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},  // V1 L1
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},     // V1 L2
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},      // V1 L3
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},     // V2 L1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},          // V2 L2, L3
    };
    // The MPEG-1 rates; version 2 halves them and 2.5 quarters them, so 44100 becomes 22050 and
    // 11025.
    static const int kSampleRates[3] = {44100, 48000, 32000};
    qsizetype i = 0;
    // The size leaves out the ten bytes of the tag header. Size bytes 00 00 02 01 give (2 << 7) |
    // 1 = 257, and the search for frames starts at 267.
    if (b.startsWith("ID3") && b.size() >= 10)  // the tag's size: four 7-bit bytes
        i = 10 + ((at(b, 6) & 0x7F) << 21 | (at(b, 7) & 0x7F) << 14 | (at(b, 8) & 0x7F) << 7 | (at(b, 9) & 0x7F));
    // Kept as a fraction: a frame of 1152 samples at 44100 Hz lasts about 26.12 ms, and rounding
    // each one would add up.
    double seconds = 0;
    int frames = 0;
    while (i + 4 <= b.size()) {
        const quint8 h1 = at(b, i + 1), h2 = at(b, i + 2);
        if (at(b, i) != 0xFF || (h1 & 0xE0) != 0xE0) {
            // Once frames have been read, a missing sync means their end, for instance a tag at
            // the end of the file.
            if (frames > 0) break;
            ++i;  // junk before the first frame
            continue;
        }
        const int version = (h1 >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
        const int layer = 4 - ((h1 >> 1) & 3);
        const int rateIndex = h2 >> 4, srIndex = (h2 >> 2) & 3;
        if (version == 1 || layer == 4 || srIndex == 3) break;
        const bool v1 = version == 3;
        const int kbps = kRates[v1 ? layer - 1 : (layer == 1 ? 3 : 4)][rateIndex];
        if (kbps <= 0) break;
        const int sampleRate = kSampleRates[srIndex] >> (v1 ? 0 : version == 2 ? 1 : 2);
        const int samples = layer == 1 ? 384 : (layer == 3 && !v1) ? 576 : 1152;
        const int padding = (h2 >> 1) & 1;
        const qsizetype length =
            layer == 1 ? (12 * kbps * 1000 / sampleRate + padding) * 4 : samples / 8 * kbps * 1000 / sampleRate + padding;
        if (length < 4) break;
        // Added frame by frame, so a file with a variable bit rate is measured correctly too.
        seconds += double(samples) / sampleRate;
        ++frames;
        i += length;
    }
    return frames > 0 ? qint64(seconds * 1000) : -1;
}

// MIDI: the longest track, its delta times turned into time by the tempo changes of the file.
qint64 midiLength(const QByteArray& b) {
    if (b.size() < 14) return -1;
    // Ticks in a quarter note; with the top bit set the field has another meaning, refused below.
    const int division = int(be16(b, 12));
    if (division <= 0 || (division & 0x8000)) return -1;  // SMPTE time is not used by phones' files
    struct Tempo {
        quint64 tick;
        quint32 usPerQuarter;
    };
    // Gathered from all tracks with their absolute ticks: a tempo change in one track holds for
    // the others too.
    std::vector<Tempo> tempos;
    quint64 lastTick = 0;
    // The first chunk follows the header, whose own length is honoured: 8 + 6 = 14 in the usual
    // case. Chunks other than "MTrk" are stepped over.
    for (qsizetype i = 8 + be32(b, 4); i + 8 <= b.size();) {
        const qsizetype length = be32(b, i + 4), end = std::min<qsizetype>(b.size(), i + 8 + length);
        if (b.mid(i, 4) == "MTrk") {
            quint64 tick = 0;
            quint8 status = 0;
            for (qsizetype p = i + 8; p < end;) {
                // A variable-length number, as are the lengths below: 83 60 gives (3 << 7) | 0x60
                // = 480 ticks.
                quint64 delta = 0;
                for (int n = 0; n < 4 && p < end; ++n) {
                    const quint8 c = at(b, p++);
                    delta = delta << 7 | (c & 0x7F);
                    if (!(c & 0x80)) break;
                }
                tick += delta;
                // A byte below 0x80 is already data: the event repeats the last status, which is
                // why `status` outlives the loop's turn and the byte is not consumed here.
                if (at(b, p) & 0x80) status = at(b, p++);
                if (status == 0xFF) {
                    const quint8 type = at(b, p++);
                    quint64 len = 0;
                    for (int n = 0; n < 4 && p < end; ++n) {
                        const quint8 c = at(b, p++);
                        len = len << 7 | (c & 0x7F);
                        if (!(c & 0x80)) break;
                    }
                    // Tempo is three bytes of microseconds per quarter note: 07 A1 20 is 500000.
                    if (type == 0x51 && len == 3)
                        tempos.push_back({tick, quint32(at(b, p)) << 16 | quint32(at(b, p + 1)) << 8 | at(b, p + 2)});
                    p += qsizetype(std::min<quint64>(len, quint64(end - p)));
                    // End of track. Its delta is already in `tick`, so silence before it counts
                    // towards the length.
                    if (type == 0x2F) break;
                } else if (status == 0xF0 || status == 0xF7) {
                    quint64 len = 0;
                    for (int n = 0; n < 4 && p < end; ++n) {
                        const quint8 c = at(b, p++);
                        len = len << 7 | (c & 0x7F);
                        if (!(c & 0x80)) break;
                    }
                    p += qsizetype(std::min<quint64>(len, quint64(end - p)));
                } else if (status >= 0x80) {
                    const quint8 high = status & 0xF0;
                    // Program change and channel pressure carry one data byte, the other channel
                    // messages two.
                    p += (high == 0xC0 || high == 0xD0) ? 1 : 2;
                } else {
                    break;  // data without a status: not a track we can read
                }
            }
            lastTick = std::max(lastTick, tick);
        }
        i = end;
    }
    // The tempo changes of several tracks must be merged by time. The stable sort keeps those at
    // one tick in file order, and the last of them takes effect.
    std::stable_sort(tempos.begin(), tempos.end(), [](const Tempo& a, const Tempo& c) { return a.tick < c.tick; });
    double us = 0;
    quint64 tick = 0;
    quint32 tempo = 500000;  // 120 beats a minute until the file says otherwise
    for (const Tempo& t : tempos) {
        // A change at or after the end has nothing left to affect.
        if (t.tick >= lastTick) break;
        // Each stretch is counted at the tempo in force before the change: 960 ticks at 480 a
        // quarter and 500000 us give 1000000 us, one second.
        us += double(t.tick - tick) * tempo / division;
        tick = t.tick;
        tempo = t.usPerQuarter;
    }
    us += double(lastTick - tick) * tempo / division;
    return lastTick > 0 ? qint64(us / 1000) : -1;
}

// The boxes of ISO media directly in [pos, end): type, start of content and end, by `visit`.
template <typename Visit>
void isoBoxes(qint64 pos, qint64 end, const ReadAt& read, Visit visit) {
    // Looks at the box headers alone and hops over the contents, so large media data is not
    // loaded.
    while (pos + 8 <= end) {
        const QByteArray head = read(pos, 16);
        if (head.size() < 8) return;
        qint64 length = be32(head, 0), headLength = 8;
        // A 32-bit length of 1 means that the real one follows as 64 bits; 0 means that the box
        // runs to the end of the enclosing range.
        if (length == 1 && head.size() >= 16) {
            length = qint64(be32(head, 8)) << 32 | be32(head, 12);
            headLength = 16;
        } else if (length == 0) {
            length = end - pos;
        }
        // A box shorter than its header would stall the walk or turn it back.
        if (length < headLength) return;
        // The end is kept within the enclosing box, so a nested walk cannot leave its parent.
        visit(head.mid(4, 4), pos + headLength, std::min(end, pos + length));
        pos += length;
    }
}

// ISO media (MP4, 3GP): the movie header's duration and time scale.
qint64 isoLength(qint64 size, const ReadAt& read) {
    // Also tells that the search is over: the visitor cannot stop isoBoxes, so later boxes are
    // passed by once this is set.
    qint64 ms = -1;
    isoBoxes(0, size, read, [&](const QByteArray& type, qint64 from, qint64 to) {
        if (type != "moov" || ms >= 0) return;
        isoBoxes(from, to, read, [&](const QByteArray& inner, qint64 box, qint64) {
            if (inner != "mvhd" || ms >= 0) return;
            const QByteArray b = read(box, 32);
            // Version 1 has 64-bit times: the scale moves from 12 to 20, and the duration from 16
            // to 24, where it takes eight bytes.
            const bool wide = at(b, 0) == 1;
            if (b.size() < (wide ? 32 : 20)) return;
            const quint32 scale = be32(b, wide ? 20 : 12);
            const quint64 duration = wide ? quint64(be32(b, 24)) << 32 | be32(b, 28) : be32(b, 16);
            // All bits set marks an unknown duration in the 32-bit form.
            if (scale == 0 || duration == 0xFFFFFFFFu) return;
            // A duration of 3000 at scale 600 gives 5000 ms. Computed as a double, since a 64-bit
            // duration times 1000 could overflow, and capped before it becomes an integer again.
            ms = qint64(std::min<double>(double(duration) * 1000 / scale, double(kDayLength)));
        });
    });
    return ms;
}

}  // namespace

// Follows the path moov, trak, mdia, minf, stbl, stsd and takes the first entry of each sample
// table reached, in file order: a clip may give "avc1" and "mp4a". Empty when the path is not
// there.
QList<QByteArray> IsoSampleTypes(qint64 size, const ReadAt& read) {
    QList<QByteArray> types;
    // Wraps a step as a visitor that answers to one box type. The steps below are defined from the
    // inside out, because each names the next deeper one.
    const auto into = [&read](const char* want, auto then) {
        return [&read, want, then](const QByteArray& type, qint64 from, qint64 to) {
            if (type == want) then(from, to);
        };
    };
    const auto stsd = [&](qint64 from, qint64) {
        // Version and flags, the entry count, then the first entry's length and type.
        const QByteArray b = read(from, 16);
        if (b.size() >= 16 && be32(b, 4) > 0) types << b.mid(12, 4);
    };
    const auto stbl = [&](qint64 from, qint64 to) { isoBoxes(from, to, read, into("stsd", stsd)); };
    const auto minf = [&](qint64 from, qint64 to) { isoBoxes(from, to, read, into("stbl", stbl)); };
    const auto mdia = [&](qint64 from, qint64 to) { isoBoxes(from, to, read, into("minf", minf)); };
    const auto trak = [&](qint64 from, qint64 to) { isoBoxes(from, to, read, into("mdia", mdia)); };
    const auto moov = [&](qint64 from, qint64 to) { isoBoxes(from, to, read, into("trak", trak)); };
    isoBoxes(0, size, read, into("moov", moov));
    return types;
}

// The length in milliseconds, or -1 when it cannot be told. `type` should come from sniffing, as
// the AMR walks skip the magic without checking it.
qint64 ClipLength(MediaType type, qint64 size, const ReadAt& read) {
    // Bytes after the header byte by frame type, -1 where amrLength must stop.
    static const int kAmrSizes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};
    static const int kAmrWbSizes[16] = {17, 23, 32, 36, 40, 46, 50, 58, 60, 5, -1, -1, -1, -1, 0, 0};
    if (size <= 0) return -1;
    qint64 ms = -1;
    switch (type) {
        case MediaType::Amr:
        case MediaType::AmrWb:
        case MediaType::Mp3:
        case MediaType::Midi: {
            // If the file is longer than the walk, its length is scaled up below: 128 MiB whose
            // first 64 MiB play one hour are reported as two.
            const QByteArray b = read(0, std::min(size, kWalkBytes));
            // 6 and 9 are the lengths of "#!AMR\n" and "#!AMR-WB\n".
            ms = type == MediaType::Amr     ? amrLength(b, 6, kAmrSizes)
                 : type == MediaType::AmrWb ? amrLength(b, 9, kAmrWbSizes)
                 : type == MediaType::Mp3   ? mp3Length(b)
                                            : midiLength(b);
            // What lies past the walk plays at the rate of what was walked.
            if (ms > 0 && size > b.size()) ms = qint64(double(ms) * double(size) / double(b.size()));
            break;
        }
        case MediaType::Wav:
            ms = wavLength(size, read);
            break;
        case MediaType::ThreeGpp:
        case MediaType::Mp4:
        case MediaType::QuickTime:  // the same boxes, where the ISO format has them from
            ms = isoLength(size, read);
            break;
        default:
            break;
    }
    // A length of 0, as from an AMR file with nothing after its magic, counts as unknown.
    return ms > 0 ? std::min(ms, kDayLength) : -1;
}

}  // namespace mms
