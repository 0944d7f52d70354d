#include "common/message/message.h"

#include "common/codepage/codepage.h"
#include "common/message/document.h"
#include "common/message/texts.h"
#include "common/message/title.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace mms {

namespace {

// Regions further off than this lie outside any message; keeps every sum inside an int.
constexpr double kMaxOffset = 16.0 * kMaxSide;

int Clamp(double v) { return int(std::clamp(std::trunc(v), -kMaxOffset, kMaxOffset)); }

QString Seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'g', 12) + u's'; }

QString FrameLabel(int frame) { return Texts::tr("frame %1").arg(frame + 1); }

// Reads colours, sizes and places the way the document's writer meant them, and notes what it
// cannot read.
class Reader {
public:
    Reader(const pugi::xml_document& doc, const MessageSource& source, Message& message)
        : doc_(doc), source_(source), m_(message), sources_(FrameSources(doc)) {
        m_.editorForm = IsEditorForm(doc, sources_);
        root_ = RootLayout(doc);
        for (pugi::xml_node r : root_ ? root_.parent().children("region")
                                      : doc.document_element().child("head").child("layout").children("region")) {
            const QString id = Attr(r, "id");
            if (!regions_.contains(id)) regions_.insert(id, r);  // the first of an id, as a lookup finds it
        }
    }

    void read();

private:
    void finding(Severity severity, int frame, const QString& where, const QString& text) {
        m_.findings.push_back({severity, where, text, frame});
    }
    Color color(pugi::xml_node node, const char* name) const {
        return DocumentColor(Attr(node, name), m_.editorForm);
    }
    // The node's colour, else root-layout's, else the system colour `fallback`.
    Color colorOrRoot(pugi::xml_node node, const char* name, qint32 fallback) const {
        Color c = color(node, name);
        if (!c) c = color(root_, name);
        return c ? c : ShownColor(fallback);
    }
    // The region's text, else root-layout's when the region's is empty.
    QString inherited(pugi::xml_node region, const char* name) const {
        const QString own = Attr(region, name);
        return own.isEmpty() ? Attr(root_, name) : own;
    }
    void readSize();
    std::optional<int> side(pugi::xml_node region, const char* name, int whole, int frame, const Item& item);
    QRect place(pugi::xml_node region, int frame, const Item& item);
    TextStyle textStyle(pugi::xml_node region) const;
    Item readItem(pugi::xml_node element, int frame, qint64& itemsMs);
    void readDuration(Frame& frame, pugi::xml_node par, int index, qint64 itemsMs);

    const pugi::xml_document& doc_;
    const MessageSource& source_;
    Message& m_;
    const std::vector<FrameSource> sources_;
    pugi::xml_node root_;
    QHash<QString, pugi::xml_node> regions_;
    // By region element (none for an item without one): each is placed, its faults noted, once.
    QHash<const void*, QRect> placed_;
};

void Reader::readSize() {
    int sides[2] = {kReferenceWidth, kReferenceHeight};
    const char* names[2] = {"width", "height"};
    const char* starts[2] = {"left", "top"};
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
        if (length && length->pixels(reference) >= 1) {
            sides[i] = int(std::min(std::trunc(length->pixels(reference)), double(kMaxSide)));
            continue;
        }
        // Without a size of its own the message is as large as its regions placed in pixels reach.
        double reach = 0;
        for (pugi::xml_node region : regions_) {
            const auto s = ParseLength(Attr(region, starts[i])), e = ParseLength(Attr(region, names[i]));
            if ((s && s->percent) || !e || e->percent) continue;
            reach = std::max(reach, (s ? s->value : 0.0) + e->value);
        }
        if (reach >= 1) sides[i] = int(std::min(std::trunc(reach), double(kMaxSide)));
    }
    m_.size = {sides[0], sides[1]};
    m_.rootLayoutInPixels = pixels;
}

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
    if (!m_.editorForm) return Clamp(length->pixels(whole));
    // As the editor's canvas places it: through a whole percentage of the message size.
    const std::optional<qint32> percent = EditorPercent(text, whole);
    if (!percent) return std::nullopt;
    return Clamp(double(*percent) * whole / 100.0);
}

// Where the region lies in the message; the first item placed in it is named in its faults.
QRect Reader::place(pugi::xml_node region, int frame, const Item& item) {
    const void* const key = region.internal_object();
    if (const auto known = placed_.constFind(key); known != placed_.cend()) return *known;
    const QSize message = m_.size;
    const int left = side(region, "left", message.width(), frame, item).value_or(0);
    const int top = side(region, "top", message.height(), frame, item).value_or(0);
    const int width = side(region, "width", message.width(), frame, item).value_or(message.width() - left);
    const int height = side(region, "height", message.height(), frame, item).value_or(message.height() - top);
    return *placed_.insert(key, {left, top, std::max(width, 0), std::max(height, 0)});
}

TextStyle Reader::textStyle(pugi::xml_node region) const {
    TextStyle s;
    // The editor's text boxes always have a ground; documents made elsewhere leave a text's ground
    // see-through unless its region has one.
    s.background = m_.editorForm ? colorOrRoot(region, "background-color", clWindow)
                                 : color(region, "background-color");
    s.color = colorOrRoot(region, "color", clWindowText);
    int size = FontSize(Attr(region, "font-size"));
    if (size == -1) size = FontSize(Attr(root_, "font-size"));
    s.pointSize = size == -1 ? 8 : std::clamp(size, 1, 400);
    s.family = inherited(region, "font-family");
    if (s.family.isEmpty()) s.family = QStringLiteral("Tahoma");
    s.italic = inherited(region, "font-style") == u"italic";
    s.bold = inherited(region, "font-weight") == u"bold";
    return s;
}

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
    if (const Clock dur = ParseClock(Attr(element, "dur")); dur.kind == Clock::Value && dur.ms > 0)
        itemsMs = std::max(itemsMs, dur.ms);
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
        const Entry& entry = source_.entries()[std::size_t(item.entry)];
        item.file = source_.filePath(item.entry);
        const auto read = [&](qint64 offset, qint64 length) {
            return source_.read(item.entry, offset, length);
        };
        item.media = SniffFile(read, entry.name, item.kind == ItemKind::Text);
    }
    if (item.kind == ItemKind::Audio) return item;

    const QString regionId = Attr(element, "region");
    const pugi::xml_node region = regions_.value(regionId);
    if (!region)
        finding(Severity::Warning, frame, where(),
                regionId.isEmpty() ? Texts::tr("no region; phones place it over the whole message")
                                   : Texts::tr("region \"%1\" is not in the layout").arg(regionId));
    item.region.id = regionId;
    item.region.rect = place(region, frame, item);
    const QString fit = Attr(region, "fit");
    // The editor gives videos no fit and shows them over the whole region, proportions kept.
    item.region.fit = item.kind == ItemKind::Video && fit.isEmpty() ? Fit::Meet : ParseFit(fit);
    qint32 z = 0;
    item.region.zIndex = ToInt32(Attr(region, "z-index"), z) ? z : 0;
    item.region.background = color(region, "background-color");
    if (item.kind == ItemKind::Text) {
        item.style = textStyle(region);
        for (const char* name : {"color", "font-family", "font-size", "font-style", "font-weight"})
            m_.textStyled = m_.textStyled || !Attr(region, name).isEmpty() || !Attr(root_, name).isEmpty();
        item.region.background = item.style.background;
    } else if (item.kind == ItemKind::Video && m_.editorForm) {
        item.region.background = colorOrRoot(region, "background-color", clWindow);
    }
    return item;
}

void Reader::readDuration(Frame& frame, pugi::xml_node par, int index, qint64 itemsMs) {
    frame.dur = Attr(par, "dur");
    const Clock dur = ParseClock(frame.dur);
    if (dur.kind == Clock::Value && dur.ms > 0) {
        frame.durationMs = dur.ms;
        frame.durationSource = DurationSource::Written;
        return;
    }
    const QString where = FrameLabel(index);
    if (itemsMs > 0) {
        frame.durationMs = itemsMs;
        frame.durationSource = DurationSource::Items;
    } else {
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

void Reader::read() {
    readSize();
    m_.background = color(root_, "background-color");
    if (!m_.background) m_.background = 0xFFFFFFFFu;
    m_.title = DocumentTitle(doc_);
    if (sources_.empty())
        finding(Severity::Error, -1, Texts::tr("message"), QStringLiteral("the body has no frame: nothing to show"));
    int index = 0;
    for (const FrameSource& source : sources_) {
        Frame frame;
        QVector<Item> audio;
        qint64 itemsMs = -1;
        for (pugi::xml_node element : source.items) {
            Item item = readItem(element, index, itemsMs);
            (item.kind == ItemKind::Audio ? audio : frame.items) << item;
        }
        std::stable_sort(frame.items.begin(), frame.items.end(),
                         [](const Item& a, const Item& b) { return a.region.zIndex < b.region.zIndex; });
        frame.items << audio;
        if (std::none_of(frame.items.cbegin(), frame.items.cend(), [](const Item& i) { return i.entry >= 0; }))
            finding(Severity::Error, index, FrameLabel(index), Texts::tr("the frame has nothing to show"));
        for (const Item& item : frame.items) {
            const QRect& r = item.region.rect;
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
        readDuration(frame, source.par, index, itemsMs);
        m_.frames << frame;
        ++index;
    }
}

}  // namespace

Message ReadMessage(const pugi::xml_document& doc, const MessageSource& source) {
    Message message;
    Reader(doc, source, message).read();
    return message;
}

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
    message.findings.insert(message.findings.begin(), problem);
    return message;
}

QString ReadTitle(const MessageSource& source) {
    if (source.isReceived() && !source.envelope().subject.isEmpty()) return source.envelope().subject;
    const int entry = DocumentEntry(source.names());
    pugi::xml_document doc;
    if (entry < 0 || !ParseDocument(source.read(entry), doc).isEmpty()) return {};
    return DocumentTitle(doc);
}

QString ItemLabel(int frame, const Item& item) {
    return QStringLiteral("%1, %2 %3")
        .arg(FrameLabel(frame), item.element, item.src.isEmpty() ? Texts::tr("(no src)") : item.src);
}

QString DescribeFrame(const Message& message, int index) {
    const Frame& frame = message.frames.at(index);
    QString line =
        QStringLiteral("%1/%2 %3").arg(index + 1).arg(message.frames.size()).arg(Seconds(frame.durationMs));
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
