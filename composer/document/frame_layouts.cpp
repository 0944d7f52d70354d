/*
 * Keeps the table of frame layouts, recognises a frame made from one of them and builds new
 * frames. AddFrame calls AddRegion, then AddMediaItem, for each area of the layout. The region's
 * id, the item's region attribute and the media file's name all come from "id", a frame number and
 * the area's suffix, so the number must be unused; FreeFrameNumber finds one with the help of
 * FrameNumbersOf. MatchFrameLayout reads the same ids back to tell which layout a frame has.
 */
#include "composer/document/frame_layouts.h"

#include "common/codepage/codepage.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// pugixml ignores changes made through a null node, so without this check a frame would be added
// to nothing and no error would show.
pugi::xml_node requireNode(pugi::xml_node node, const char* what) {
    if (!node)
        throw EDocumentError(
            QStringLiteral("文档中没有%1元素，无法添加帧").arg(QLatin1String(what)).toStdString());
    return node;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the pointers handed
// out by FindFrameLayout and MatchFrameLayout stay valid.
const std::vector<FrameLayout>& FrameLayouts() {
    static const std::vector<FrameLayout> layouts = {
        {"ImgText", {{"_text", "0%", "100%", 0, "text"}}},
        {"ImgImg", {{"_img1", "0%", "100%", 0, "img"}}},
        {"ImgTextImg", {{"_text", "0%", "50%", 0, "text"}, {"_img1", "50%", "50%", 0, "img"}}},
        {"ImgImgtext", {{"_img1", "0%", "50%", 0, "img"}, {"_text", "50%", "50%", 0, "text"}}},
        {"ImgImgImg", {{"_img1", "0%", "50%", 0, "img"}, {"_img2", "50%", "50%", 0, "img"}}},
        {"ImgVideo", {{"_video", "0%", "100%", 0, "video"}}},
        {"ImgTMT",
         {{"_text1", "0%", "30%", 0, "text"},
          {"_img1", "30%", "40%", 0, "img"},
          {"_text2", "70%", "30%", 0, "text"}}},
        {"ImgMTM",
         {{"_img1", "0%", "30%", 0, "img"},
          {"_text", "30%", "40%", 0, "text"},
          {"_img2", "70%", "30%", 0, "img"}}},
        // The only overlap: a text band over the middle of a full picture, drawn above it.
        {"ImgTonM", {{"_imgx", "0%", "100%", 0, "img"}, {"_textx", "25%", "50%", 1, "text"}}},
        {"ImgVideoText", {{"_video", "0%", "50%", 0, "video"}, {"_text", "50%", "50%", 0, "text"}}},
    };
    return layouts;
}

const FrameLayout* FindFrameLayout(const QString& name) {
    for (const FrameLayout& layout : FrameLayouts())
        if (name == QLatin1String(layout.name)) return &layout;
    return nullptr;
}

const FrameLayout* MatchFrameLayout(pugi::xml_node par) {
    // Captures the suffix from the underscore on: "id12_img1" gives "_img1". At least one digit is
    // needed, so "id_img1" does not match.
    static const QRegularExpression editorId(QStringLiteral("^id[0-9]+(_.*)$"));
    std::vector<std::pair<QByteArray, QString>> items;  // element name, region-id suffix
    for (pugi::xml_node item : par.children()) {
        if (item.type() != pugi::node_element || QLatin1String(item.name()) == QLatin1String("audio"))
            continue;
        const QRegularExpressionMatch m = editorId.match(GetAttrText(item, "region"));
        if (!m.hasMatch()) return nullptr;
        items.emplace_back(item.name(), m.captured(1));
    }
    for (const FrameLayout& layout : FrameLayouts()) {
        const auto same = [](const LayoutArea& area, const std::pair<QByteArray, QString>& item) {
            return item.first == area.kind && item.second == QLatin1String(area.suffix);
        };
        // Both ends are passed, so the counts must agree too: a frame with only a "_text" item
        // does not match "ImgTextImg", which starts with one. A frame without items matches
        // nothing, as each layout has an area.
        if (std::equal(layout.areas.begin(), layout.areas.end(), items.begin(), items.end(), same))
            return &layout;
    }
    return nullptr;
}

pugi::xml_node AddRegion(pugi::xml_document& doc, const QString& left, const QString& top,
                         const QString& width, const QString& height, const QString& id, int zIndex) {
    pugi::xml_node layout = requireNode(FindLayout(doc), "head/layout");
    pugi::xml_node region = layout.append_child("region");
    SetAttrText(region, "left", left);
    SetAttrText(region, "top", top);
    SetAttrText(region, "width", width);
    SetAttrText(region, "height", height);
    SetAttrText(region, "id", id);
    SetAttrText(region, "z-index", QString::number(zIndex));
    // Every region on a line of its own in the SMIL text.
    layout.append_child(pugi::node_pcdata).set_value("\r\n");
    return region;
}

QString StartingText() { return QStringLiteral("替换此处内容"); }

bool HoldsStartingMedia(pugi::xml_node par, const StartingMedia& media) {
    for (pugi::xml_node item : par.children()) {
        if (item.type() != pugi::node_element) continue;
        const QLatin1String kind(item.name());
        const QString src = GetAttrText(item, "src");
        if (kind == QLatin1String("video")) {
            if (!src.isEmpty()) return false;
            continue;
        }
        QByteArray start;
        if (kind == QLatin1String("text"))
            start = codepage::encodeText(StartingText());
        else if (kind == QLatin1String("img"))
            start = media.placeholder;
        else
            continue;  // audio is not seen
        // Only a file of the folder itself can be one the frame started with.
        if (src.isEmpty() || src.contains(u'/')) return false;
        QFile file(media.folder + src);
        // Bytes are compared only when the size already agrees.
        if (file.size() != start.size() || !file.open(QIODevice::ReadOnly) || file.readAll() != start)
            return false;
    }
    return true;
}

// The order keeps a failure from leaving a half-made item: the file is written first, a picture's
// region is looked up next, and only then is the item appended. The written file stays on disk if
// the region turns out to be missing.
void AddMediaItem(pugi::xml_document& doc, pugi::xml_node par, const QString& id, const QString& kind,
                  const StartingMedia& media) {
    QString file;
    if (kind == QLatin1String("text")) {
        file = id + QStringLiteral(".txt");
        WriteTextFile(StartingText(), media.folder + file);
    } else if (kind == QLatin1String("img")) {
        file = id + QStringLiteral(".jpg");
        WriteBytesFile(media.placeholder, media.folder + file);
    }

    pugi::xml_node region;
    if (kind == QLatin1String("img")) {
        region = FindRegion(doc, id);
        if (!region) throw EDocumentError(QStringLiteral("文档中没有区域“%1”").arg(id).toStdString());
    }
    pugi::xml_node item = par.append_child(kind.toUtf8().constData());
    // An audio item is appended bare; ChooseAudio sets its src afterwards.
    if (kind != QLatin1String("audio")) {
        SetAttrText(item, "region", id);
        SetAttrText(item, "src", file);  // a video starts with an empty src
    }
    if (region) SetAttrText(region, "fit", media.fit.isEmpty() ? QStringLiteral("meet") : media.fit);
}

namespace {

// The frame number of an id or file name "id" + number + "_" + ..., written as the editor writes
// numbers (no leading zero); -1 for any other text.
int frameNumberOf(const char* text) {
    if (std::strncmp(text, "id", 2) != 0) return -1;
    const char* digits = text + 2;
    const char* end = digits;
    while (*end >= '0' && *end <= '9') ++end;
    const std::ptrdiff_t length = end - digits;
    // One to nine digits must stand before the "_", so atoi below cannot overflow an int (at most
    // 999999999). "id7_text.txt" gives 7 and "id0_img1" gives 0, while "id07_text" and "id7.jpg"
    // give -1.
    if (*end != '_' || length == 0 || length > 9 || (length > 1 && *digits == '0')) return -1;
    return std::atoi(digits);
}

}  // namespace

// The parent's name decides what is read, so the child must still be attached to the document.
// Numbers can repeat: an item with region "id3_text" and src "id3_text.txt" adds 3 twice.
void FrameNumbersOf(pugi::xml_node child, std::vector<int>& numbers) {
    const auto take = [&](const pugi::xml_attribute& a) {
        const int number = frameNumberOf(a.value());
        if (number >= 0) numbers.push_back(number);
    };
    const QLatin1String parent(child.parent().name()), name(child.name());
    if (parent == QLatin1String("layout") && name == QLatin1String("region")) take(child.attribute("id"));
    if (parent == QLatin1String("body") && name == QLatin1String("par"))
        for (pugi::xml_node item : child.children()) {
            take(item.attribute("region"));
            take(item.attribute("src"));
        }
}

int FreeFrameNumber(const pugi::xml_document& doc, int atLeast) {
    // One walk over the regions and the frames' items, however many frames there are.
    std::vector<int> used, numbers;
    const auto take = [&](pugi::xml_node child) {
        numbers.clear();
        FrameNumbersOf(child, numbers);
        for (int number : numbers)
            if (number >= atLeast) used.push_back(number);
    };
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node head : root.children("head"))
        for (pugi::xml_node layout : head.children("layout"))
            for (pugi::xml_node region : layout.children("region")) take(region);
    for (pugi::xml_node body : root.children("body"))
        for (pugi::xml_node par : body.children("par")) take(par);
    std::sort(used.begin(), used.end());
    // The sorted list may hold repeats; number steps up past each value equal to it and stops at
    // the first gap. From 1 with 1, 1, 2, 4 it goes to 2, ignores the second 1, goes to 3 and
    // stops at 4, giving 3.
    int number = atLeast;
    for (int n : used) {
        if (n > number) break;
        if (n == number) ++number;
    }
    return number;
}

pugi::xml_node AddFrame(pugi::xml_document& doc, const FrameLayout& layout, const QString& dur, int before,
                        int number, const StartingMedia& media) {
    // The result is not needed, as AddRegion looks the layout up again, but failing only there
    // would leave an empty par behind.
    requireNode(FindLayout(doc), "head/layout");
    pugi::xml_node body = requireNode(FindBody(doc), "body");

    pugi::xml_node next = before < 0 ? pugi::xml_node() : GetParNode(doc, before);
    pugi::xml_node par = next ? next.parent().insert_child_before("par", next) : body.append_child("par");
    SetAttrText(par, "dur", dur);

    const QString prefix = QStringLiteral("id") + QString::number(number);
    for (const LayoutArea& area : layout.areas) {
        const QString id = prefix + QLatin1String(area.suffix);
        // The region goes in first because AddMediaItem throws for a picture whose region is not
        // there. FindRegion returns the first region with the id, so with a number already in use
        // the fit would land on the other frame's region.
        AddRegion(doc, QStringLiteral("0%"), QLatin1String(area.top), QStringLiteral("100%"),
                  QLatin1String(area.height), id, area.zIndex);
        AddMediaItem(doc, par, id, QLatin1String(area.kind), media);
    }
    return par;
}
