#pragma once
// SMIL values as every program reads them: clock values, lengths, fits and the elements that are
// media items.

#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <pugixml.hpp>

namespace mms {

// A clock value ("dur", "begin", "end").
struct Clock {
    enum Kind {
        Absent,      // not written, or only blanks
        Invalid,     // written, but no clock value ("1:75", "$10s"): treated as absent
        Indefinite,  // "indefinite"
        Value,
    };
    Kind kind = Absent;
    qint64 ms = 0;  // for Value; at most a day
};

// "5s", "500ms", "1.5s", "2min", "1h", "0:01:30", "01:30.5", a bare number of seconds, in any
// letter case and with blanks around (a trailing ";" too); "indefinite".
Clock ParseClock(const QString& text);

// The longest a duration is taken to be.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// A length of the root layout or a region.
struct Length {
    double value = 0;
    bool percent = false;
    // In pixels against a side of `side` pixels.
    double pixels(double side) const { return percent ? value * side / 100 : value; }
};

// "25%", "120", "120px" (any case), blanks around allowed; absent when it is none of them.
std::optional<Length> ParseLength(const QString& text);

// How a picture or video fills its region.
enum class Fit {
    Meet,    // as large as fits, proportions kept, centred
    Fill,    // stretched over the region
    Scroll,  // own size from the top left, cut at the region's edges (nothing scrolls while playing)
    Hidden,  // own size from the top left, cut at the region's edges
    Slice,   // as small as covers the region, proportions kept, centred and cut
};

// The fit a region's "fit" names; "hidden" for anything else.
Fit ParseFit(const QString& text);
// The keyword of a fit.
const char* FitName(Fit fit);

enum class ItemKind { Text, Picture, Video, Audio };

// The kind of a media element: text, img, video, audio, textstream, or a ref or animation by its
// file's extension; absent for elements that are no media item.
std::optional<ItemKind> KindOf(pugi::xml_node element);

// The element name of a kind: "text", "img", "video" or "audio".
const char* KindName(ItemKind kind);

// The part of `room` a picture of `picture` pixels takes as "meet": as large as fits with its
// proportions kept, centred, at least a pixel each way; the room itself for an empty room or
// picture.
QRect MeetRect(const QRect& room, QSize picture);

// An attribute's value as text; empty when the element or the attribute is absent.
QString Attr(pugi::xml_node element, const char* name);

}  // namespace mms
