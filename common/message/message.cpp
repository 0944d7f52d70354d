/*
 * Turns a message's SMIL document and its files into a Message: frames with placed items,
 * durations, repeats, attachments and a list of findings. ReadMessage(source) parses the document,
 * or makes one from the files when there is none or it is no XML, and hands it to the other
 * ReadMessage, which runs a Reader over it and then lists the entries no item used. The Reader
 * settles the message size first, because regions are placed against it, then reads each frame's
 * items and duration, and the repeats last. A fault in the document becomes a finding and reading
 * goes on with a fallback value. The remaining functions work on the finished Message: playing
 * order, text colour and lines of description.
 */
#include "common/message/message.h"

#include "common/codepage/codepage.h"
#include "common/message/document.h"
#include "common/message/texts.h"
#include "common/message/title.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace mms {

namespace {

// Regions further off than this lie outside any message; keeps every sum inside an int.
constexpr double kMaxOffset = 16.0 * kMaxSide;

// Drops the fraction towards zero, so 10.9 gives 10 and -2.7 gives -2, and limits the value before
// the cast, as a double too large for an int has no defined conversion.
int Clamp(double v) { return int(std::clamp(std::trunc(v), -kMaxOffset, kMaxOffset)); }

// The 'g' format drops trailing zeros: 2500 ms reads "2.5s" and 5000 ms reads "5s".
QString Seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'g', 12) + u's'; }

// Frames are counted from 0 in the code and from 1 in what the user reads.
QString FrameLabel(int frame) { return Texts::tr("frame %1").arg(frame + 1); }

// Reads colours, sizes and places the way the document's writer meant them, and notes what it
// cannot read.
class Reader {
public:
    // The members are initialised in the order they are declared, so sources_ is filled before the
    // body runs and passes it on to IsEditorForm.
    Reader(const pugi::xml_document& doc, const MessageSource& source, Message& message)
        : doc_(doc), source_(source), m_(message), sources_(FrameSources(doc)) {
        // Must be set before a colour or a region side is read: color() and side() both choose
        // their notation by this flag.
        m_.editorForm = IsEditorForm(doc, sources_);
        root_ = RootLayout(doc);
        // The regions are the siblings of the root-layout found; without one they are looked for
        // under head/layout.
        for (pugi::xml_node r : root_ ? root_.parent().children("region")
                                      : doc.document_element().child("head").child("layout").children("region")) {
            const QString id = Attr(r, "id");
            if (!regions_.contains(id)) regions_.insert(id, r);  // the first of an id, as a lookup finds it
        }
    }

    void read();

private:
    // `frame` is the index from 0, or -1 for a finding about the whole message.
    void finding(Severity severity, int frame, const QString& where, const QString& text) {
        m_.findings.push_back({severity, where, text, frame});
    }
    Color color(pugi::xml_node node, const char* name) const {
        return DocumentColor(Attr(node, name), m_.editorForm);
    }
    // The node's colour, else root-layout's, else the system colour `fallback`.
    Color colorOrRoot(pugi::xml_node node, const char* name, qint32 fallback) const {
        // An attribute that is missing and one that cannot be read both leave the colour unset, so
        // either falls through to the next source.
        Color c = color(node, name);
        if (!c) c = color(root_, name);
        return c ? c : ShownColor(fallback);
    }
    // The region's text, else root-layout's when the region's is empty.
    QString inherited(pugi::xml_node region, const char* name) const {
        // An attribute written with an empty value counts as missing here.
        const QString own = Attr(region, name);
        return own.isEmpty() ? Attr(root_, name) : own;
    }
    void readSize();
    std::optional<int> side(pugi::xml_node region, const char* name, int whole, int frame, const Item& item);
    QRect place(pugi::xml_node region, int frame, const Item& item);
    TextStyle textStyle(pugi::xml_node region, pugi::xml_node element) const;
    Item readItem(pugi::xml_node element, int frame, qint64& itemsMs);
    // `itemsMs` is carried from item to item of one frame and raised to the longest `dur` seen.
    void readDuration(Frame& frame, pugi::xml_node par, int index, qint64 itemsMs);
    int repeatCount(pugi::xml_node node, int frame);
    void readRepeats();

    const pugi::xml_document& doc_;
    const MessageSource& source_;
    Message& m_;
    // The position in this list is the frame's index everywhere: in findings, in the message's
    // frames and in the repeats.
    const std::vector<FrameSource> sources_;
    pugi::xml_node root_;
    QHash<QString, pugi::xml_node> regions_;
    // By region element (none for an item without one): each is placed, its faults noted, once.
    QHash<const void*, QRect> placed_;
};

// Each side is settled on its own: root-layout's length if it comes to at least one pixel, else
// the reach of the regions, else the reference size. A relative length is taken of the reference
// side, so "50%" gives half of it.
void Reader::readSize() {
    int sides[2] = {kReferenceWidth, kReferenceHeight};
    const char* names[2] = {"width", "height"};
    const char* starts[2] = {"left", "top"};
    // Stays true only when there is a root-layout and both its sides are absolute lengths. read()
    // reports regions outside the layout only then, since any other size is an estimate.
    bool pixels = bool(root_);
    if (!root_)
        finding(Severity::Warning, -1, Texts::tr("message"),
                Texts::tr("the layout has no root-layout; phones use their whole screen"));
    for (int i = 0; i < 2; ++i) {
        const int reference = i == 0 ? kReferenceWidth : kReferenceHeight;
        const QString text = Attr(root_, names[i]);
        const auto length = ParseLength(text);
        if (length && length->percent && root_)
            finding(Severity::Warning, -1, Texts::tr("message"),
                    Texts::tr("root-layout %1 \"%2\" is relative; phones size it to their screen")
                        .arg(QLatin1String(names[i]), text));
        else if (!length && root_)
            finding(Severity::Warning, -1, Texts::tr("message"),
                    Texts::tr("root-layout %1 \"%2\" is no length").arg(QLatin1String(names[i]), text));
        pixels = pixels && length && !length->percent;
        // A length of zero or below is passed over as if none were written, so the message never
        // gets an empty side from it.
        if (length && length->pixels(reference) >= 1) {
            sides[i] = int(std::min(std::trunc(length->pixels(reference)), double(kMaxSide)));
            continue;
        }
        // Without a size of its own the message is as large as its regions placed in pixels reach.
        double reach = 0;
        // The order of the hash does not matter, as only the largest reach is kept. A region
        // without a start counts from 0, and one with a relative start or without an absolute
        // extent is skipped: left 10 and width 166 reach 176.
        for (pugi::xml_node region : regions_) {
            const auto s = ParseLength(Attr(region, starts[i])), e = ParseLength(Attr(region, names[i]));
            if ((s && s->percent) || !e || e->percent) continue;
            reach = std::max(reach, (s ? s->value : 0.0) + e->value);
        }
        // When no region reaches a whole pixel, the reference side set at the start stands.
        if (reach >= 1) sides[i] = int(std::min(std::trunc(reach), double(kMaxSide)));
    }
    m_.size = {sides[0], sides[1]};
    m_.rootLayoutInPixels = pixels;
}

// Gives nothing both for a missing side and for one that is no length, but notes only the second.
// RegionPlace then fills the gap, so the item still gets a place.
std::optional<int> Reader::side(pugi::xml_node region, const char* name, int whole, int frame,
                                const Item& item) {
    const QString text = Attr(region, name);
    if (text.trimmed().isEmpty()) return std::nullopt;
    const auto length = ParseLength(text);
    if (!length) {
        finding(Severity::Warning, frame, ItemLabel(frame, item),
                Texts::tr("region \"%1\": %2 \"%3\" is no length")
                    .arg(Attr(region, "id"), QLatin1String(name), text));
        return std::nullopt;
    }
    // The text goes on rather than the parsed length, because in editor form RegionSide works the
    // side out from the text by another rule.
    return RegionSide(text, whole, m_.editorForm);
}

// Where the region lies in the message; the first item placed in it is named in its faults.
QRect Reader::place(pugi::xml_node region, int frame, const Item& item) {
    // The address of the element in the parsed tree identifies the region, which holds as long as
    // the document lives. Items without a region share the null key and so one entry.
    const void* const key = region.internal_object();
    // A place depends only on the region and the message size, which no longer changes once
    // readSize() has run, so the first answer serves every later item.
    if (const auto known = placed_.constFind(key); known != placed_.cend()) return *known;
    const QSize message = m_.size;
    return *placed_.insert(key, RegionPlace(side(region, "left", message.width(), frame, item),
                                            side(region, "top", message.height(), frame, item),
                                            side(region, "width", message.width(), frame, item),
                                            side(region, "height", message.height(), frame, item), message));
}

// A <param name="..."> of the element, as phones style a text; empty when there is none.
QString Param(pugi::xml_node element, const char* name) {
    // The first param whose name matches wins, whatever its letter case or surrounding spaces,
    // even if its value is empty.
    for (pugi::xml_node param : element.children("param"))
        if (QString::fromUtf8(param.attribute("name").value())
                .trimmed()
                .compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return Attr(param, "value");
    return {};
}

// Each property is looked up on its own, so a text may take its size from a param, its family from
// the region and its weight from root-layout.
TextStyle Reader::textStyle(pugi::xml_node region, pugi::xml_node element) const {
    TextStyle s;
    // The editor's text boxes always have a ground and an ink; documents made elsewhere leave a
    // text's ground see-through unless its region has one, and its ink to the painter unless
    // something names one.
    if (m_.editorForm) {
        s.background = colorOrRoot(region, "background-color", clWindow);
        s.color = colorOrRoot(region, "color", clWindowText);
    } else {
        // The ground is not inherited from root-layout here, unlike the ink below. An ink still
        // unset at the end is left so, and TextColor() picks one against the ground.
        s.background = color(region, "background-color");
        // Phones write the text's own colour as a param, in the standard notation.
        s.color = StandardColor(Param(element, "foreground-color"));
        if (!s.color) s.color = color(region, "color");
        if (!s.color) s.color = color(root_, "color");
    }
    // -1 stands for no usable size and moves the search on: the element's param, the region,
    // root-layout, then 8 points. A size found is held within 1 to 400, so 500 becomes 400.
    int size = FontSize(Param(element, "textsize"));
    if (size == -1) size = FontSize(Attr(region, "font-size"));
    if (size == -1) size = FontSize(Attr(root_, "font-size"));
    s.pointSize = size == -1 ? 8 : std::clamp(size, 1, 400);
    s.family = inherited(region, "font-family");
    if (s.family.isEmpty()) s.family = QStringLiteral("Tahoma");
    s.italic = inherited(region, "font-style") == u"italic";
    s.bold = inherited(region, "font-weight") == u"bold";
    return s;
}

// Fills the item in an order its findings rely on: kind, element and src come first because the
// label in each finding is made from them. `element` must be one that KindOf() knows, as its
// answer is used unchecked.
Item Reader::readItem(pugi::xml_node element, int frame, qint64& itemsMs) {
    Item item;
    item.kind = *KindOf(element);
    item.element = QString::fromUtf8(element.name());
    item.src = Attr(element, "src");
    item.begin = ParseClock(Attr(element, "begin"));
    item.end = ParseClock(Attr(element, "end"));
    item.alt = Attr(element, "alt");
    // Made only for a finding: most items have none.
    const auto where = [&] { return ItemLabel(frame, item); };
    // Audio counts too, as this comes before the early return for it. Items of 3 and 5 seconds
    // leave 5000 here, which readDuration() uses when the par has no usable `dur`.
    if (const Clock dur = ParseClock(Attr(element, "dur")); dur.kind == Clock::Value && dur.ms > 0)
        itemsMs = std::max(itemsMs, dur.ms);
    // An element can count as a kind under a name that is not that kind's own; it is read like the
    // others, with a warning.
    if (item.element != QLatin1String(KindName(item.kind)))
        finding(Severity::Warning, frame, where(),
                Texts::tr("element <%1> is not part of the MMS SMIL profile; phones may skip it")
                    .arg(item.element));

    if (item.src.trimmed().isEmpty()) {
        finding(Severity::Error, frame, where(), Texts::tr("no file (src is empty)"));
    } else if ((item.entry = source_.resolve(item.src)) < 0) {
        finding(Severity::Error, frame, where(),
                Texts::tr("file \"%1\" is not among the message's files").arg(item.src));
    } else {
        // From here on item.entry is a valid index. If the src did not resolve it is negative, and
        // later code tells a missing file by that.
        const Entry& entry = source_.entries()[std::size_t(item.entry)];
        item.file = source_.filePath(item.entry);
        const auto read = [&](qint64 offset, qint64 length) {
            return source_.read(item.entry, offset, length);
        };
        // Plain text is accepted only for a text item; a picture or clip item whose file holds
        // mere text stays of unknown type.
        item.media = SniffFile(read, entry.name, item.kind == ItemKind::Text);
    }
    // Sound has no place on the screen, so it keeps the default region and brings no findings
    // about one.
    if (item.kind == ItemKind::Audio) return item;

    const QString regionId = Attr(element, "region");
    // An unknown id gives a null node, and the item is still placed: with no sides to read, it
    // covers the whole message.
    const pugi::xml_node region = regions_.value(regionId);
    if (!region)
        finding(Severity::Warning, frame, where(),
                regionId.isEmpty() ? Texts::tr("no region; phones place it over the whole message")
                                   : Texts::tr("region \"%1\" is not in the layout").arg(regionId));
    // Kept even when the layout has no such region; read() looks the id up again before it judges
    // the place.
    item.region.id = regionId;
    item.region.rect = place(region, frame, item);
    const QString fit = Attr(region, "fit");
    // The editor gives videos no fit and shows them over the whole region, proportions kept.
    item.region.fit = item.kind == ItemKind::Video && fit.isEmpty() ? Fit::Meet : ParseFit(fit);
    // A z-index that is missing or no 32-bit number counts as 0.
    qint32 z = 0;
    item.region.zIndex = ToInt32(Attr(region, "z-index"), z) ? z : 0;
    item.region.background = color(region, "background-color");
    if (item.kind == ItemKind::Text) {
        item.style = textStyle(region, element);
        // One text item with any of these on its region or on root-layout is enough to mark the
        // whole message as styled; the flag is never taken back.
        for (const char* name : {"color", "font-family", "font-size", "font-style", "font-weight"})
            m_.textStyled = m_.textStyled || !Attr(region, name).isEmpty() || !Attr(root_, name).isEmpty();
        // The region shows the same ground as the text, including the fallback colour that
        // textStyle() gives in editor form.
        item.region.background = item.style.background;
    } else if (item.kind == ItemKind::Video && m_.editorForm) {
        item.region.background = colorOrRoot(region, "background-color", clWindow);
    }
    return item;
}

// Tries the par's own `dur`, then the longest `dur` of its items, then the longest clip, then the
// default. Every case but the first adds a warning that says how long the frame now lasts. The
// items must already be in `frame`, sound included, since their clips are measured here.
void Reader::readDuration(Frame& frame, pugi::xml_node par, int index, qint64 itemsMs) {
    frame.dur = Attr(par, "dur");
    const Clock dur = ParseClock(frame.dur);
    // A `dur` of zero is a readable clock value but gives no time to show, so it is handled like
    // an unusable one.
    if (dur.kind == Clock::Value && dur.ms > 0) {
        frame.durationMs = dur.ms;
        frame.durationSource = DurationSource::Written;
        // No message is meant to hold one picture for hours: a slip of the keys, as a phone shows it.
        constexpr qint64 kHourMs = 3600 * 1000;
        // Only a warning: the long duration is kept as written.
        if (dur.ms > kHourMs)
            finding(Severity::Warning, index, FrameLabel(index),
                    Texts::tr("the frame lasts %1, longer than an hour").arg(Seconds(dur.ms)));
        return;
    }
    const QString where = FrameLabel(index);
    // `itemsMs` is still -1 when no item of the frame has a positive `dur`.
    if (itemsMs > 0) {
        frame.durationMs = itemsMs;
        frame.durationSource = DurationSource::Items;
    } else {
        // The clips' files are read only at this point, when nothing in the document gives a time.
        // ClipLength() answers -1 for a clip it cannot tell, which leaves the maximum as it was.
        qint64 longest = -1;
        for (const Item& item : frame.items)
            if ((item.kind == ItemKind::Audio || item.kind == ItemKind::Video) && item.entry >= 0) {
                const int entry = item.entry;
                longest = std::max(longest, ClipLength(item.media.type, source_.entries()[std::size_t(entry)].size,
                                                       [this, entry](qint64 offset, qint64 length) {
                                                           return source_.read(entry, offset, length);
                                                       }));
            }
        frame.durationMs = longest > 0 ? longest : kDefaultFrameMs;
        frame.durationSource = longest > 0 ? DurationSource::Clip : DurationSource::Default;
    }
    const QString lasts = Texts::tr("the frame lasts %1").arg(Seconds(frame.durationMs));
    // Three different causes get their own wording: a value that cannot be used, "indefinite", and
    // no `dur` at all.
    if (dur.kind == Clock::Invalid || (dur.kind == Clock::Value && dur.ms <= 0))
        finding(Severity::Warning, index, where,
                Texts::tr("duration \"%1\" is no usable clock value; %2").arg(frame.dur, lasts));
    else if (dur.kind == Clock::Indefinite)
        finding(Severity::Warning, index, where,
                Texts::tr("duration \"indefinite\": phones show the frame until the reader moves on; %1").arg(lasts));
    else
        finding(Severity::Warning, index, where,
                Texts::tr("no duration (dur); phones show such a frame for their own default time; %1").arg(lasts));
}

// How often `node` plays by its repeatCount; 1 when it has none, or none that counts.
int Reader::repeatCount(pugi::xml_node node, int frame) {
    // The result is a whole number from 1 to kMaxRepeatCount, or kIndefinitely. Fractions are
    // rounded down but never below one pass: "2.7" gives 2 and "0.5" gives 1, both with a warning.
    const QString text = Attr(node, "repeatCount");
    const QString key = text.trimmed().toLower();
    if (key.isEmpty()) return 1;
    const QString where = QStringLiteral("%1, <%2>").arg(FrameLabel(frame), QString::fromUtf8(node.name()));
    if (key == u"indefinite") {
        finding(Severity::Note, frame, where,
                Texts::tr("repeatCount \"indefinite\": the viewer plays it until stopped; times and videos "
                          "count it once"));
        return kIndefinitely;
    }
    bool ok = false;
    // Read in the C locale, so that a decimal point means the same whatever language the program
    // runs in.
    const double count = QLocale::c().toDouble(key, &ok);
    if (!ok || !std::isfinite(count) || count <= 0) {
        finding(Severity::Warning, frame, where,
                Texts::tr("repeatCount \"%1\" is no count; it plays once").arg(text));
        return 1;
    }
    // Part of a pass is not played: a pass is whole frames.
    const int whole = int(std::clamp(std::floor(count), 1.0, double(kMaxRepeatCount)));
    // Also true when the count was cut to kMaxRepeatCount, so the warning covers that case as
    // well.
    if (whole != count)
        finding(Severity::Warning, frame, where,
                Texts::tr("repeatCount \"%1\" is taken as %2 times").arg(text).arg(whole));
    return whole;
}

// Finds which run of frames each repeating element spans. For every frame it walks from the
// innermost holder up to the body; an element met for the first time opens a repeat at that frame,
// and each later frame under it moves the end on.
void Reader::readRepeats() {
    const pugi::xml_node body = Body(doc_);
    struct Found {
        Repeat repeat;
        int depth = 0;  // below the body
    };
    std::vector<Found> found;
    // Elements that play once are remembered too, so that repeatCount() runs, and notes its
    // findings, once for each element.
    QHash<const void*, int> seen;  // by element: its place in `found`, -1 when it plays once
    std::vector<pugi::xml_node> chain;
    for (int f = 0; f < int(sources_.size()); ++f) {
        const FrameSource& source = sources_[std::size_t(f)];
        // A frame's own par repeats it; loose media repeat with what holds them.
        chain.clear();
        // A frame without a par must hold at least one item, as the parent of its first item
        // starts the walk.
        for (pugi::xml_node n = source.par ? source.par : source.items.front().parent(); n; n = n.parent()) {
            chain.push_back(n);
            if (n == body) break;
        }
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const void* const key = chain[k].internal_object();
            if (const auto known = seen.constFind(key); known != seen.cend()) {
                if (*known >= 0) found[std::size_t(*known)].repeat.last = f;
                continue;
            }
            const int count = repeatCount(chain[k], f);
            seen.insert(key, count == 1 ? -1 : int(found.size()));
            // The chain runs from the inside out and ends with the body, so its last element gets
            // depth 0 and those further in get larger numbers.
            if (count != 1) found.push_back({{f, f, count}, int(chain.size() - 1 - k)});
        }
    }
    // Puts an outer repeat before those inside it, as Unroll() needs: earlier start first, then
    // later end, then smaller depth. Of a body and a seq that both span frames 0 to 2, the body
    // comes first.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.repeat.first != b.repeat.first) return a.repeat.first < b.repeat.first;
        if (a.repeat.last != b.repeat.last) return a.repeat.last > b.repeat.last;
        return a.depth < b.depth;
    });
    for (const Found& f : found) m_.repeats << f.repeat;
}

void Reader::read() {
    readSize();
    m_.background = color(root_, "background-color");
    // The message always ends up with a background: opaque white when root-layout names no colour
    // that can be read.
    if (!m_.background) m_.background = 0xFFFFFFFFu;
    m_.title = DocumentTitle(doc_);
    if (sources_.empty())
        finding(Severity::Error, -1, Texts::tr("message"), QStringLiteral("the body has no frame: nothing to show"));
    int index = 0;
    for (const FrameSource& source : sources_) {
        Frame frame;
        QVector<Item> audio;
        // Starts afresh for each frame, so an item's `dur` never reaches into the next one.
        qint64 itemsMs = -1;
        for (pugi::xml_node element : source.items) {
            Item item = readItem(element, index, itemsMs);
            (item.kind == ItemKind::Audio ? audio : frame.items) << item;
        }
        // Lower z-index first; the stable sort keeps document order among equals, so items with 2,
        // 0, 0 end as the first 0, the second 0, then 2. Sound is held apart meanwhile and joins
        // at the end, where it cannot disturb this order.
        std::stable_sort(frame.items.begin(), frame.items.end(),
                         [](const Item& a, const Item& b) { return a.region.zIndex < b.region.zIndex; });
        frame.items << audio;
        // Also true for a frame without any items.
        if (std::none_of(frame.items.cbegin(), frame.items.cend(), [](const Item& i) { return i.entry >= 0; }))
            finding(Severity::Error, index, FrameLabel(index), Texts::tr("the frame has nothing to show"));
        for (const Item& item : frame.items) {
            const QRect& r = item.region.rect;
            // Judged only against a size given in pixels and for a region the layout really has.
            // Unlike the faults of single sides, this one is noted for every item placed there.
            if (item.kind == ItemKind::Audio || !m_.rootLayoutInPixels || !regions_.contains(item.region.id))
                continue;
            if (r.isEmpty() || !QRect(QPoint(0, 0), m_.size).contains(r))
                finding(Severity::Error, index, ItemLabel(index, item),
                        Texts::tr("region \"%1\" (%2,%3 %4x%5) lies outside the root layout (%6x%7)")
                            .arg(item.region.id)
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height())
                            .arg(m_.size.width())
                            .arg(m_.size.height()));
        }
        // Comes after the items are complete, because the length may have to be taken from their
        // clips.
        readDuration(frame, source.par, index, itemsMs);
        m_.frames << frame;
        ++index;
    }
    readRepeats();
}

// Appends frames [first, last] to `t`, the repeats from `next` on that lie inside them unrolled:
// every frame at least once, further passes while the timeline has room.
void Unroll(const QVector<Repeat>& repeats, int& next, int first, int last, Timeline& t) {
    // Needs `repeats` sorted from the outside in. With frames 0 to 2 played twice and frames 1 to
    // 2 inside them three times, the inner call yields 0 1 2 1 2 1 2, and the outer pass doubles
    // these 7 entries to 14.
    for (int f = first; f <= last;) {
        while (next < repeats.size() && repeats[next].first < f) ++next;  // none, as repeats nest
        if (next < repeats.size() && repeats[next].first == f && repeats[next].last <= last) {
            // Moving `next` on before the recursion is what ends it: the inner call covers the
            // same frames but sees only the repeats further in.
            const Repeat r = repeats[next++];
            const int start = int(t.frames.size());
            Unroll(repeats, next, r.first, r.last, t);
            const int end = int(t.frames.size());
            // The recursion above has already returned, so an inner endless repeat claims the loop
            // before the one around it. The loop ends just before index loopTo.
            if (r.count == kIndefinitely && t.loopFrom < 0) {
                t.loopFrom = start;
                t.loopTo = end;
            }
            // The first pass, with its inner repeats already unrolled, is copied as a whole. A
            // pass that would take the timeline past kMaxTimelineFrames is left out entirely,
            // never cut in the middle.
            for (int pass = 1; pass < r.count && t.frames.size() + (end - start) <= kMaxTimelineFrames;
                 ++pass)
                t.frames.append(t.frames.mid(start, end - start));
            f = r.last + 1;
            continue;
        }
        t.frames << f++;
    }
}

// What an attachment of `type` (the message core's) is, by its content, else by its name.
QString AttachmentKind(const Entry& entry, MediaType type) {
    // The content outranks the name: a JPEG called "card.vcf" is described as a picture. A name
    // with an unlisted extension gives, for example, "PDF file".
    if (type != MediaType::Unknown) return Describe(type);
    const QString suffix = QFileInfo(entry.name).suffix().toLower();
    if (suffix == u"vcf") return Texts::tr("vCard");
    if (suffix == u"vcs" || suffix == u"ics") return Texts::tr("vCalendar");
    if (suffix == u"bmp") return Texts::tr("BMP picture");
    if (suffix == u"txt") return Texts::tr("text");
    if (suffix == u"htm" || suffix == u"html") return Texts::tr("HTML text");
    return suffix.isEmpty() ? Texts::tr("file") : Texts::tr("%1 file").arg(suffix.toUpper());
}

// An attachment's content type: the message core's when it knows the format; else the shared
// MIME database's by content and name (vCard, vCalendar, BMP, ...).
QString AttachmentType(MediaType type, const QString& name, const ReadAt& read) {
    if (type != MediaType::Unknown) return ContentType(type);
    // Built at the first file of an unknown format and shared by later calls.
    static const QMimeDatabase database;
    const QString found = database.mimeTypeForFileNameAndData(name, read(0, 4096)).name();
    // As MMS names them, and phones know them.
    if (found == u"text/vcard") return QStringLiteral("text/x-vcard");
    if (found == u"text/calendar") return QStringLiteral("text/x-vcalendar");
    return found;
}

// The entries that elements of a frame which are no items (a <ref> to a vCard) name, each with
// the first such frame.
QHash<int, int> NamedByOtherElements(const pugi::xml_document& doc, const MessageSource& source) {
    QHash<int, int> named;
    int frame = 0;
    for (const FrameSource& f : FrameSources(doc)) {
        // Loose media have no par, and a null node has no children, so such frames add nothing
        // here. Only direct children of the par are looked at.
        for (pugi::xml_node child : f.par.children())
            if (child.type() == pugi::node_element && !KindOf(child) && child.attribute("src"))
                if (const int e = source.resolve(Attr(child, "src")); e >= 0 && !named.contains(e))
                    named.insert(e, frame);
        // Counts every source, with or without a match, so the number equals the index of the
        // frame in the message.
        ++frame;
    }
    return named;
}

}  // namespace

// The items must be read first, since an attachment is defined as an entry none of them uses.
Message ReadMessage(const pugi::xml_document& doc, const MessageSource& source) {
    Message message;
    Reader(doc, source, message).read();
    const std::vector<int> unused = UnusedEntries(message, source);
    // The second walk over the document is spared when no entry is left over.
    const QHash<int, int> named = unused.empty() ? QHash<int, int>() : NamedByOtherElements(doc, source);
    for (int entry : unused) {
        const Entry& e = source.entries()[std::size_t(entry)];
        const ReadAt read = [&source, entry](qint64 offset, qint64 length) {
            return source.read(entry, offset, length);
        };
        // No text is expected here, so a plain text file without a byte-order mark stays Unknown
        // and is then described by its name.
        const MediaType type = SniffFile(read, e.name, false).type;
        message.attachments.push_back({entry, e.name, AttachmentKind(e, type), e.size, named.value(entry, -1),
                                       type, AttachmentType(type, e.name, read)});
    }
    return message;
}

// Returns entry indexes in ascending order. Only items count as use: a file named just by another
// element, such as a <ref>, is listed and so becomes an attachment.
std::vector<int> UnusedEntries(const Message& message, const MessageSource& source) {
    QSet<int> used;
    for (const Frame& frame : message.frames)
        for (const Item& item : frame.items)
            if (item.entry >= 0) used.insert(item.entry);
    std::vector<int> unused;
    for (std::size_t i = 0; i < source.entries().size(); ++i) {
        const Entry& e = source.entries()[i];
        // A document read or not, it is no media file to use.
        if (!e.name.endsWith(QLatin1String(".smil"), Qt::CaseInsensitive) && !e.shadowed &&
            !used.contains(int(i)))
            unused.push_back(int(i));
    }
    return unused;
}

QString DescribeAttachment(const Attachment& attachment) {
    return Texts::tr("%1 (%2, %3 bytes)").arg(attachment.name, attachment.contentType).arg(attachment.size);
}

// Empty without attachments, so a caller can leave the line out.
QString AttachmentLine(const Message& message) {
    if (message.attachments.isEmpty()) return {};
    QStringList parts;
    for (const Attachment& a : message.attachments) parts << QStringLiteral("%1 (%2)").arg(a.name, a.kind);
    return Texts::tr("Attachments: %1").arg(parts.join(QStringLiteral(", ")));
}

// Always gives a message. When the document is missing or cannot be parsed, one is made from the
// files and read in the same way, and documentEntry and documentName are left unset.
Message ReadMessage(const MessageSource& source) {
    const int entry = DocumentEntry(source.names());
    Finding problem;
    if (entry >= 0) {
        pugi::xml_document doc;
        const QString name = source.entries()[std::size_t(entry)].name;
        const QString error = ParseDocument(source.read(entry), doc);
        if (error.isEmpty()) {
            Message message = ReadMessage(doc, source);
            message.documentEntry = entry;
            message.documentName = name;
            return message;
        }
        problem = {Severity::Error, Texts::tr("entry %1").arg(name),
                   Texts::tr("the document is no XML (%1); a presentation is made of the files").arg(error)};
    } else {
        problem = {Severity::Warning, Texts::tr("message"),
                   Texts::tr("no SMIL document; a presentation is made of the files")};
    }
    pugi::xml_document made;
    const QByteArray text = MakePresentation(source);
    made.load_buffer(text.constData(), std::size_t(text.size()));
    Message message = ReadMessage(made, source);
    // Put ahead of the findings from the made document, as it explains why that one is used.
    message.findings.insert(message.findings.begin(), problem);
    return message;
}

// A received message's subject comes before the document's title. Only the document entry is read,
// no media files; the result is empty when neither source gives a title.
QString ReadTitle(const MessageSource& source) {
    if (source.isReceived() && !source.envelope().subject.isEmpty()) return source.envelope().subject;
    const int entry = DocumentEntry(source.names());
    pugi::xml_document doc;
    if (entry < 0 || !ParseDocument(source.read(entry), doc).isEmpty()) return {};
    return DocumentTitle(doc);
}

// For a message without frames the last index is -1, so the walk ends at once and the timeline
// stays empty.
Timeline PlayingOrder(const Message& message) {
    Timeline t;
    int next = 0;
    Unroll(message.repeats, next, 0, int(message.frames.size()) - 1, t);
    return t;
}

QString DescribeRepeats(const Message& message) {
    if (message.repeats.isEmpty()) return {};
    QStringList parts;
    for (const Repeat& r : message.repeats) {
        const int first = r.first + 1, last = r.last + 1;
        if (r.count == kIndefinitely)
            parts
                << (first == last
                        ? Texts::tr("frame %1 repeats until stopped (counted once)").arg(first)
                        : Texts::tr("frames %1-%2 repeat until stopped (counted once)").arg(first).arg(last));
        else
            parts << (first == last
                          ? Texts::tr("frame %1 plays %2 times").arg(first).arg(r.count)
                          : Texts::tr("frames %1-%2 play %3 times").arg(first).arg(last).arg(r.count));
    }
    // Summed over the unrolled order, so nested repeats multiply. With frames of 5 and 3 seconds,
    // the second played twice, the total is 5 + 3 + 3 = 11 seconds.
    qint64 total = 0;
    for (int f : PlayingOrder(message).frames) total += message.frames[f].durationMs;
    return Texts::tr("%1; %2 in all").arg(parts.join(QStringLiteral("; ")), Seconds(total));
}

// The top byte of a colour is its opacity, 0 being see-through. Without a visible ink of its own
// the text gets one that contrasts with what lies behind it: the region's ground, else the
// message's, else white.
quint32 TextColor(const Message& message, const Item& item) {
    // A see-through ink is no ink a sender means: it is treated as none.
    if (item.style.color && (*item.style.color >> 24) != 0) return *item.style.color;
    Color ground = item.region.background;
    if (!ground || (*ground >> 24) == 0) ground = message.background;
    return ContrastingInk(ground && (*ground >> 24) != 0 ? *ground : 0xFFFFFFFFu);
}

QString ItemLabel(int frame, const Item& item) {
    // The media elements by what they show, in the reader's language; others by SMIL's word.
    static const struct {
        const char* element;
        // The macro only marks the words for the translation tools; the translation itself is
        // looked up below, at each call, in the language then in use.
        const char* label;
    } labels[] = {{"text", QT_TRANSLATE_NOOP("Texts", "text")},
                  {"img", QT_TRANSLATE_NOOP("Texts", "img")},
                  {"video", QT_TRANSLATE_NOOP("Texts", "video")},
                  {"audio", QT_TRANSLATE_NOOP("Texts", "audio")}};
    QString element = item.element;
    for (const auto& l : labels)
        if (item.element == QLatin1String(l.element)) element = Texts::tr(l.label);
    // All three parts go in with one arg() call, so a "%1" inside a file name stays as it is and
    // is not taken for a placeholder.
    return QStringLiteral("%1, %2 %3")
        .arg(FrameLabel(frame), element, item.src.isEmpty() ? Texts::tr("(no src)") : item.src);
}

// Nothing means that the side is not given, which differs from 0: RegionPlace stretches a missing
// width to the message's edge, while a width of 0 stays empty.
std::optional<int> RegionSide(const QString& text, int whole, bool editorForm) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    const auto length = ParseLength(text);
    if (!length) return std::nullopt;
    if (!editorForm) return Clamp(length->pixels(whole));
    // As the editor's canvas places it: through a whole percentage of the message size.
    const std::optional<qint32> percent = EditorPercent(text, whole);
    if (!percent) return std::nullopt;
    // Going through a whole percentage can shift a side by a few pixels: 57 percent of 176 is
    // 100.32 and gives 100.
    return Clamp(double(*percent) * whole / 100.0);
}

QRect RegionPlace(std::optional<int> left, std::optional<int> top, std::optional<int> width,
                  std::optional<int> height, QSize size) {
    // A missing start is 0 and a missing extent runs to the far edge: left 20 in a message 176
    // wide gives width 156. With left 200 the rest would be -24, which becomes 0, an empty region.
    const int l = left.value_or(0), t = top.value_or(0);
    return {l, t, std::max(width.value_or(size.width() - l), 0),
            std::max(height.value_or(size.height() - t), 0)};
}

// Gives the same rectangle as Reader::place() for the same region and size, but notes no findings.
QRect RegionPlace(pugi::xml_node region, QSize size, bool editorForm) {
    const auto side = [&](const char* name, int whole) {
        return RegionSide(Attr(region, name), whole, editorForm);
    };
    return RegionPlace(side("left", size.width()), side("top", size.height()), side("width", size.width()),
                       side("height", size.height()), size);
}

QString DescribeFrame(const Message& message, int index) {
    // `index` counts from 0 and must lie within the message's frames; at() does not accept any
    // other.
    const Frame& frame = message.frames.at(index);
    QString line =
        QStringLiteral("%1/%2 %3").arg(index + 1).arg(message.frames.size()).arg(Seconds(frame.durationMs));
    // The suffix tells a duration that was worked out from one written in the document, which gets
    // none.
    switch (frame.durationSource) {
        case DurationSource::Written:
            break;
        case DurationSource::Items:
            line += Texts::tr(" (items)");
            break;
        case DurationSource::Clip:
            line += Texts::tr(" (clip)");
            break;
        case DurationSource::Default:
            line += Texts::tr(" (default)");
            break;
    }
    line += u':';
    QStringList items;
    for (const Item& item : frame.items) {
        QString text = QLatin1String(KindName(item.kind)) + u' ' +
                       (item.src.isEmpty() ? QStringLiteral("\"\"") : item.src);
        // Sound has no rectangle to print; the fit is added for pictures alone.
        if (item.kind != ItemKind::Audio) {
            const QRect& r = item.region.rect;
            text += QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            if (item.kind == ItemKind::Picture) text += u' ' + QLatin1String(FitName(item.region.fit));
        }
        if (item.entry < 0) text += Texts::tr(" (missing)");
        items << text;
    }
    return items.isEmpty() ? line : line + u' ' + items.join(QStringLiteral("; "));
}

}  // namespace mms
