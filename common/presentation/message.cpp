/*
 * Turns a parsed SMIL document into a Message: frames in document order, each with placed and
 * styled items, media paths and a duration. The media elements are first gathered into frames, and
 * their region names then decide whether the document is in the editor's form. That one answer
 * governs how Reader takes colours, sizes and places throughout, so it must be known before a
 * Reader is made. The message size comes next, because percentages are measured against it. The
 * gathered nodes and the Reader hold handles into the document, which must stay alive and
 * unchanged while they are used.
 */
#include "common/presentation/message.h"

#include "common/package/package_files.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace presentation {

namespace {

// The longest a frame may last; written durations and measured clip lengths are both cut to it.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
// Regions further off than this lie outside any message; keeps every sum inside an int.
constexpr double kMaxOffset = 16.0 * kMaxSide;
// Hand-written documents may nest groups; deeper than this is not a message.
constexpr int kMaxNesting = 16;

// Drops one closing semicolon, left over from style-like values, and the spaces on both sides of
// it: "30px ;" becomes "30px".
QString Trimmed(const QString& text) {
    QString s = text.trimmed();
    if (s.endsWith(u';')) s.chop(1);
    return s.trimmed();
}

// A finite number written the C way, or nothing.
std::optional<double> Number(const QString& text) {
    // The parser also accepts "inf" and "nan", which would spoil the sums and comparisons made
    // later, hence the finite test.
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Cuts towards zero and bounds the value while it is still a double, since converting a double
// outside int's range is undefined.
int Clamp(double v) { return int(std::clamp(std::trunc(v), -kMaxOffset, kMaxOffset)); }

// "25%" of `reference`, "30px" or "30"; nothing when it is none of them.
std::optional<double> Length(const QString& text, int reference) {
    // "25%" of a reference of 176 gives 44. A negative number passes, and an unknown unit such as
    // "2em" gives nothing because the rest is not a number.
    QString s = Trimmed(text);
    if (s.endsWith(u'%')) {
        const auto p = Number(s.chopped(1).trimmed());
        if (!p) return std::nullopt;
        return *p * reference / 100.0;
    }
    if (s.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) s = s.chopped(2).trimmed();
    return Number(s);
}

bool IsPercent(const QString& text) { return Trimmed(text).endsWith(u'%'); }

}  // namespace

// Sets `kind` only when it returns true, so a caller must not read it after false. Element names
// must match in case; file extensions need not.
bool KindOf(pugi::xml_node element, ItemKind& kind) {
    static const QHash<QString, ItemKind> byName{{QStringLiteral("text"), ItemKind::Text},
                                                 {QStringLiteral("textstream"), ItemKind::Text},
                                                 {QStringLiteral("img"), ItemKind::Picture},
                                                 {QStringLiteral("video"), ItemKind::Video},
                                                 {QStringLiteral("audio"), ItemKind::Audio}};
    // A generic reference says what it is only by its file's extension.
    static const QHash<QString, ItemKind> byExtension{
        {QStringLiteral("txt"), ItemKind::Text},     {QStringLiteral("jpg"), ItemKind::Picture},
        {QStringLiteral("jpeg"), ItemKind::Picture}, {QStringLiteral("png"), ItemKind::Picture},
        {QStringLiteral("gif"), ItemKind::Picture},  {QStringLiteral("bmp"), ItemKind::Picture},
        {QStringLiteral("wbmp"), ItemKind::Picture}, {QStringLiteral("webp"), ItemKind::Picture},
        {QStringLiteral("3gp"), ItemKind::Video},    {QStringLiteral("mp4"), ItemKind::Video},
        {QStringLiteral("avi"), ItemKind::Video},    {QStringLiteral("mov"), ItemKind::Video},
        {QStringLiteral("webm"), ItemKind::Video},   {QStringLiteral("mkv"), ItemKind::Video},
        {QStringLiteral("amr"), ItemKind::Audio},    {QStringLiteral("mp3"), ItemKind::Audio},
        {QStringLiteral("wav"), ItemKind::Audio},    {QStringLiteral("mid"), ItemKind::Audio},
        {QStringLiteral("midi"), ItemKind::Audio},   {QStringLiteral("aac"), ItemKind::Audio},
        {QStringLiteral("ogg"), ItemKind::Audio},    {QStringLiteral("m4a"), ItemKind::Audio}};
    const QString name = QString::fromUtf8(element.name());
    if (const auto it = byName.constFind(name); it != byName.constEnd()) {
        kind = *it;
        return true;
    }
    // These two elements can stand for several kinds of media, so without a known extension they
    // are left out of the frame.
    if (name != u"ref" && name != u"animation") return false;
    const auto it = byExtension.constFind(QFileInfo(GetAttrText(element, "src")).suffix().toLower());
    if (it == byExtension.constEnd()) return false;
    kind = *it;
    return true;
}

// Gives one name per kind, not the element's own: a "textstream" or a "ref" to a txt file is
// reported as "text".
const char* KindName(ItemKind kind) {
    switch (kind) {
        case ItemKind::Text:
            return "text";
        case ItemKind::Picture:
            return "img";
        case ItemKind::Video:
            return "video";
        case ItemKind::Audio:
            return "audio";
    }
    return "";
}

namespace {

// Each par becomes a frame, even an empty one. Media lying directly in body or in a seq are pooled
// into a frame without a par until the next par or seq begins. So img, text, par, audio gives
// three frames: the first two together, the par, and the audio.
void CollectFrames(pugi::xml_node container, std::vector<FrameSource>& frames, int depth) {
    FrameSource loose;
    // Closes the pool of loose media, and must run before a par or seq is handled or the frames
    // would leave document order. A moved-from value has no promised content, so it is reset
    // before it is filled again.
    const auto flush = [&] {
        if (!loose.items.empty()) frames.push_back(std::move(loose));
        loose = {};
    };
    for (pugi::xml_node child : container.children()) {
        if (child.type() != pugi::node_element) continue;
        const QLatin1String name(child.name());
        ItemKind kind;
        if (name == QLatin1String("par")) {
            flush();
            FrameSource frame{child, {}};
            // Looks at the direct children of the par only; a group nested inside it is no media
            // element and is passed over.
            for (pugi::xml_node item : child.children())
                if (item.type() == pugi::node_element && KindOf(item, kind)) frame.items.push_back(item);
            frames.push_back(std::move(frame));
        } else if (name == QLatin1String("seq")) {
            flush();
            // Body is depth 0, so sixteen levels of seq are read and a seventeenth is skipped with
            // its content. This bounds the recursion whatever the document holds.
            if (depth < kMaxNesting) CollectFrames(child, frames, depth + 1);
        } else if (KindOf(child, kind)) {
            loose.items.push_back(child);
        }
    }
    flush();
}

}  // namespace

std::vector<FrameSource> FrameSources(const pugi::xml_document& doc) {
    std::vector<FrameSource> frames;
    CollectFrames(SelectNode(doc.document_element(), "//body"), frames, 0);
    return frames;
}

namespace {

// One visual item whose region is not named in the editor's pattern settles it as a foreign
// document: "id2_img1" fits, "Image" does not. Audio is skipped, as it has no place on the screen.
bool EditorForm(const pugi::xml_document& doc, const std::vector<FrameSource>& frames) {
    static const QRegularExpression editorId(
        QStringLiteral("^id[0-9]+_(text|text1|text2|textx|img1|img2|imgx|video)$"));
    bool anyVisual = false;
    for (const FrameSource& frame : frames)
        for (pugi::xml_node item : frame.items) {
            ItemKind kind;
            // The result can be ignored because only elements that KindOf accepted were put into
            // the frames, so `kind` is set.
            KindOf(item, kind);
            if (kind == ItemKind::Audio) continue;
            anyVisual = true;
            if (!editorId.match(GetAttrText(item, "region")).hasMatch()) return false;
        }
    // With nothing visual there is no region name to judge by, so text defaults on root-layout
    // decide. Their presence counts, even with an empty value.
    if (anyVisual) return true;
    const pugi::xml_node root = SelectNode(doc.document_element(), "//head/layout/root-layout");
    return root.attribute("font-family") || root.attribute("font-size") || root.attribute("color");
}

// Reads colours, sizes and places the way the document's writer meant them.
class Reader {
public:
    // Stores node handles, not copies, so `doc` must outlive the reader.
    Reader(const pugi::xml_document& doc, bool editorForm) : editor_(editorForm) {
        root_ = SelectNode(doc.document_element(), "//head/layout/root-layout");
        for (const pugi::xpath_node& r : doc.select_nodes("//head/layout/region")) {
            const QString id = GetAttrText(r.node(), "id");
            if (!regions_.contains(id))
                regions_.insert(id, r.node());  // the first of an id, as a lookup finds it
        }
    }

    pugi::xml_node root() const { return root_; }
    // An unknown id gives a null node, not an error.
    pugi::xml_node region(const QString& id) const { return regions_.value(id); }

    // An invalid QColor means that no colour was given or it could not be read; callers test for
    // it and choose their own fallback. Only in the editor's form does the text go straight to
    // ParseColor, with system colours looked up in the fixed palette.
    QColor color(pugi::xml_node node, const char* name) const {
        const QString text = GetAttrText(node, name);
        if (!editor_) return StandardColor(text);
        const qint32 value = ParseColor(text);
        return value == clNoColor ? QColor() : ScreenColor(value, StandardPalette());
    }
    // The node's colour, else root-layout's, else the system colour `fallback`.
    QColor colorOrRoot(pugi::xml_node node, const char* name, qint32 fallback) const {
        QColor c = color(node, name);
        if (!c.isValid()) c = color(root_, name);
        return c.isValid() ? c : ScreenColor(fallback, StandardPalette());
    }

    QSize size() const;
    QRect place(pugi::xml_node region, QSize message) const;
    TextStyle textStyle(pugi::xml_node region) const;

private:
    // The region's text, else root-layout's when the region's is empty.
    QString inherited(pugi::xml_node region, const char* name) const {
        const QString own = GetAttrText(region, name);
        return own.isEmpty() ? GetAttrText(root_, name) : own;
    }
    // Empty when the attribute cannot be read as a length, which leaves the default to place.
    std::optional<int> side(pugi::xml_node region, const char* name, int whole) const;

    bool editor_;
    pugi::xml_node root_;
    QHash<QString, pugi::xml_node> regions_;
};

// Settles each axis separately, so a root-layout with a width but no height keeps its width and
// has only its height worked out from the regions.
QSize Reader::size() const {
    int sides[2] = {kReferenceWidth, kReferenceHeight};
    const char* names[2] = {"width", "height"};
    // Without a size of its own the message is as large as its regions placed in pixels reach.
    const char* starts[2] = {"left", "top"};
    for (int i = 0; i < 2; ++i) {
        const int reference = i == 0 ? kReferenceWidth : kReferenceHeight;
        // A percentage here is taken of the reference size, there being nothing larger to measure
        // against. Zero, negative and unreadable sizes count as not given.
        if (const auto v = Length(GetAttrText(root_, names[i]), reference); v && *v >= 1) {
            sides[i] = int(std::min(std::trunc(*v), double(kMaxSide)));
            continue;
        }
        double reach = 0;
        for (pugi::xml_node region : regions_) {
            const QString start = GetAttrText(region, starts[i]), extent = GetAttrText(region, names[i]);
            // A percentage depends on the very size being sought, so such a region cannot help to
            // find it.
            if (IsPercent(start) || IsPercent(extent)) continue;
            const auto s = Length(start, reference), e = Length(extent, reference);
            // A missing start counts as 0, but a region without an extent adds nothing. Left 10
            // with width 166 reaches 176.
            if (e) reach = std::max(reach, (s ? *s : 0.0) + *e);
        }
        // If no region reaches a whole pixel, the reference size set at the start stays.
        if (reach >= 1) sides[i] = int(std::min(std::trunc(reach), double(kMaxSide)));
    }
    return {sides[0], sides[1]};
}

// Gives whole pixels, bounded so that place can subtract and a rectangle can add them without
// overflow.
std::optional<int> Reader::side(pugi::xml_node region, const char* name, int whole) const {
    if (editor_) {
        // As the editor's canvas places it: through a whole percentage of the message size.
        qint32 p;
        // Going through a whole percentage can move an edge by a pixel or more, and that is kept
        // so places agree with the editor: 33 percent of 176 is 58.08, cut to 58. The product is
        // formed as a double because a large percentage would overflow an int.
        if (!TryStrToInt(GetPercentAttr(region, QLatin1String(name), whole, whole), p)) return std::nullopt;
        return Clamp(double(p) * whole / 100.0);
    }
    const auto v = Length(GetAttrText(region, name), whole);
    if (!v) return std::nullopt;
    return Clamp(*v);
}

// Left and top are read first because a missing width or height runs from there to the message's
// far edge: left 40 in a message 176 wide gives 136. A region starting beyond the edge would get a
// negative extent, which is raised to 0. The rectangle itself may still reach outside the message.
QRect Reader::place(pugi::xml_node region, QSize message) const {
    const int left = side(region, "left", message.width()).value_or(0);
    const int top = side(region, "top", message.height()).value_or(0);
    const int width = side(region, "width", message.width()).value_or(message.width() - left);
    const int height = side(region, "height", message.height()).value_or(message.height() - top);
    return {left, top, std::max(width, 0), std::max(height, 0)};
}

TextStyle Reader::textStyle(pugi::xml_node region) const {
    TextStyle s;
    // The editor's text boxes always have a ground; documents made elsewhere leave a text's ground
    // see-through unless its region has one.
    s.background =
        editor_ ? colorOrRoot(region, "background-color", clWindow) : color(region, "background-color");
    s.color = colorOrRoot(region, "color", clWindowText);
    // -1 stands for no usable size: the region is asked first, then root-layout, then 8 points is
    // taken. Sizes that were read are held to 1..400.
    int size = ParseFontSize(GetAttrText(region, "font-size"));
    if (size == -1) size = ParseFontSize(GetAttrText(root_, "font-size"));
    s.pointSize = size == -1 ? 8 : std::clamp(size, 1, 400);
    s.family = inherited(region, "font-family");
    if (s.family.isEmpty()) s.family = QStringLiteral("Tahoma");
    // Only the exact words count, so "oblique" or a numeric weight such as "700" leaves the text
    // plain.
    s.italic = inherited(region, "font-style") == u"italic";
    s.bold = inherited(region, "font-weight") == u"bold";
    return s;
}

// An empty or unknown word gives Hidden, which is also SMIL's default for a region. The comparison
// is case-sensitive.
Fit FitOf(const QString& text) {
    if (text == u"meet") return Fit::Meet;
    if (text == u"fill") return Fit::Fill;
    if (text == u"scroll") return Fit::Scroll;
    if (text == u"slice") return Fit::Slice;
    return Fit::Hidden;
}

// Finds media files by the file-name part of their src, whatever its letter case.
class MediaFolder {
public:
    // Lists the folder once, so a file added later is found only by its exact name. Where two
    // names differ only in case, the first listed is kept. `folder` must end with a separator,
    // because find joins the name straight onto it.
    explicit MediaFolder(const QString& folder) : folder_(folder) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!byLower_.contains(name.toLower())) byLower_.insert(name.toLower(), name);
    }
    QString find(const QString& src) const {
        // Packages keep only the file-name part; a "cid:" reference goes the same way.
        const QString name = package::fileNamePart(src.trimmed());
        // These would name the folder or its parent instead of a file, so they give an empty path.
        if (name.isEmpty() || name == u"." || name == u"..") return {};
        // An exact match goes first, so on a case-sensitive disk "A.jpg" and "a.jpg" each find
        // their own file.
        if (QFileInfo::exists(folder_ + name)) return folder_ + name;
        const QString other = byLower_.value(name.toLower());
        // With no match the path the file would have had is still returned. A non-empty result
        // therefore does not prove that the file exists, and callers test for that.
        return folder_ + (other.isEmpty() ? name : other);
    }

private:
    QString folder_;
    QHash<QString, QString> byLower_;
};

// Twelve significant digits hold a whole day to the millisecond, and 'g' drops needless zeros:
// 2500 gives "2.5s", 5000 gives "5s".
QString Seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'g', 12) + u's'; }

}  // namespace

// Returns milliseconds from 1 to one day, or -1 for a text that is empty, unreadable, zero or
// negative. Callers rely on -1 being below any real duration when they take a maximum.
qint64 ParseDuration(const QString& text) {
    const QString s = Trimmed(text).toLower();
    if (s.isEmpty()) return -1;
    std::optional<double> seconds;
    if (s.contains(u':')) {
        // A clock value: [hours:]minutes:seconds, seconds possibly with a fraction.
        const QStringList parts = s.split(u':');
        if (parts.size() > 3) return -1;
        // Each part moves the total up by a factor of 60: "1:30" gives 1 * 60 + 30 = 90 seconds,
        // and "1:00:05.5" gives 3605.5. Parts are not held below 60, so "0:90" is 90 seconds too.
        double total = 0;
        for (const QString& part : parts) {
            const auto v = Number(part);
            if (!v || *v < 0 || part.isEmpty()) return -1;
            total = total * 60 + *v;
        }
        seconds = total;
    } else {
        // The order matters: "500ms" also ends in "s", so "ms" must be tried before it. A bare
        // number matches no unit and counts as seconds.
        static const struct {
            const char* unit;
            double seconds;
        } kUnits[] = {{"ms", 0.001}, {"min", 60}, {"h", 3600}, {"s", 1}};
        double factor = 1;
        QString number = s;
        for (const auto& u : kUnits)
            if (s.endsWith(QLatin1String(u.unit))) {
                number = s.chopped(int(qstrlen(u.unit))).trimmed();
                factor = u.seconds;
                break;
            }
        if (const auto v = Number(number)) seconds = *v * factor;
    }
    // A value that overflowed to infinity passes this test and is then cut to a day like any other
    // long one.
    if (!seconds || !(*seconds > 0)) return -1;
    // Rounding can bring a tiny value to 0, as 0.0004 seconds does, so the lower bound is tested
    // again afterwards.
    const double ms = std::round(*seconds * 1000);
    if (ms < 1) return -1;
    return ms >= double(kDayMs) ? kDayMs : qint64(ms);
}

// Gives an invalid colour for empty or unreadable text, never a default, so callers can tell
// "none" from a real colour.
QColor StandardColor(const QString& text) {
    const QString s = Trimmed(text);
    if (s.isEmpty()) return {};
    if (s.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive)) {
        // rgb(r, g, b) means the same in both forms of document.
        const qint32 value = ParseColor(s);
        return value == clNoColor ? QColor() : ScreenColor(value, StandardPalette());
    }
    return QColor::fromString(s);
}

// Built on the first call and shared from then on. It takes nothing from the running desktop's
// theme, so system colours in a message come out the same on every machine.
const QPalette& StandardPalette() {
    static const QPalette palette = [] {
        // The colours of a light Windows desktop, for which the messages were made.
        QPalette p(Qt::black, QColor(0xF0, 0xF0, 0xF0), Qt::white, QColor(0xA0, 0xA0, 0xA0),
                   QColor(0xB4, 0xB4, 0xB4), Qt::black, Qt::white, Qt::white, QColor(0xF0, 0xF0, 0xF0));
        // The constructor above has no parameters for these roles. Without a group, setColor sets
        // the role for active, inactive and disabled alike; only the disabled text further down
        // differs.
        p.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        p.setColor(QPalette::ToolTipText, Qt::black);
        p.setColor(QPalette::Link, QColor(0x00, 0x66, 0xCC));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6D, 0x6D, 0x6D));
        return p;
    }();
    return palette;
}

bool IsEditorForm(const pugi::xml_document& doc) { return EditorForm(doc, FrameSources(doc)); }

// `clipLength` may be an empty function, in which case clips are not measured. Media that cannot
// be found stay in the frame with their path, so the caller can show that they are missing.
Message ReadMessage(const pugi::xml_document& doc, const QString& mediaFolder, const ClipLength& clipLength) {
    const std::vector<FrameSource> sources = FrameSources(doc);
    Message message;
    message.editorForm = EditorForm(doc, sources);
    const Reader reader(doc, message.editorForm);
    message.size = reader.size();
    message.background = reader.color(reader.root(), "background-color");
    if (!message.background.isValid()) message.background = Qt::white;
    const MediaFolder media(mediaFolder);

    for (const FrameSource& source : sources) {
        Frame frame;
        frame.dur = GetAttrText(source.par, "dur");
        QVector<Item> audio;
        // Collects the longest duration written on the frame's items; -1 stays when none has a
        // usable one.
        qint64 itemsMs = -1;
        for (pugi::xml_node element : source.items) {
            Item item;
            KindOf(element, item.kind);
            item.src = GetAttrText(element, "src");
            item.file = media.find(item.src);
            itemsMs = std::max(itemsMs, ParseDuration(GetAttrText(element, "dur")));
            // Audio has no region, so it is set aside before the placing and appended after the
            // sort, behind the visual items.
            if (item.kind == ItemKind::Audio) {
                audio << item;
                continue;
            }
            const pugi::xml_node region = reader.region(GetAttrText(element, "region"));
            item.region.id = GetAttrText(element, "region");
            item.region.rect = reader.place(region, message.size);
            const QString fit = GetAttrText(region, "fit");
            // The editor gives videos no fit and shows them over the whole region, proportions kept.
            item.region.fit = item.kind == ItemKind::Video && fit.isEmpty() ? Fit::Meet : FitOf(fit);
            qint32 z = 0;
            // A missing or unreadable z-index counts as 0, without relying on what a failed
            // conversion leaves in `z`.
            item.region.zIndex = TryStrToInt(GetAttrText(region, "z-index"), z) ? z : 0;
            item.region.background = reader.color(region, "background-color");
            if (item.kind == ItemKind::Text) {
                // A text's ground is worked out with its style, so it replaces the plain region
                // colour set just above and both fields hold the same value.
                item.style = reader.textStyle(region);
                item.region.background = item.style.background;
            } else if (item.kind == ItemKind::Video && message.editorForm) {
                item.region.background = reader.colorOrRoot(region, "background-color", clWindow);
            }
            frame.items << item;
        }
        // Items of equal z-index must keep their document order, which a plain sort would not
        // promise.
        std::stable_sort(frame.items.begin(), frame.items.end(),
                         [](const Item& a, const Item& b) { return a.region.zIndex < b.region.zIndex; });
        frame.items << audio;

        // The par's own duration wins even over a longer item: "5s" on the par and "8s" on an
        // image give 5 seconds. A missing or unusable value comes back as -1 and falls through to
        // the items, then the clips, then the default.
        if ((frame.durationMs = ParseDuration(frame.dur)) > 0) {
            frame.durationSource = DurationSource::Written;
        } else if (itemsMs > 0) {
            frame.durationMs = itemsMs;
            frame.durationSource = DurationSource::Items;
        } else {
            qint64 longest = -1;
            // Clips are measured only when no duration is written, which spares opening the files
            // otherwise. Paths that lead to no file are not handed to `clipLength`.
            if (clipLength)
                for (const Item& item : frame.items)
                    if ((item.kind == ItemKind::Audio || item.kind == ItemKind::Video) &&
                        !item.file.isEmpty() && QFileInfo(item.file).isFile())
                        longest = std::max(longest, clipLength(item.file));
            // A result of 0 or less means that no clip told its length. A measured length has not
            // been through ParseDuration, so the one-day limit is applied here.
            frame.durationMs = longest > 0 ? std::min(longest, kDayMs) : kDefaultFrameMs;
            frame.durationSource = longest > 0 ? DurationSource::Clip : DurationSource::Default;
        }
        message.frames << frame;
    }
    return message;
}

// `index` counts from 0 and must be within the frames, while the text counts from 1. A line reads
// like "1/3 5s: img a.jpg 0,0 176x120 meet; audio b.amr (missing)".
QString DescribeFrame(const Message& message, int index) {
    const Frame& frame = message.frames.at(index);
    QString line =
        QStringLiteral("%1/%2 %3").arg(index + 1).arg(message.frames.size()).arg(Seconds(frame.durationMs));
    // A duration written on the par is the normal case and gets no tag; the others say where the
    // figure came from.
    switch (frame.durationSource) {
        case DurationSource::Written:
            break;
        case DurationSource::Items:
            line += QStringLiteral(" (items)");
            break;
        case DurationSource::Clip:
            line += QStringLiteral(" (clip)");
            break;
        case DurationSource::Default:
            line += QStringLiteral(" (default)");
            break;
    }
    line += u':';
    QStringList items;
    for (const Item& item : frame.items) {
        QString text = QLatin1String(KindName(item.kind)) + u' ' +
                       (item.src.isEmpty() ? QStringLiteral("\"\"") : item.src);
        if (item.kind != ItemKind::Audio) {
            const QRect& r = item.region.rect;
            text += QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            if (item.kind == ItemKind::Picture) {
                // Indexed by the value of Fit, so the names must stay in the order of its
                // enumerators, and a new enumerator needs a name here.
                static const char* const kFits[] = {"meet", "fill", "scroll", "hidden", "slice"};
                text += u' ' + QLatin1String(kFits[int(item.region.fit)]);
            }
        }
        // Looks at the disk at the time of the call, so a file deleted after the message was read
        // is reported too.
        if (item.file.isEmpty() || !QFileInfo(item.file).isFile()) text += QStringLiteral(" (missing)");
        items << text;
    }
    // A frame without items ends at the colon.
    return items.isEmpty() ? line : line + u' ' + items.join(QStringLiteral("; "));
}

}  // namespace presentation
