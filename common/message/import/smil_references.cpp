/*
 * Points the src values of an XML document at the names a resolver gives, sets its title and
 * writes it back as UTF-8. The text is parsed into a pugixml tree and edited there. Two flags
 * gathered on the way, whether anything changed and whether the text is all ASCII, decide at the
 * end between returning the original bytes and serializing the tree. Text that does not parse or
 * has no root element gives nullopt.
 */
#include "common/message/import/smil_references.h"

#include "common/message/title.h"

#include <pugixml.hpp>

#include <string>

namespace message_import {

namespace {

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Everything kept: the document is written back as it came, only its src values changed.
constexpr unsigned kParse = pugi::parse_full | pugi::parse_ws_pcdata;

bool ascii(const QByteArray& bytes) {
    for (char c : bytes)
        if (quint8(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::optional<QByteArray> RewriteReferences(const QString& text, const QByteArray& original,
                                            const Resolver& resolve, const QString& title) {
    const QByteArray utf8 = text.toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), kParse, pugi::encoding_utf8) ||
        !doc.document_element())
        return std::nullopt;

    bool changed = false;
    // Starts from the whole input and can only turn false: replacing "é.jpg" with "1.jpg" still
    // leaves it false, so the encoding is declared.
    bool plain = ascii(utf8);
    // Walked without recursion: a document nested thousands deep must not exhaust the stack.
    for (pugi::xml_node node = doc.first_child(); node;) {
        if (pugi::xml_attribute src = node.attribute("src")) {
            const QString value = QString::fromUtf8(src.value());
            const QString file = resolve(value);
            if (!file.isEmpty() && file != value) {
                const QByteArray name = file.toUtf8();
                src.set_value(name.constData());
                changed = true;
                plain = plain && ascii(name);
            }
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        // Null once the climb has passed the document node, which ends the walk.
        if (node) node = node.next_sibling();
    }

    if (!title.isEmpty() && mms::DocumentTitle(doc) != title) {
        mms::SetDocumentTitle(doc, title);
        changed = true;
        plain = plain && ascii(title.toUtf8());
    }

    pugi::xml_node declaration = doc.first_child().type() == pugi::node_declaration ? doc.first_child()
                                                                                    : pugi::xml_node();
    const bool declared = declaration && QByteArray(declaration.attribute("encoding").value()).toLower() == "utf-8";
    // "é" from a Latin-1 document is one byte in original but two in utf8, so such input is
    // written anew even with nothing changed.
    if (!changed && utf8 == original && (plain || declared)) return original;
    if (!plain) {
        if (!declaration) {
            declaration = doc.prepend_child(pugi::node_declaration);
            declaration.append_attribute("version") = "1.0";
        }
        pugi::xml_attribute encoding = declaration.attribute("encoding");
        if (!encoding) {
            // XML requires encoding to stand before standalone.
            pugi::xml_attribute standalone = declaration.attribute("standalone");
            encoding = standalone ? declaration.insert_attribute_before("encoding", standalone)
                                  : declaration.append_attribute("encoding");
        }
        encoding = "UTF-8";
    }
    StringWriter writer;
    // format_no_declaration only stops pugixml adding a default declaration; one in the tree is
    // still written.
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(writer.out);
}

}  // namespace message_import
