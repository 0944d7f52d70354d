/*
 * Turns a presentation's text into a pugixml tree and back, and finds the nodes that callers work
 * on. A load parses the text, measures the whitespace around top-level nodes from the same bytes,
 * then settles the declared encoding; SerializeDocument weaves those gaps between the printed
 * nodes again. The lookups walk the tree afresh on each call and cache nothing, and a node they
 * return is invalid once its document is loaded again.
 */
#include "composer/document/smil_document.h"

#include "common/codepage/codepage.h"
#include "common/message/document.h"
#include "composer/UnitLibEditor.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// Keep every byte that matters for a round trip: whitespace-only text, CR, attribute whitespace.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata |
                                   pugi::parse_declaration | pugi::parse_doctype | pugi::parse_comments |
                                   pugi::parse_pi;
// Raw output adds no indentation or line breaks. The second flag only stops pugixml from adding a
// declaration of its own; one that is a node of the tree is still printed.
constexpr unsigned kWriteOptions = pugi::format_raw | pugi::format_no_declaration;

// Must name the code page that WriteDocumentFile encodes with, or readers would decode the file
// wrongly.
const char* const kWrittenEncoding = "GBK";

struct StringWriter : pugi::xml_writer {
    // UTF-8 bytes, converted to QString only when complete, since pugixml may deliver them in
    // several chunks.
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The whitespace the parser drops between top-level nodes, found from where each node starts.
std::vector<std::string> topLevelGaps(const pugi::xml_document& doc, const QByteArray& source) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<std::string> gaps;
    for (pugi::xml_node node : doc.children()) {
        const ptrdiff_t at = node.offset_debug();
        // Without usable offsets no gaps are kept, and SerializeDocument then writes the nodes
        // with nothing between them.
        if (at < 0 || at > source.size()) return {};
        // The offset points past the opening bracket, at the node's name or value, so the node's
        // start is searched for backwards.
        const qsizetype start = source.lastIndexOf('<', at);
        qsizetype from = start;
        while (from > 0 && isSpace(source[from - 1])) --from;
        gaps.emplace_back(source.constData() + from, start - from);
    }
    // One more gap than there are nodes: a declaration, CR LF, the root and a final CR LF give an
    // empty gap, CR LF and CR LF.
    qsizetype end = source.size();
    while (end > 0 && isSpace(source[end - 1])) --end;
    gaps.emplace_back(source.constData() + end, source.size() - end);
    return gaps;
}

}  // namespace

void LoadDocumentText(SmilDocument& doc, const QString& text, const QString& sourceName) {
    const QByteArray utf8 = text.toUtf8();
    // Counted before parsing, because a failed load also destroys the old nodes that holders may
    // still point to.
    ++doc.loads;
    doc.gaps.clear();
    pugi::xml_parse_result r =
        doc.load_buffer(utf8.constData(), utf8.size(), kParseOptions, pugi::encoding_utf8);
    if (!r) {
        doc.reset();
        throw EDocumentError(QStringLiteral("“%1”不是有效的SMIL文档: %2 (第%3个字符)")
                                 .arg(sourceName, QString::fromUtf8(r.description()))
                                 .arg(r.offset)
                                 .toStdString());
    }
    if (!doc.document_element()) {
        doc.reset();
        throw EDocumentError(
            QStringLiteral("“%1”不是有效的SMIL文档: 没有根元素").arg(sourceName).toStdString());
    }
    // Needs the very bytes that were parsed: node offsets count into them.
    doc.gaps = topLevelGaps(doc, utf8);
    // The text is written back in GBK, so a declaration must say so.
    pugi::xml_node decl = doc.first_child();
    // A document without a declaration is not given one.
    if (decl.type() == pugi::node_declaration) {
        pugi::xml_attribute enc = decl.attribute("encoding");
        if (!enc) {
            // Without a name XML readers assume UTF-8; it goes before "standalone".
            pugi::xml_attribute standalone = decl.attribute("standalone");
            enc = standalone ? decl.insert_attribute_before("encoding", standalone)
                             : decl.append_attribute("encoding");
            enc.set_value(kWrittenEncoding);
        } else if (!mms::IsGbkEncodingName(QString::fromUtf8(enc.value()))) {
            // A name that passes the check keeps its spelling, so such a document still serialises
            // to its own text.
            enc.set_value(kWrittenEncoding);
        }
    }
}

void LoadDocument(SmilDocument& doc, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        doc.reset();
        throw EDocumentError(QStringLiteral("无法读取“%1”: %2").arg(path, file.errorString()).toStdString());
    }
    LoadDocumentText(doc, mms::DecodeDocument(file.readAll()), path);
}

QString SerializeDocument(const SmilDocument& doc) {
    StringWriter w;
    size_t i = 0;
    for (pugi::xml_node node : doc.children()) {
        // The last gap belongs after all nodes, so it is never used here. With three gaps for two
        // loaded nodes, a third node added later (i = 2) gets none. Adding to i, not subtracting
        // from the size, keeps an empty list from wrapping around.
        if (i + 1 < doc.gaps.size()) w.out += doc.gaps[i];
        node.print(w, "", kWriteOptions, pugi::encoding_utf8);
        ++i;
    }
    if (!doc.gaps.empty()) w.out += doc.gaps.back();
    return QString::fromStdString(w.out);
}

// Fragment parsing accepts text at the top level and markup without a root element, such as the
// bare line break between two frames.
bool ParseMarkup(pugi::xml_document& fragment, const QString& markup) {
    const QByteArray utf8 = markup.toUtf8();
    return bool(fragment.load_buffer(utf8.constData(), std::size_t(utf8.size()),
                                     kParseOptions | pugi::parse_fragment, pugi::encoding_utf8));
}

QString NodeMarkup(pugi::xml_node node) {
    StringWriter w;
    node.print(w, "", kWriteOptions, pugi::encoding_utf8);
    return QString::fromStdString(w.out);
}

namespace {

// The first element in document order that `matches`.
template <typename Match>
pugi::xml_node firstElement(const pugi::xml_document& doc, Match matches) {
    // Depth first, stopping at the first match; the type test keeps declarations and other
    // non-elements from matching by name.
    return doc.find_node([&](pugi::xml_node n) { return n.type() == pugi::node_element && matches(n); });
}

// Exact case. A null node's name is an empty string, so callers may pass a parent without checking
// it.
bool named(pugi::xml_node node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// A layout element of a head element.
bool isLayout(pugi::xml_node node) { return named(node, "layout") && named(node.parent(), "head"); }

}  // namespace

pugi::xml_node FindLayout(const pugi::xml_document& doc) { return firstElement(doc, isLayout); }

pugi::xml_node FindBody(const pugi::xml_document& doc) {
    return firstElement(doc, [](pugi::xml_node n) { return named(n, "body"); });
}

pugi::xml_node FindRootLayout(const pugi::xml_document& doc) {
    return firstElement(doc,
                        [](pugi::xml_node n) { return named(n, "root-layout") && isLayout(n.parent()); });
}

pugi::xml_node GetParNode(const pugi::xml_document& doc, int index) {
    pugi::xml_node body = FindBody(doc);
    int counter = -1;
    for (pugi::xml_node child : body.children()) {
        // Frame i is the i-th par, as the frames are selected: a comment between frames is none.
        if (child.type() != pugi::node_element || !named(child, "par")) continue;
        // The count starts at 0 with the first par, so index -1, used for no current frame, finds
        // nothing.
        if (++counter == index) return child;
    }
    return {};
}

pugi::xml_node FindRegion(const pugi::xml_document& doc, const QString& id) {
    const QByteArray utf8 = id.toUtf8();
    return firstElement(doc, [&](pugi::xml_node n) {
        if (!named(n, "region") || !isLayout(n.parent())) return false;
        const pugi::xml_attribute a = n.attribute("id");
        // The attribute is tested first because a missing one also reads as empty, and an empty id
        // would match a region without any.
        return a && std::strcmp(a.value(), utf8.constData()) == 0;
    });
}

void WriteDocumentFile(const QString& text, const QString& folder) {
    WriteBytesFile(codepage::toAnsi(text), folder + QLatin1String(kDocumentFile));
}

pugi::xml_node SelectNode(pugi::xml_node context, const char* xpath) {
    return context.select_node(xpath).node();
}

pugi::xml_node MakeLayout(pugi::xml_document& doc) {
    pugi::xml_node smil = doc.document_element();
    if (!smil) return {};
    // The leading slashes search the whole document whatever the context node; "layout" below
    // looks only at the head's own children.
    pugi::xml_node head = SelectNode(smil, "//head");
    if (!head) head = smil.prepend_child("head");
    pugi::xml_node layout = SelectNode(head, "layout");
    return layout ? layout : head.append_child("layout");
}

pugi::xpath_node_set SelectFrames(const pugi::xml_document& doc) {
    // What "//body/par" selects, in its order (body by body) and marked sorted as its result is,
    // by one walk of the elements: the query itself costs many times that, and the tiles and the
    // commands ask after every step.
    std::vector<pugi::xpath_node> frames;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.type() == pugi::node_element && named(node, "body"))
            for (pugi::xml_node par : node.children("par")) frames.emplace_back(par);
        // Goes down first, then sideways, else climbs until an ancestor has a next sibling.
        // Climbing past the document leaves node null, which ends both loops. Bodies are descended
        // into as well, so a nested one is found after its outer one.
        pugi::xml_node next = node.first_child();
        while (!next && node) {
            next = node.next_sibling();
            if (!next) node = node.parent();
        }
        node = next;
    }
    // The set copies the range, so the local vector may go; the sorted mark lets first() take the
    // front node without comparing positions.
    return pugi::xpath_node_set(frames.data(), frames.data() + frames.size(),
                                pugi::xpath_node_set::type_sorted);
}
