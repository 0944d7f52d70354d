#pragma once
// A message as it is presented: its size and background, and its frames, each with a duration and
// its items laid out in pixels, styled and in drawing order. Read from a SMIL document and the
// folder holding its media; no window, no playing.

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <functional>
#include <pugixml.hpp>
#include <vector>

namespace presentation {

// How a picture or video fills its region.
enum class Fit {
    Meet,    // as large as fits, proportions kept, centred
    Fill,    // stretched over the region
    Scroll,  // own size from the top left, cut at the region's edges (nothing scrolls while playing)
    Hidden,  // own size from the top left, cut at the region's edges
    Slice,   // as small as covers the region, proportions kept, centred and cut
};

enum class ItemKind { Text, Picture, Video, Audio };

// Where a frame's duration came from.
enum class DurationSource {
    Written,  // the frame's own "dur"
    Items,    // the longest "dur" of its items
    Clip,     // the longest of its audio and video clips
    Default,  // nothing usable: 5 s
};

// A text item's look.
struct TextStyle {
    QColor background;  // invalid: see-through
    QColor color;
    int pointSize = 8;
    QString family;
    bool italic = false;
    bool bold = false;
};

struct Region {
    QString id;
    QRect rect;         // in message pixels
    QColor background;  // invalid: see-through
    Fit fit = Fit::Hidden;
    int zIndex = 0;
};

struct Item {
    ItemKind kind = ItemKind::Text;
    QString src;      // as written
    QString file;     // the media file in the media folder; empty when src names none
    Region region;    // audio: empty
    TextStyle style;  // texts only
};

struct Frame {
    QString dur;  // the frame's "dur" as written (empty when absent)
    qint64 durationMs = 5000;
    DurationSource durationSource = DurationSource::Default;
    QVector<Item> items;  // visual items in drawing order (z-index, then document order), then audio
};

struct Message {
    QSize size;
    QColor background;
    bool editorForm = false;  // colours read as the editor writes them
    QVector<Frame> frames;
};

// A frame lasts this long when nothing says otherwise.
constexpr qint64 kDefaultFrameMs = 5000;
// The screen a size in percent is measured against when the document gives none: the editor's
// default message size.
constexpr int kReferenceWidth = 240;
constexpr int kReferenceHeight = 320;
// Neither side of a message is allowed beyond this many pixels.
constexpr int kMaxSide = 4096;

// The length of the clip in `file` in milliseconds, or -1 when unknown.
using ClipLength = std::function<qint64(const QString& file)>;

// The message of `doc`, whose media lie in `mediaFolder` (ending with "/"). Media are only
// located, not read. `clipLength` is asked only for frames whose duration depends on their clips;
// without it such frames last 5 s. Never throws: what cannot be used falls back to defaults.
Message ReadMessage(const pugi::xml_document& doc, const QString& mediaFolder,
                    const ClipLength& clipLength = {});

// The kind of a media element: text, img, video, audio, textstream, or a ref or animation by its
// file's extension; false for elements that are no media item.
bool KindOf(pugi::xml_node element, ItemKind& kind);

// The element name of a kind: "text", "img", "video" or "audio".
const char* KindName(ItemKind kind);

// A frame as found in the body: a par, or media standing in the body (or a seq) without one.
struct FrameSource {
    pugi::xml_node par;                 // null for loose media
    std::vector<pugi::xml_node> items;  // its media elements, in document order
};

// The frames of `doc` in playing order, as the viewer plays them.
std::vector<FrameSource> FrameSources(const pugi::xml_document& doc);

// True when every text, picture and video item's region id is "id", a number and one of the
// editor's suffixes ("_text", "_text1", "_text2", "_textx", "_img1", "_img2", "_imgx", "_video").
// A document without such items counts as the editor's when its root-layout carries the editor's
// font attributes.
bool IsEditorForm(const pugi::xml_document& doc);

// A duration in milliseconds from "5s", "2000ms", "1.5min", "1h", "00:01:05.5", "0:05" or a bare
// number of seconds; -1 when it is none, not above 0 or "indefinite". Longer than a day gives a day.
qint64 ParseDuration(const QString& text);

// A colour as a document made elsewhere writes it: "#RRGGBB", "#RGB", "rgb(r, g, b)" or a colour
// name; invalid when it is none.
QColor StandardColor(const QString& text);

// The colours that stand in for the editor's system colours: the light palette of a desktop.
const QPalette& StandardPalette();

// One line about a frame (from 0): its duration and its items, such as
// "2/3 1.5s: text id2_text.txt 0,0 240x160; img id2_img1.jpg 0,160 240x160 meet; audio a.amr".
QString DescribeFrame(const Message& message, int index);

}  // namespace presentation
