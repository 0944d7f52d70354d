#pragma once
// A message as every program reads it: its size and background, its frames, each with a duration
// and its items laid out in pixels, styled and in drawing order, each tied to the entry holding
// its file; and what was found wrong on the way. Read from a SMIL document and a package or a
// folder; no window, no painting, no playing.

#include "common/message/media.h"
#include "common/message/source.h"
#include "common/message/style_text.h"
#include "common/message/values.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

namespace mms {

// Where a frame's duration came from.
enum class DurationSource {
    Written,  // the frame's own "dur"
    Items,    // the longest "dur" of its items
    Clip,     // the longest of its audio and video clips
    Default,  // nothing usable: 5 s
};

// A text item's look.
struct TextStyle {
    Color background;  // absent: see-through
    Color color;       // absent when the document gives none: see TextColor
    int pointSize = 8;
    QString family;
    bool italic = false;
    bool bold = false;
};

struct Region {
    QString id;
    QRect rect;         // in message pixels, as written (may reach outside the message)
    Color background;   // absent: see-through
    Fit fit = Fit::Hidden;
    int zIndex = 0;
};

struct Item {
    ItemKind kind = ItemKind::Text;
    QString element;  // as written: "text", "img", "ref", ...
    QString src;      // as written
    int entry = -1;   // the entry holding its file; -1 when src names none
    QString file;     // that entry's file when the message was read from a folder
    MediaInfo media;  // what the file holds
    Region region;    // audio: empty
    TextStyle style;  // texts only
    Clock begin, end;
    QString alt;
};

struct Frame {
    QString dur;  // the frame's "dur" as written (empty when absent)
    qint64 durationMs = 5000;
    DurationSource durationSource = DurationSource::Default;
    QVector<Item> items;  // visual items in drawing order (z-index, then document order), then audio
};

// Frames played more than once: a seq or par (or the body) with a repeatCount.
struct Repeat {
    int first = 0, last = 0;  // the frames it holds, from 0, both included
    int count = 1;            // times played; kIndefinitely: until the reader stops it
};
constexpr int kIndefinitely = 0;

// The frames in playing order: each repeat unrolled, an indefinite one once. Times, videos and
// checks count this; a player that loops plays [loopFrom, loopTo) again and again instead of
// going past it.
struct Timeline {
    QVector<int> frames;             // frame indices, from 0
    int loopFrom = -1, loopTo = -1;  // positions in `frames`; -1 when nothing loops
};

// A file of the message no frame shows (a vCard, a calendar entry, a picture or a text the
// document leaves unused): kept, and offered as an attachment.
struct Attachment {
    int entry = -1;
    QString name;
    QString kind;  // "vCard", "JPEG picture", ...
    qint64 size = 0;
    int frame = -1;  // the frame whose <ref> (or other element no item is made of) names it, else -1
    MediaType type = MediaType::Unknown;  // as the message core knows it
    QString contentType;                  // by content, then by name: "text/vcard", "image/bmp"
};

// A note is what phones lose without failing; it never changes the check's exit status.
enum class Severity { Note, Warning, Error };

struct Finding {
    Severity severity = Severity::Warning;
    QString where;  // "frame 2, img id2_img1.jpg", "entry a.txt" or "message"
    QString text;
    int frame = -1;  // from 0; -1 for the message as a whole
};

struct Message {
    QSize size;
    Color background;
    bool editorForm = false;  // colours read as the editor writes them
    int documentEntry = -1;   // -1 when the presentation was made from the files
    QString documentName;
    QString title;                    // the subject the document keeps (title.h); empty when it has none
    bool rootLayoutInPixels = false;  // the document gives the message's size in pixels
    bool textStyled = false;          // some text gets a font or a colour from its region or the root
    QVector<Frame> frames;
    QVector<Repeat> repeats;          // outer ones before those they hold, in document order
    QVector<Attachment> attachments;  // in entry order
    std::vector<Finding> findings;  // what reading found, in document order
};

// A repeat plays at most so many times, and repeats unroll a message to no more than so many
// frames (each frame still plays once).
constexpr int kMaxRepeatCount = 100;
constexpr int kMaxTimelineFrames = 10000;

// A frame lasts this long when nothing says otherwise.
constexpr qint64 kDefaultFrameMs = 5000;
// The screen a size in percent is measured against when the document gives none: the editor's
// default message size.
constexpr int kReferenceWidth = 240;
constexpr int kReferenceHeight = 320;
// Neither side of a message is allowed beyond this many pixels.
constexpr int kMaxSide = 4096;

// The message of `source`: its document (the first ".smil" entry), else — no document, or one that
// is no XML (a finding says so) — a presentation made of its files. Never throws for what the
// document says; throws MessageError only when a file cannot be read.
Message ReadMessage(const MessageSource& source);

// The message of an already parsed document whose media are in `source`.
Message ReadMessage(const pugi::xml_document& doc, const MessageSource& source);

// The subject `source` carries: a received message's own, else its document's title; empty when
// it has none or the document is no XML. Reads the document only, not the message.
QString ReadTitle(const MessageSource& source);

// A presentation in the editor's form for a message without a document: one frame per picture or
// video in entry order, the texts before the next one in the same frame (two at most; a third
// starts a frame of its own), an audio clip in the frame it follows. Returns the document's text.
QByteArray MakePresentation(const MessageSource& source);

// A side of a region ("left", "width", ...) in message pixels against a message side of `whole`
// pixels; absent when it is not written or no length. In the editor's form through a whole
// percentage, as the editor's canvas has it.
std::optional<int> RegionSide(const QString& text, int whole, bool editorForm);

// The region's place in a message of `size` from its sides as RegionSide gives them: a missing
// left or top is 0, a missing width or height reaches the message's edge.
QRect RegionPlace(std::optional<int> left, std::optional<int> top, std::optional<int> width,
                  std::optional<int> height, QSize size);
QRect RegionPlace(pugi::xml_node region, QSize size, bool editorForm);

// The entries of `source` that no item of `message` uses, the document and entries a later one
// of the same name replaces left aside.
std::vector<int> UnusedEntries(const Message& message, const MessageSource& source);

// "Attachments: a.vcf (vCard), b.bmp (BMP picture)"; empty when there are none.
QString AttachmentLine(const Message& message);

// "card.vcf (text/vcard, 212 bytes)", as lists name an attachment.
QString DescribeAttachment(const Attachment& attachment);

// For a received message that came without a SMIL document (read from `path`): the made
// presentation put first among its files as "smil.smil", so that it is whole for any reader of a
// package. Returns whether it made one.
bool AddMadePresentation(message_import::ImportedMessage& imported, const QString& path);

// The frames of `message` as they play.
Timeline PlayingOrder(const Message& message);

// One line about the message's repeats and how long it plays, such as "frames 1-2 play 4 times;
// 8s in all"; empty when nothing repeats.
QString DescribeRepeats(const Message& message);

// One line about a frame (from 0): its duration and its items, such as
// "2/3 1.5s: text id2_text.txt 0,0 240x160; img id2_img1.jpg 0,160 240x160 meet; audio a.amr".
QString DescribeFrame(const Message& message, int index);

// The colour text item `item` is drawn in: its own, else black or white, whichever stands out
// on its ground (its region's, else the message's).
quint32 TextColor(const Message& message, const Item& item);

// "frame 2, img id2_img1.jpg", as findings name an item.
QString ItemLabel(int frame, const Item& item);

}  // namespace mms
