#pragma once
// What the property panels apply, as plain values the window reads from its fields, and the
// routines that write them into the document.

#include "composer/document/smil_document.h"

#include <QSize>
#include <QString>
#include <array>
#include <optional>

// A region's or the message's look: the ground's colour value and the font.
struct Look {
    qint32 background = 0x00FFFFFF;
    QString family = QStringLiteral("Tahoma");
    int points = 8;
    qint32 color = static_cast<qint32>(0xFF000008);  // window text
    bool italic = false;
    bool bold = false;
    bool smallCaps = false;
};

// "更改" of the global group: the message's size in pixels and its look.
struct GlobalProperties {
    QSize size{240, 320};
    Look look;
};

// "更改" of the element panel for one item: each side (left, top, width, height) as typed in whole
// percent, none where the field was not touched; the look; the frame's duration as typed; the fit
// keyword, for pictures.
struct ElementProperties {
    std::array<std::optional<QString>, 4> sides;
    Look look;
    QString duration;
    QString fit;
};

// Sets the look's attributes on `element`, in the order the document carries them; a style that
// is off is written empty.
void WriteLook(pugi::xml_node element, const Look& look);

// Writes the size and look into root-layout, which is made where it belongs when missing; nothing
// when the document has no document element.
void WriteGlobals(SmilDocument& doc, const GlobalProperties& globals);

// The message's size as the editor has applied it: root-layout's width and height in pixels when
// they are at least 100, else 240 × 320.
QSize AppliedSize(const SmilDocument& doc);

// Rewrites the region's sides as whole pixels of a `size` message; a region with a side that is
// missing or no whole number is left alone. With `keepPixels` a side already in pixels keeps its
// text, so that applying the same size again moves nothing.
void RegionToPixels(pugi::xml_node region, QSize size, bool keepPixels);
