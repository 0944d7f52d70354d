#pragma once
// The document's style texts as values, one rule each, for the editor's own documents and for
// those made elsewhere: whole numbers, colours, font sizes.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace mms {

// Colour values in the editor's notation: 0x00BBGGRR for a plain colour, 0xFF000000 | index for a
// system colour.
constexpr qint32 clNone = 0x1FFFFFFF;
constexpr qint32 clDefault = 0x20000000;
constexpr qint32 clNoColor = -1;  // the result for a text that is no colour; never a colour itself
constexpr qint32 clWindow = qint32(0xFF000005);
constexpr qint32 clWindowText = qint32(0xFF000008);

// A colour as drawn: 0xAARRGGBB. Absent when nothing gives one; alpha 0 is see-through.
using Color = std::optional<quint32>;

// Reads the whole-number syntax into [lo, hi]: leading blanks, a sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", and nothing after the last digit.
bool ParseWholeNumber(const QString& text, qint64 lo, qint64 hi, qint64& value);

// A signed 32-bit whole number; false (value untouched) when there is none.
bool ToInt32(const QString& text, qint32& value);

// The trimmed, lower-case text with one trailing ";" removed, as style values are compared.
QString StyleKey(const QString& text);

// The editor's colour notation: "#" and the digits of 0x00BBGGRR, "rgb(r, g, b)" or a colour name
// ("red", "window"); clNoColor when it is none. Never throws.
qint32 EditorColor(const QString& text);

// A standard colour as a document made elsewhere writes it: "#RRGGBB", "#RGB", "rgb(r, g, b)",
// a CSS colour name or "transparent"; absent when it is none.
Color StandardColor(const QString& text);

// How an editor colour value looks in a message: system colours as a light desktop shows them,
// "none" see-through, "default" as `defaultColor`; absent for clNoColor.
Color ShownColor(qint32 value, quint32 defaultColor = 0xFFFFFFFFu);

// The colour of `text` in a document of the editor's form (`editorForm`) or one made elsewhere:
// the one decision per document every program takes.
Color DocumentColor(const QString& text, bool editorForm);

// Black or white, whichever stands out more on `ground` (0xAARRGGBB, taken as opaque): the ink
// of a text that names no colour of its own, as phones draw it readable on any ground.
quint32 ContrastingInk(quint32 ground);

// "#RRGGBB" for a colour; empty for an absent or see-through one.
QString ColorHex(const Color& color);

// A side of a region as the editor's canvas takes it: a whole percentage of `whole` pixels, from
// "25%" or from whole pixels ("60" of 240 is 25); absent when the text is neither or `whole` is 0.
std::optional<qint32> EditorPercent(const QString& text, qint32 whole);

// A font size in points from "12pt", "12" or a keyword such as "x-large"; -1 when no size.
int FontSize(const QString& text);

}  // namespace mms
