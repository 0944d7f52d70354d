#include "composer/document/conversion.h"

#include "common/codepage/codepage.h"
#include "common/codepage/html_text.h"
#include "common/message/document.h"
#include "common/message/message.h"
#include "common/package/file_io.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

using mms::FrameSource;
using mms::ItemKind;

namespace {

// A frame's duration the editor keeps as written: a clock value above 0.
bool usableDuration(const QString& dur) {
    const mms::Clock clock = mms::ParseClock(dur);
    return clock.kind == mms::Clock::Value && clock.ms > 0;
}

ItemKind kindOf(pugi::xml_node item) { return mms::KindOf(item).value_or(ItemKind::Audio); }

bool isWhitespace(pugi::xml_node node) {
    return node.type() == pugi::node_pcdata && QString::fromUtf8(node.value()).trimmed().isEmpty();
}

QString frameName(int index) { return QStringLiteral("第%1帧").arg(index); }

// A side of a region as the editor reads it: whole percent or whole pixels.
QString editorLength(const QString& text, const char* missing) {
    if (text.trimmed().isEmpty()) return QLatin1String(missing);
    const std::optional<mms::Length> length = mms::ParseLength(text);
    if (!length) return text;  // not a length: as it was
    return QString::number(std::lround(length->value)) + (length->percent ? QStringLiteral("%") : QString());
}

// A standard colour ("#RRGGBB", a name, rgb()) in the editor's notation; other text as it was.
QString editorColor(const QString& text) {
    const mms::Color c = mms::StandardColor(text);
    if (!c || (*c >> 24) == 0) return text;
    // The editor's notation holds the bytes blue, green, red.
    return ColorToHex(qint32(((*c >> 16) & 0xFF) | (*c & 0xFF00) | ((*c & 0xFF) << 16)));
}

void convertColors(pugi::xml_node element) {
    for (const char* name : {"background-color", "color"})
        if (pugi::xml_attribute a = element.attribute(name))
            SetAttrText(element, name, editorColor(QString::fromUtf8(a.value())));
}

// The frame's duration for the editor: its own when usable, as written; else as long as the message
// core times it (its items' longest, its clips', else 5 s), in whole seconds, at least 1. False
// when nothing gave one.
bool frameDuration(const FrameSource& frame, const mms::Frame& timed, QString& dur) {
    dur = GetAttrText(frame.par, "dur");
    if (usableDuration(dur)) return true;
    dur = QString::number(std::max<qint64>(1, std::llround(double(timed.durationMs) / 1000.0))) + u's';
    return timed.durationSource != mms::DurationSource::Default;
}

// A text file another program wrote (with a byte-order mark, or UTF-8 beyond ASCII) written again
// in the text items' code page.
void convertTextFile(const QString& folder, const QString& name,
                     const std::function<void(const QString&)>& rewriting) {
    const QString path = folder + name;
    QByteArray bytes;
    try {
        package::File file = package::File::openForReading(path, package::Links::Refuse);
        bytes.resize(qsizetype(file.size()));
        bytes.resize(qsizetype(file.read(bytes.data(), std::size_t(bytes.size()))));
    } catch (const package::FileError&) {
        return;  // a missing text shows as missing; nothing to convert
    }
    const bool marked =
        bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const bool ascii = std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) > 127; });
    if (!marked && (ascii || !codepage::isUtf8(bytes))) return;
    if (rewriting) rewriting(name);
    WriteBytesFile(codepage::encodeText(codepage::decodeText(bytes)), path);
}

// An HTML text as an editor's text file beside it ("page.html" gives "page.txt"): the text editor
// shows and rewrites plain text, and the HTML file stays as it came. Returns the new file's name.
QString plainTextOf(const QString& folder, const QString& html,
                    const std::function<void(const QString&)>& rewriting) {
    const QString stem = codepage::htmlStem(html);
    QString name = stem + QStringLiteral(".txt");
    for (int n = 2; QFileInfo::exists(folder + name); ++n) name = QStringLiteral("%1_%2.txt").arg(stem).arg(n);
    if (rewriting) rewriting(name);
    WriteTextFile(ReadTextFile(folder + html).replace(u'\n', QStringLiteral("\r\n")), folder + name);
    return name;
}

// The slots of the canvas by item kind: texts, pictures, video.
struct Slots {
    int texts = 0, pictures = 0, videos = 0;
};

// The suffix of the `n`-th item (from 0) of `kind` in a frame holding `count`, or empty when the
// canvas has no slot for it. One text is "_text", two are "_text1" and "_text2".
const char* slotSuffix(ItemKind kind, int n, const Slots& count) {
    switch (kind) {
        case ItemKind::Text:
            if (count.texts == 1) return n == 0 ? "_text" : nullptr;
            return n == 0 ? "_text1" : n == 1 ? "_text2" : nullptr;
        case ItemKind::Picture:
            return n == 0 ? "_img1" : n == 1 ? "_img2" : nullptr;
        case ItemKind::Video:
            return n == 0 ? "_video" : nullptr;
        case ItemKind::Audio:
            break;
    }
    return nullptr;
}

// An item that gets a slot of the canvas, with the suffix of its slot.
struct Slotted {
    pugi::xml_node item;
    const char* suffix;
};

// Gives the frame's items their slots in document order; an item beyond the slots is reported.
std::vector<Slotted> slotItems(const FrameSource& frame, int index, QStringList& kept,
                               QSet<QString>& keptRegions) {
    Slots count;
    for (pugi::xml_node item : frame.items) {
        const ItemKind kind = kindOf(item);
        count.texts += kind == ItemKind::Text;
        count.pictures += kind == ItemKind::Picture;
        count.videos += kind == ItemKind::Video;
    }
    Slots used;
    std::vector<Slotted> slotted;
    for (pugi::xml_node item : frame.items) {
        const ItemKind kind = kindOf(item);
        if (kind == ItemKind::Audio) continue;
        int& n = kind == ItemKind::Text      ? used.texts
                 : kind == ItemKind::Picture ? used.pictures
                                             : used.videos;
        if (const char* suffix = slotSuffix(kind, n++, count)) {
            slotted.push_back({item, suffix});
            continue;
        }
        kept << QStringLiteral("%1的%2“%3”超出画布的位置,保持原样")
                    .arg(frameName(index), QLatin1String(item.name()), GetAttrText(item, "src"));
        keptRegions.insert(GetAttrText(item, "region"));
    }
    return slotted;
}

// The item's new region: the old one's geometry and attributes under the new id, in the editor's
// lengths and colours.
void placeItem(pugi::xml_document& doc, pugi::xml_node item, pugi::xml_node from, const QString& id) {
    qint32 z = 0;
    if (!TryStrToInt(GetAttrText(from, "z-index"), z)) z = 0;
    pugi::xml_node region = AddRegion(doc, editorLength(GetAttrText(from, "left"), "0%"),
                                      editorLength(GetAttrText(from, "top"), "0%"),
                                      editorLength(GetAttrText(from, "width"), "100%"),
                                      editorLength(GetAttrText(from, "height"), "100%"), id, z);
    static const QSet<QString> placed{QStringLiteral("left"),  QStringLiteral("top"),
                                      QStringLiteral("width"), QStringLiteral("height"),
                                      QStringLiteral("id"),    QStringLiteral("z-index")};
    for (pugi::xml_attribute a : from.attributes())
        if (!placed.contains(QString::fromUtf8(a.name()))) region.append_attribute(a.name()) = a.value();
    convertColors(region);
    SetAttrText(item, "region", id);
}

// The body as the editor keeps it: frames only, each a `par` of its own; `frames` then name them.
void gatherFrames(pugi::xml_node body, std::vector<FrameSource>& frames, QStringList& kept) {
    std::vector<pugi::xml_node> pars;
    for (FrameSource& frame : frames) {
        if (!frame.par) {
            frame.par = body.append_child("par");
            for (pugi::xml_node item : frame.items) frame.par.append_move(item);
        } else if (frame.par.parent() != body) {
            frame.par = body.append_move(frame.par);
        }
        pars.push_back(frame.par);
    }
    // Anything else in the body would count as a frame; whitespace goes with it.
    for (pugi::xml_node child = body.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (std::find(pars.begin(), pars.end(), child) == pars.end()) {
            const bool emptied =
                QLatin1String(child.name()) == QLatin1String("seq") &&
                !child.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
            if (child.type() == pugi::node_element && !emptied)
                kept << QStringLiteral("正文中的“%1”不是帧,已删除").arg(QString::fromUtf8(child.name()));
            body.remove_child(child);
        }
        child = next;
    }
    // Frames in playing order, as the viewer found them.
    for (pugi::xml_node par : pars) body.append_move(par);
}

}  // namespace

bool IsInEditorForm(const pugi::xml_document& doc) {
    const pugi::xml_node body = SelectNode(doc.document_element(), "//body");
    for (pugi::xml_node child : body.children())
        if (child.type() != pugi::node_pcdata && QLatin1String(child.name()) != QLatin1String("par"))
            return false;
    const pugi::xml_node root = mms::RootLayout(doc);
    qint32 side;
    for (const char* name : {"width", "height"})
        if (root.attribute(name) && !TryStrToInt(GetAttrText(root, name), side)) return false;
    QSet<QString> regions;
    for (const FrameSource& frame : mms::FrameSources(doc)) {
        if (!frame.par || frame.par.parent() != body) return false;
        if (!usableDuration(GetAttrText(frame.par, "dur"))) return false;
        // The editor takes every child of a frame for an item: whitespace there breaks the save.
        for (pugi::xml_node child : frame.par.children())
            if (child.type() != pugi::node_element) return false;
        for (pugi::xml_node item : frame.items) {
            // A Content-ID or a path names a file the working folder holds under another name.
            const QString src = GetAttrText(item, "src");
            if (src.contains(u':') || src.contains(u'/') || src.contains(u'\\')) return false;
            if (kindOf(item) == ItemKind::Audio) continue;
            if (kindOf(item) == ItemKind::Text && codepage::isHtmlName(src)) return false;  // shown as plain text
            const QString rid = GetAttrText(item, "region");
            if (!mms::IsEditorRegionId(rid) || regions.contains(rid)) return false;
            regions.insert(rid);
        }
    }
    return true;
}

ConversionReport ConvertToEditorForm(pugi::xml_document& doc, const QString& folder,
                                     const std::function<void(const QString&)>& rewriting) {
    ConversionReport report;
    if (IsInEditorForm(doc)) return report;
    report.converted = true;

    // Timed and resolved as every program reads the message, before anything moves.
    const mms::MessageSource files = mms::MessageSource::folder(folder);
    const mms::Message timed = mms::ReadMessage(doc, files);

    pugi::xml_node body = SelectNode(doc.document_element(), "//body");
    if (!body && doc.document_element()) body = doc.document_element().append_child("body");
    std::vector<FrameSource> frames = mms::FrameSources(doc);
    gatherFrames(body, frames, report.kept);

    std::vector<std::vector<Slotted>> slotted;
    QSet<QString> keptRegions;
    for (size_t f = 0; f < frames.size(); ++f) {
        FrameSource& frame = frames[f];
        for (pugi::xml_node child = frame.par.first_child(); child;) {
            const pugi::xml_node next = child.next_sibling();
            if (isWhitespace(child)) frame.par.remove_child(child);
            child = next;
        }
        QString dur;
        if (!frameDuration(frame, timed.frames[int(f)], dur))
            report.kept << QStringLiteral("%1没有时长,定为%2秒").arg(frameName(int(f)), dur.chopped(1));
        SetAttrText(frame.par, "dur", dur);
        for (pugi::xml_node item : frame.items) {
            if (kindOf(item) == ItemKind::Audio) item.set_name("audio");
            const QString src = GetAttrText(item, "src");
            const int entry = files.resolve(src);
            if (entry >= 0 && files.entries()[std::size_t(entry)].name != src) {
                SetAttrText(item, "src", files.entries()[std::size_t(entry)].name);
                report.changed << QStringLiteral("%1的“%2”改为文件“%3”")
                                      .arg(frameName(int(f)), src, files.entries()[std::size_t(entry)].name);
            }
            const QString html = GetAttrText(item, "src");
            if (kindOf(item) == ItemKind::Text && codepage::isHtmlName(html) && !html.contains(u'/')) {
                try {
                    const QString plain = plainTextOf(folder, html, rewriting);
                    SetAttrText(item, "src", plain);
                    report.changed << QStringLiteral("%1的HTML文本“%2”改为纯文本文件“%3”")
                                          .arg(frameName(int(f)), html, plain);
                } catch (const EInOutError& e) {
                    report.kept << QString::fromUtf8(e.what());
                }
            }
        }
        slotted.push_back(slotItems(frame, int(f), report.kept, keptRegions));
    }

    // A kept item's region id may look like the editor's: its number is not given out again.
    QSet<int> keptNumbers;
    for (const QString& rid : keptRegions)
        if (int n = 0; mms::IsEditorRegionId(rid, &n)) keptNumbers.insert(n);

    // The old regions are copied aside first: items of several frames may share one, and a new id
    // may be an old one's.
    pugi::xml_document old;
    QSet<QString> oldIds;
    for (const std::vector<Slotted>& items : slotted)
        for (const Slotted& s : items) oldIds.insert(GetAttrText(s.item, "region"));
    QHash<QString, pugi::xml_node> copies;
    pugi::xml_node layout = MakeLayout(doc);
    for (pugi::xml_node region = layout.child("region"); region;) {
        const pugi::xml_node next = region.next_sibling("region");
        const QString id = GetAttrText(region, "id");
        if (oldIds.contains(id) && !copies.contains(id)) copies.insert(id, old.append_copy(region));
        if (oldIds.contains(id) && !keptRegions.contains(id)) {
            if (isWhitespace(region.next_sibling())) layout.remove_child(region.next_sibling());
            layout.remove_child(region);
        }
        region = next;
    }

    QSet<QString> textFiles;
    int number = 0;
    for (const std::vector<Slotted>& items : slotted) {
        do ++number;
        while (keptNumbers.contains(number));
        for (Slotted s : items) {
            const ItemKind kind = kindOf(s.item);
            const QString id = QStringLiteral("id") + QString::number(number) + QLatin1String(s.suffix);
            placeItem(doc, s.item, copies.value(GetAttrText(s.item, "region")), id);
            s.item.set_name(mms::KindName(kind));
            if (kind == ItemKind::Text) textFiles.insert(GetAttrText(s.item, "src"));
        }
    }
    pugi::xml_node root = SelectNode(layout, "root-layout");
    if (!root) root = layout.prepend_child("root-layout");
    convertColors(root);
    // The message keeps its size in pixels, whatever unit it was given in.
    const char* sides[2] = {"width", "height"};
    const int pixels[2] = {timed.size.width(), timed.size.height()};
    for (int i = 0; i < 2; ++i) {
        const QString was = GetAttrText(root, sides[i]);
        if (QString::number(pixels[i]) == was) continue;
        SetAttrText(root, sides[i], QString::number(pixels[i]));
        report.changed << QStringLiteral("彩信的%1“%2”改为%3像素")
                              .arg(i == 0 ? QStringLiteral("宽度") : QStringLiteral("高度"), was)
                              .arg(pixels[i]);
    }

    for (const QString& src : textFiles)
        if (!src.isEmpty() && !src.contains(u'/')) {
            // A text that cannot be rewritten stays as it was; the rest of the message is converted.
            try {
                convertTextFile(folder, src, rewriting);
            } catch (const EInOutError& e) {
                report.kept << QString::fromUtf8(e.what());
            }
        }
    return report;
}
