/*
 * Reads and edits the title in the caller's pugixml tree. Reading and setting both stop at the
 * first matching meta, so a title set is the one read back, while clearing goes on through the
 * duplicates.
 */
#include "common/message/title.h"

#include <cstring>

namespace mms {

namespace {

// Case-sensitive; pugixml gives an empty string for a missing attribute, so strcmp never gets
// null.
bool isTitle(pugi::xml_node node) {
    return std::strcmp(node.name(), "meta") == 0 && std::strcmp(node.attribute("name").value(), "title") == 0;
}

}  // namespace

QString DocumentTitle(const pugi::xml_document& doc) {
    for (pugi::xml_node meta : doc.document_element().child("head").children("meta"))
        if (isTitle(meta)) return QString::fromUtf8(meta.attribute("content").value());
    return {};
}

bool SetDocumentTitle(pugi::xml_document& doc, const QString& title) {
    pugi::xml_node root = doc.document_element();
    if (!root) return false;
    pugi::xml_node head = root.child("head");
    if (title.isEmpty()) {
        for (pugi::xml_node meta = head.child("meta"), next; meta; meta = next) {
            // Fetched first, as remove_child destroys meta and its sibling link.
            next = meta.next_sibling("meta");
            if (isTitle(meta)) head.remove_child(meta);
        }
        return true;
    }
    if (!head) head = root.prepend_child("head");
    pugi::xml_node meta = head.child("meta");
    while (meta && !isTitle(meta)) meta = meta.next_sibling("meta");
    if (!meta) {
        meta = head.prepend_child("meta");
        meta.append_attribute("name") = "title";
    }
    pugi::xml_attribute content = meta.attribute("content");
    // A title meta found without content needs the attribute added: set_value on a null one does
    // nothing.
    if (!content) content = meta.append_attribute("content");
    content.set_value(title.toUtf8().constData());
    return true;
}

}  // namespace mms
