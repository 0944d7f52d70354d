#pragma once
// Where a region lies on the canvas.

#include <QRect>
#include <QString>
#include <pugixml.hpp>

// The region's left, top, width and height in canvas pixels: each side as a whole percent of the
// message width (left, width) or height (top, height), times that size / 100, truncated toward
// zero. Throws EDocumentError naming the region id `rid` when a side is missing or unusable.
QRect RegionRect(pugi::xml_node region, const QString& rid, qint32 TW, qint32 TH);
