#pragma once
// Conversions between the document's style texts and the window's numbers (UnitLibEditor).
// Pure functions: no state, no window, no file.

#include "common/message/style_text.h"

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <pugixml.hpp>

// Colour values: 0x00BBGGRR for a plain colour, 0xFF000000 | index for a system colour.
using mms::clDefault;
using mms::clNoColor;
using mms::clNone;
using mms::clWindow;
using mms::clWindowText;

// True when `text` parses as `kind`: 1 whole number, 2 date, 3 floating-point number,
// 4 date with time, 5 time (2 to 5 by the system locale). Any other kind is false.
bool IsValidValue(const QString& text, unsigned kind);

// The 32-bit value of a whole-number text; false (value untouched) when the text is no whole
// number or lies outside the signed 32-bit range.
bool TryStrToInt(const QString& text, qint32& value);

// The attribute `name` of `region` as percent text: "25%" gives "25" as written, a pixel value is
// turned into a percentage of W ("left", "width") or H (any other name). Empty when unusable.
QString GetPercentAttr(pugi::xml_node region, const QString& name, qint32 W, qint32 H);

// value × mul / div as the window computes it: the product in signed 32 bits, the division in
// floating point, truncated toward zero. 0 when `div` is 0.
qint32 MulDivTrunc(qint32 value, qint32 mul, qint32 div);

// What a duration field shows for a frame's "dur": whole seconds when the clock value is whole
// seconds ("5000ms" gives "5"), else the text as written ("1.5s"); empty when there is none.
QString DurationFieldText(const QString& dur);

// The "dur" a typed duration field writes: decimal digits of whole seconds above 0, as every
// reader plays them, followed by "s"; empty (nothing to write) for any other text ("$10", "0x10",
// "-5", "+3", "2.5", "0").
QString DurationFromField(const QString& text);

// A font size in points from "12pt", "12" or a keyword such as "x-large"; -1 when no size.
int ParseFontSize(const QString& text);

// A colour value from "#BBGGRR", "rgb(r, g, b)" or a colour name; -1 when no colour. Never throws.
qint32 ParseColor(const QString& text);

// "#" and at least six upper-case hexadecimal digits, bytes in value order; ParseColor reads it back.
QString ColorToHex(qint32 color);

// A rectangle with exclusive right and bottom (right = left + width), unlike QRect.
struct WinRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    static WinRect fromQRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const WinRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const WinRect& o) const { return !(*this == o); }
};

// For `fit` exactly "meet": shrinks `r` to the picture's aspect ratio and centres it in the old room.
// Any other fit, or an empty room or picture, leaves `r` unchanged.
void MeetRect(WinRect& r, const QString& fit, int picW, int picH);

// How a colour value looks on screen: system colours come from `palette`, "none" is transparent,
// "default" is the palette's `defaultRole` colour, -1 gives an invalid QColor.
QColor ScreenColor(qint32 value, const QPalette& palette, QPalette::ColorRole defaultRole = QPalette::Base);

// The plain colour value (0x00BBGGRR) of a colour picked on screen; -1 for an invalid QColor.
qint32 ColorValue(const QColor& color);
