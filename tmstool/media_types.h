#pragma once
// What a file holds, told by its first bytes: phones and gateways go by the content type sent,
// and a name's extension says nothing reliable about it.

#include <QByteArray>
#include <QSize>
#include <QString>

namespace tmstool {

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
};

struct MediaInfo {
    MediaType type = MediaType::Unknown;
    QSize picture;  // pixel size of a picture; invalid when not a picture or unreadable
};

// Judges `bytes` by content alone. `textExpected` admits plain text (a text item's file);
// otherwise text is not recognised, since almost any bytes could pass for it.
MediaInfo SniffMedia(const QByteArray& bytes, bool textExpected);

MediaKind KindOf(MediaType type);

// The MIME content type, such as "image/jpeg".
QString ContentType(MediaType type);

// A short name for messages, such as "JPEG picture".
QString Describe(MediaType type);

// The usual file-name extension, with its dot.
QString Extension(MediaType type);

}  // namespace tmstool
