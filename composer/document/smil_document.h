#pragma once
// The presentation document on pugixml: loading, serialising and the shared selections.

#include <QString>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

// Name of the document's file in the working folder and of its entry in a package.
inline constexpr char kDocumentFile[] = "smil.smil";

// A document file that cannot be read or parsed; the message names the file and the reason.
class EDocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document and the whitespace around its top-level nodes, which the XML tree does not keep
// but a round trip must give back.
class SmilDocument : public pugi::xml_document {
public:
    // Whitespace before each top-level node, then the whitespace after the last one.
    std::vector<std::string> gaps;
    // Texts loaded into it so far: a holder of its nodes or its text can tell it was replaced.
    unsigned long long loads = 0;
};

// Replaces the whole content of `doc` with the file at `path`. The bytes are decoded by their
// byte-order mark, else by the encoding the XML declaration names, else as GBK; whitespace-only
// text and line ends are kept as they are. A declared encoding is set to "GBK", the encoding
// every commit writes. On failure `doc` is left empty and EDocumentError is thrown.
void LoadDocument(SmilDocument& doc, const QString& path);

// The same as LoadDocument from text already decoded (tests and callers holding the text).
void LoadDocumentText(SmilDocument& doc, const QString& text, const QString& sourceName);

// The whole document as text; an unchanged loaded document gives its text back unchanged.
QString SerializeDocument(const SmilDocument& doc);

// Writes `text` as "smil.smil" in `folder` (ending with "/") in code page 936, the encoding its
// declaration names. Throws EInOutError.
void WriteDocumentFile(const QString& text, const QString& folder);

// The markup of one node, as the document would write it.
QString NodeMarkup(pugi::xml_node node);

// The nodes that `markup` (as NodeMarkup writes nodes, one after another) holds, parsed as a
// document's text is, into `fragment`; false when it is no such markup.
bool ParseMarkup(pugi::xml_document& fragment, const QString& markup);

// The first layout in a head, the first body and the first root-layout of a head's layout in
// document order, as "//head/layout", "//body" and "//head/layout/root-layout" find them, without
// building XPath's node sets: every frame command looks them up. Null nodes when there are none.
pugi::xml_node FindLayout(const pugi::xml_document& doc);
pugi::xml_node FindBody(const pugi::xml_document& doc);
pugi::xml_node FindRootLayout(const pugi::xml_document& doc);

// The `par` of frame `index` (from 0) among the par children of `body`, or a null node.
pugi::xml_node GetParNode(const pugi::xml_document& doc, int index);

// The first region of a head's layout with the given id, or a null node.
pugi::xml_node FindRegion(const pugi::xml_document& doc, const QString& id);

// The first node that `xpath` selects from `context`, or a null node.
pugi::xml_node SelectNode(pugi::xml_node context, const char* xpath);

// The document's "head/layout", with head (before the body) and layout made as needed; a null node
// when the document has no document element.
pugi::xml_node MakeLayout(pugi::xml_document& doc);

// Every `par` of `body`, in document order.
pugi::xpath_node_set SelectFrames(const pugi::xml_document& doc);
