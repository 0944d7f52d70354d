#include "composer/editing/properties.h"

#include "common/message/values.h"
#include "composer/UnitLibEditor.h"
#include "composer/style_values.h"

void WriteLook(pugi::xml_node element, const Look& look) {
    SetAttrText(element, "background-color", ColorToHex(look.background));
    SetAttrText(element, "color", ColorToHex(look.color));
    SetAttrText(element, "font-size", QString::number(look.points));
    SetAttrText(element, "font-family", look.family);
    SetAttrText(element, "font-style", look.italic ? QStringLiteral("italic") : QString());
    SetAttrText(element, "font-variant", look.smallCaps ? QStringLiteral("small-caps") : QString());
    SetAttrText(element, "font-weight", look.bold ? QStringLiteral("bold") : QString());
}

void WriteGlobals(SmilDocument& doc, const GlobalProperties& globals) {
    // A document made elsewhere may lack root-layout: it gets one, so that the fields always reach
    // the document. Only an empty document (a template that failed to load) has nowhere to put it.
    pugi::xml_node root = FindRootLayout(doc);
    if (!root) {
        pugi::xml_node layout = MakeLayout(doc);
        if (!layout) return;
        root = layout.prepend_child("root-layout");
    }
    SetAttrText(root, "width", QString::number(globals.size.width()));
    SetAttrText(root, "height", QString::number(globals.size.height()));
    WriteLook(root, globals.look);
}

QSize AppliedSize(const SmilDocument& doc) {
    const pugi::xml_node root = FindRootLayout(doc);
    QSize size(240, 320);
    for (const char* name : {"width", "height"}) {
        const std::optional<mms::Length> side = mms::ParseLength(GetAttrText(root, name));
        if (!side || side->percent || side->value < 100) continue;
        (name[0] == 'w' ? size.rwidth() : size.rheight()) = qint32(side->value);
    }
    return size;
}

void RegionToPixels(pugi::xml_node region, QSize size, bool keepPixels) {
    if (!region) return;
    const struct {
        const char* name;
        qint32 whole;
    } sides[] = {
        {"left", size.width()}, {"top", size.height()}, {"width", size.width()}, {"height", size.height()}};
    // Every side is read before any is written: a region with one unusable side keeps all four.
    QString pixels[4];
    for (int i = 0; i < 4; ++i) {
        qint32 percent = 0;
        if (!TryStrToInt(GetPercentAttr(region, QLatin1String(sides[i].name), size.width(), size.height()),
                         percent))
            return;
        // GetPercentAttr took the text, so one without "%" is a whole number of pixels already.
        if (keepPixels && !GetAttrText(region, sides[i].name).endsWith(u'%')) continue;
        pixels[i] = QString::number(MulDivTrunc(percent, sides[i].whole, 100));
    }
    for (int i = 0; i < 4; ++i)
        if (!pixels[i].isNull()) SetAttrText(region, sides[i].name, pixels[i]);
}
