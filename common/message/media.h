#pragma once
// What a file holds: told by its first bytes, then by its name's extension (phones and gateways go
// by the content type sent, and an extension says little), and how long a clip plays.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>

namespace mms {

enum class MediaKind { Unknown, Text, Picture, Audio, Video, Smil };

enum class MediaType {
    Unknown,
    Text,  // plain text with a byte-order mark, or GBK/ASCII without control characters
    Smil,
    Jpeg,
    Gif,
    Png,
    Wbmp,
    Amr,
    AmrWb,
    Midi,
    Mp3,
    Wav,
    ThreeGpp,
    Mp4,
    // Video containers phones and cameras write that no MMS content class carries.
    QuickTime,
    RealMedia,
    Avi,
    Asf,  // WMV
    Matroska,
    WebM,
    MpegPs,
    MpegTs,
    Flv,
};

struct MediaInfo {
    MediaType type = MediaType::Unknown;
    QSize picture;  // pixel size of a picture; invalid when not a picture or unreadable
};

// The bytes a file's type and picture size are told by.
constexpr qsizetype kSniffBytes = 256 * 1024;

// Judges a file by `head`, its first bytes (kSniffBytes or the whole file): a byte-order mark
// means text, then the formats' own marks; else the extension of `name`; else, when
// `textExpected` (a text item's file), plain text without control characters. Almost any bytes
// could pass for text, so nothing else is taken as text.
MediaInfo SniffMedia(const QByteArray& head, const QString& name, bool textExpected);

// Reads `length` bytes of a file from `offset`; fewer at its end.
using ReadAt = std::function<QByteArray(qint64 offset, qint64 length)>;

// SniffMedia's answer for a file read through `read`, from its first few KB when they settle it
// (a format's mark, a picture's size) and from kSniffBytes only when not: a check of 200 pictures
// then reads 200 small heads.
MediaInfo SniffFile(const ReadAt& read, const QString& name, bool textExpected);

// How long the clip of `type` in a file of `size` bytes plays, in milliseconds, from its own
// headers and frames (AMR, AMR-WB, MP3, WAV, MIDI, 3GP, MP4); -1 when it cannot be told.
qint64 ClipLength(MediaType type, qint64 size, const ReadAt& read);

// The sample entry types of the tracks of ISO media (MP4, 3GP), in track order: "s263" H.263,
// "mp4v" MPEG-4 Part 2, "avc1" H.264, "samr" AMR-NB, "mp4a" AAC, ...; empty when unreadable.
QList<QByteArray> IsoSampleTypes(qint64 size, const ReadAt& read);

MediaKind KindOf(MediaType type);

// Whether a file of `type` (SniffMedia's answer) is a sound clip, resp. a video: what an audio or
// video item may be given. A video no MMS class carries is still one (IsMmsVideo tells).
bool IsPlayableAudio(MediaType type);
bool IsPlayableVideo(MediaType type);
// 3GP or MP4: the video an MMS content class allows.
bool IsMmsVideo(MediaType type);

// The MIME content type, such as "image/jpeg".
QString ContentType(MediaType type);

// A short name for messages, such as "JPEG picture".
QString Describe(MediaType type);

// The usual file-name extension, with its dot.
QString Extension(MediaType type);

}  // namespace mms
