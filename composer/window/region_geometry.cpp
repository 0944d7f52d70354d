/*
 * Turns a region's four side attributes into a canvas rectangle, stopping at the first side that
 * does not parse as a whole number.
 */
#include "composer/window/region_geometry.h"

#include "composer/document/smil_document.h"
#include "composer/style_values.h"

QRect RegionRect(pugi::xml_node region, const QString& rid, qint32 TW, qint32 TH) {
    const struct {
        const char* name;
        qint32 size;
    } sides[] = {{"left", TW}, {"top", TH}, {"width", TW}, {"height", TH}};
    qint32 px[4];
    for (int i = 0; i < 4; ++i) {
        qint32 percent = 0;
        if (!TryStrToInt(GetPercentAttr(region, QLatin1String(sides[i].name), TW, TH), percent))
            throw EDocumentError(QStringLiteral("区域“%1”缺少可用的%2属性")
                                     .arg(rid, QLatin1String(sides[i].name))
                                     .toStdString());
        // A width of 33 percent on a canvas 176 wide gives 5808 / 100, so 58.
        px[i] = MulDivTrunc(percent, sides[i].size, 100);
    }
    return QRect(px[0], px[1], px[2], px[3]);
}
