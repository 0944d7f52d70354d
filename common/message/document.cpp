/*
 * Turns the bytes of a presentation document into text and then a pugixml tree, and reads from
 * that tree the frames and whether the region ids are in the editor's form. ParseDocument comes
 * first: it decodes through DecodeDocument and always hands pugixml UTF-8. Body, RootLayout and
 * FrameSources then walk the tree, and IsEditorForm judges the frames they yield. The nodes
 * returned are handles into the caller's document, so they are usable only while it lives and is
 * not reset.
 */
#include "common/message/document.h"

#include "common/codepage/codepage.h"
#include "common/message/values.h"

#include <algorithm>
#include <iterator>

namespace mms {

namespace {

// Hand-written documents may nest groups; deeper than this is not a message.
constexpr int kMaxNesting = 16;

// ASCII classes, whatever the locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsWordChar(char c) { return IsAlnum(c) || c == '_'; }
bool IsNameChar(char c) { return IsAlnum(c) || c == '.' || c == '_' || c == ':' || c == '-'; }

// The encoding named by an XML declaration at the start of `bytes`, if any: blanks, "<?xml", and
// before its ">" the word "encoding", "=" between blanks and a quoted name. Read by hand: a pattern
// would be compiled anew by every program for the one document it reads.
QString DeclaredEncoding(const QByteArray& bytes) {
    // Only the first 256 bytes are searched, so an encoding named further in goes unseen.
    const QByteArray head = bytes.left(256);
    qsizetype start = 0;
    while (start < head.size() && IsBlank(head[start])) ++start;
    if (!QByteArrayView(head).sliced(start).startsWith("<?xml")) return {};
    const qsizetype close = head.indexOf('>', start);
    const qsizetype end = close < 0 ? head.size() : close;
    // Starting after the five characters of "<?xml" also keeps `at - 1` below inside the array.
    for (qsizetype at = head.indexOf("encoding", start + 5); at >= 0 && at < end;
         at = head.indexOf("encoding", at + 1)) {
        // Passes over a longer word that merely ends in "encoding", such as "myencoding".
        if (IsWordChar(head[at - 1])) continue;
        qsizetype i = at + 8;
        while (i < head.size() && IsBlank(head[i])) ++i;
        if (i >= head.size() || head[i] != '=') continue;
        ++i;
        while (i < head.size() && IsBlank(head[i])) ++i;
        if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) continue;
        const qsizetype name = ++i;
        while (i < head.size() && IsNameChar(head[i])) ++i;
        // A name that runs into the 256-byte cut has no closing quote and is not taken.
        if (i > name && i < head.size() && (head[i] == '"' || head[i] == '\''))
            return QString::fromLatin1(head.mid(name, i - name));
    }
    return {};
}

// Appends the frames of `container` in document order, gathering media outside a par in `loose`
// until a par, a seq or the end closes the run. An image, a text, a par and then an audio give
// three frames: the first two items, the par, the audio.
void CollectFrames(pugi::xml_node container, std::vector<FrameSource>& frames, int depth) {
    FrameSource loose;
    const auto flush = [&] {
        if (!loose.items.empty()) frames.push_back(std::move(loose));
        // The moved-from frame is reset so that the next run starts empty.
        loose = {};
    };
    for (pugi::xml_node child : container.children()) {
        if (child.type() != pugi::node_element) continue;
        const QLatin1String name(child.name());
        if (name == QLatin1String("par")) {
            flush();
            FrameSource frame{child, {}};
            // Only direct children are looked at, and a par without media still becomes a frame,
            // with no items.
            for (pugi::xml_node item : child.children())
                if (KindOf(item)) frame.items.push_back(item);
            frames.push_back(std::move(frame));
        } else if (name == QLatin1String("seq")) {
            flush();
            // The body is depth 0, so sixteen nested seqs are read and a seventeenth is skipped
            // with its content.
            if (depth < kMaxNesting) CollectFrames(child, frames, depth + 1);
        } else if (KindOf(child)) {
            loose.items.push_back(child);
        }
    }
    flush();
}

}  // namespace

int DocumentEntry(const QStringList& names) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].endsWith(QLatin1String(".smil"), Qt::CaseInsensitive)) return i;
    return -1;
}

bool IsGbkEncodingName(const QString& name) {
    static const QLatin1String names[] = {QLatin1String("gbk"),   QLatin1String("gb2312"),
                                          QLatin1String("cp936"), QLatin1String("windows-936"),
                                          QLatin1String("ms936"), QLatin1String("gb_2312-80")};
    const QString lower = name.toLower();
    return std::find(std::begin(names), std::end(names), lower) != std::end(names);
}

QString DecodeDocument(const QByteArray& bytes) {
    // A byte-order mark outranks the declaration, which is then not read at all.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF"))
        return codepage::decodeText(bytes);
    const QString declared = DeclaredEncoding(bytes);
    if (IsGbkEncodingName(declared)) return codepage::fromAnsi(bytes);
    QString text;
    // When decodeAs refuses the declared name, the bytes are judged as if nothing had been
    // declared.
    if (!declared.isEmpty() && codepage::decodeAs(bytes, declared.toLatin1().constData(), text)) return text;
    return codepage::decodeText(bytes);
}

QString ParseDocument(const QByteArray& bytes, pugi::xml_document& doc) {
    const QByteArray utf8 = DecodeDocument(bytes).toUtf8();
    // The encoding is forced because the text may still declare "gb2312" although it is UTF-8 by
    // now. load_buffer copies the bytes, so the tree does not depend on `utf8`.
    const pugi::xml_parse_result r =
        doc.load_buffer(utf8.constData(), std::size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (r && doc.document_element()) return {};
    // pugixml can leave a partial tree after an error; callers get an empty one.
    doc.reset();
    if (!r) {
        const int line = int(std::count(utf8.constData(), utf8.constData() + std::min<qsizetype>(r.offset, utf8.size()), '\n')) + 1;
        return QStringLiteral("第%1行: %2").arg(line).arg(QString::fromUtf8(r.description()));
    }
    return QStringLiteral("没有根元素");
}

pugi::xml_node Body(const pugi::xml_document& doc) {
    // The search goes depth first through the root's descendants, not the root itself.
    return doc.document_element().find_node(
        [](pugi::xml_node n) { return n.type() == pugi::node_element && QLatin1String(n.name()) == QLatin1String("body"); });
}

pugi::xml_node RootLayout(const pugi::xml_document& doc) {
    // A null node's child is null, so any missing level gives null without checks.
    return doc.document_element().child("head").child("layout").child("root-layout");
}

std::vector<FrameSource> FrameSources(const pugi::xml_document& doc) {
    std::vector<FrameSource> frames;
    CollectFrames(Body(doc), frames, 0);
    return frames;
}

bool IsEditorRegionId(const QString& id, int* number) {
    // "id", the frame's number, "_" and the item's suffix; told by hand, as every visual item of
    // every message read asks.
    static const QLatin1String suffixes[] = {
        QLatin1String("text"), QLatin1String("text1"), QLatin1String("text2"), QLatin1String("textx"),
        QLatin1String("img1"), QLatin1String("img2"),  QLatin1String("imgx"),  QLatin1String("video")};
    if (!id.startsWith(QLatin1String("id"))) return false;
    qsizetype digits = 0;
    while (2 + digits < id.size() && id[2 + digits] >= u'0' && id[2 + digits] <= u'9') ++digits;
    // In "id12_img1" `digits` is 2, the "_" stands at index 4 and the suffix starts at 5.
    if (digits == 0 || 2 + digits >= id.size() || id[2 + digits] != u'_') return false;
    const QStringView suffix = QStringView(id).mid(3 + digits);
    if (std::find(std::begin(suffixes), std::end(suffixes), suffix) == std::end(suffixes)) return false;
    // Set only on success; a number too large for int comes out as 0.
    if (number) *number = QStringView(id).mid(2, digits).toInt();
    return true;
}

bool IsEditorForm(const pugi::xml_document& doc) { return IsEditorForm(doc, FrameSources(doc)); }

bool IsEditorForm(const pugi::xml_document& doc, const std::vector<FrameSource>& frames) {
    bool anyVisual = false;
    for (const FrameSource& frame : frames)
        for (pugi::xml_node item : frame.items) {
            // Audio has no place on the canvas, so its region does not count.
            if (KindOf(item) == ItemKind::Audio) continue;
            anyVisual = true;
            if (!IsEditorRegionId(Attr(item, "region"))) return false;
        }
    if (anyVisual) return true;
    const pugi::xml_node root = RootLayout(doc);
    // Any one of the three attributes is enough; without a root-layout all are null and the answer
    // is false.
    return root.attribute("font-family") || root.attribute("font-size") || root.attribute("color");
}

}  // namespace mms
