#pragma once
// The presentation document of a message: which entry it is, its text, its frames.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>
#include <vector>

namespace mms {

// The entry that holds the document: the first whose name ends in ".smil", in any letter case, in
// the package's order; -1 when there is none.
int DocumentEntry(const QStringList& names);

// True for the names of code page 936 (GBK, GB2312, CP936, ...), whatever their case.
bool IsGbkEncodingName(const QString& name);

// Document bytes as text: by their byte-order mark, else by the encoding the XML declaration
// names, else as a text file is read (UTF-8 when the bytes are valid UTF-8, else GB18030).
QString DecodeDocument(const QByteArray& bytes);

// Parses the document's bytes; an empty text and `doc` holding the tree, or why it is no document
// ("第3行: ..."), `doc` then empty.
QString ParseDocument(const QByteArray& bytes, pugi::xml_document& doc);

// The document's body: the first "body" element under the root; null when there is none.
pugi::xml_node Body(const pugi::xml_document& doc);
// The document's root-layout; null when there is none.
pugi::xml_node RootLayout(const pugi::xml_document& doc);

// A frame as found in the body: a par, or media standing in the body (or a seq) without one.
struct FrameSource {
    pugi::xml_node par;                 // null for loose media
    std::vector<pugi::xml_node> items;  // its media elements, in document order
};

// The frames of `doc` in playing order: each par of the body or of a seq in it (nested seqs
// included), and each run of media standing in the body or a seq without a par; comments,
// whitespace and other elements are skipped.
std::vector<FrameSource> FrameSources(const pugi::xml_document& doc);

// True when every text, picture and video item's region id is "id", a number and one of the
// editor's suffixes ("_text", "_text1", "_text2", "_textx", "_img1", "_img2", "_imgx", "_video").
// A document without such items counts as the editor's when its root-layout carries the editor's
// font attributes. The editor's documents write colours in its own notation, others in the
// standard one. `frames` are FrameSources(doc), when the caller has them already.
bool IsEditorForm(const pugi::xml_document& doc, const std::vector<FrameSource>& frames);
bool IsEditorForm(const pugi::xml_document& doc);

// The region ids the editor gives: "id", a frame number and a suffix naming the canvas's slot.
bool IsEditorRegionId(const QString& id, int* number = nullptr);

}  // namespace mms
