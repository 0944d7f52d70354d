/*
 * Gets plain text out of an HTML file's bytes in two stages. decodeTextItem turns the bytes into
 * characters, by a charset found in them or in the file name. htmlToText then has libxml2 parse
 * those characters, and walk hands the tree's text in document order to one TextWriter, which
 * decides on spaces and line ends. htmlStem and decodeTextItem both rely on nameCharset, so the
 * part cut from a name is the part that can decode the file.
 */
#include "common/codepage/html_text.h"

#include "common/codepage/codepage.h"
#include "common/codepage/received_text.h"

#include <libxml/HTMLparser.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <climits>
#include <memory>

namespace codepage {

namespace {

bool isElement(const xmlNode* n, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0) return true;
    return false;
}

// Builds the text as a browser lays it out: a run of blanks is one space, none at a line's ends.
class TextWriter {
public:
    // A blank is only noted in space_ and written when a visible character follows, so none ends a
    // line. The state outlasts the call: "a " in one node and " b" in the next still give "a b".
    void text(const QString& t, bool pre) {
        for (QChar c : t) {
            if (pre) {
                if (c == u'\r') continue;
                if (c == u'\n') {
                    lineBreak();
                    continue;
                }
                out_ += c == QChar(0xA0) ? QChar(u' ') : c;
                lineHasText_ = true;
                continue;
            }
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
                // False at the start of a line, which drops leading blanks.
                space_ = lineHasText_;
                continue;
            }
            if (space_) out_ += u' ';
            space_ = false;
            // A no-break space is not in the blank test above, so a row of them keeps its width as
            // plain spaces.
            out_ += c == QChar(0xA0) ? QChar(u' ') : c;
            lineHasText_ = true;
        }
    }
    void lineBreak() {
        out_ += QStringLiteral("\r\n");
        lineHasText_ = space_ = false;
    }
    // The end of a block: the next text begins a line of its own.
    void blockEnd() {
        // Nested blocks that close together give one line end, not one each; only <br> and line
        // feeds in preformatted text make empty lines.
        if (lineHasText_) lineBreak();
    }
    // Keeps table cells apart: "<td>a</td><td>b</td>" reads "a b", however many gaps meet there.
    void gap() { space_ = lineHasText_; }
    QString result() {
        while (out_.endsWith(QStringLiteral("\r\n"))) out_.chop(2);
        return out_;
    }

private:
    QString out_;
    bool lineHasText_ = false, space_ = false;
};

// Takes `node` and its later siblings in a loop and recurses only into children, so a long flat
// document costs no stack. `node` may be null. `pre` counts the preformatted elements around the
// text and, being passed by value, ends with them.
void walk(const xmlNode* node, TextWriter& w, int pre, int depth) {
    // Deeper than any real message nests, a document is read no further.
    if (depth > 256) return;
    for (const xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            w.text(QString::fromUtf8(reinterpret_cast<const char*>(n->content)), pre > 0);
            continue;
        }
        if (n->type != XML_ELEMENT_NODE) continue;
        if (isElement(
                n, {"script", "style", "head", "title", "template", "xml", "noscript", "object", "select"}))
            continue;
        if (isElement(n, {"br"})) {
            w.lineBreak();
            continue;
        }
        const bool block = isElement(
            n, {"p",      "div",  "h1",         "h2",      "h3",       "h4",      "h5",         "h6",
                "ul",     "ol",   "li",         "dl",      "dt",       "dd",      "table",      "tr",
                "pre",    "hr",   "blockquote", "address", "center",   "section", "article",    "header",
                "footer", "nav",  "aside",      "form",    "fieldset", "figure",  "figcaption", "caption",
                "main",   "body", "html",       "tbody",   "thead",    "tfoot"});
        // Needed on both sides of the children: "a<div>b</div>c" becomes three lines.
        if (block) w.blockEnd();
        if (isElement(n, {"td", "th"})) w.gap();
        walk(n->children, w, pre + (isElement(n, {"pre", "textarea", "listing", "plaintext"}) ? 1 : 0),
             depth + 1);
        if (block) w.blockEnd();
        if (isElement(n, {"td", "th"})) w.gap();
    }
}

// The charset a name carries before ".html": "page.shift_jis.html"; empty when none is known.
QString nameCharset(const QString& name) {
    const QString base = QFileInfo(name).completeBaseName();
    const qsizetype dot = base.lastIndexOf(u'.');
    const QString charset = dot < 0 ? QString() : base.mid(dot + 1);
    // Decoding no bytes only asks whether the charset is known. The empty test must come first,
    // since decodeCharset accepts an empty name.
    return !charset.isEmpty() && decodeCharset({}, charset) ? charset : QString();
}

}  // namespace

bool isHtmlName(const QString& name) {
    return name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
}

QString htmlStem(const QString& name) {
    const QString base = QFileInfo(name).completeBaseName();
    const QString charset = nameCharset(name);
    // One more for the dot: "page.shift_jis" loses 10 characters.
    return charset.isEmpty() ? base : base.chopped(charset.size() + 1);
}

QString htmlDeclaredCharset(const QByteArray& bytes) {
    // Marks come before the pattern, which could not find a <meta> in UTF-16, where a zero byte
    // stands beside each ASCII letter.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QStringLiteral("utf-8");
    if (bytes.startsWith("\xFF\xFE")) return QStringLiteral("utf-16le");
    if (bytes.startsWith("\xFE\xFF")) return QStringLiteral("utf-16be");
    // <meta charset="x"> or <meta http-equiv="Content-Type" content="text/html; charset=x">.
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta\s[^>]*charset\s*=\s*["']?\s*([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // Latin-1 gives one character for each byte, so this search works before the charset is known.
    return meta.match(QString::fromLatin1(bytes.left(1024))).captured(1).toLower();
}

QString htmlToText(const QString& html) {
    static const bool initialised = (xmlInitParser(), true);  // once, before any thread parses
    (void)initialised;
    const QByteArray utf8 = html.toUtf8();
    // The characters go in as UTF-8, and HTML_PARSE_IGNORE_ENC keeps a <meta> that names another
    // charset from having them decoded again.
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        htmlReadMemory(utf8.constData(), int(std::min<qsizetype>(utf8.size(), INT_MAX)), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                           HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT),
        xmlFreeDoc);
    if (!doc) return {};
    TextWriter writer;
    walk(xmlDocGetRootElement(doc.get()), writer, 0, 0);
    return writer.result();
}

QString decodeTextItem(const QByteArray& bytes, const QString& name) {
    if (!isHtmlName(name)) return decodeText(bytes);
    // A declared charset that no converter knows yields nothing, and the one in the name gets its
    // turn.
    for (const QString& charset : {htmlDeclaredCharset(bytes), nameCharset(name)})
        if (!charset.isEmpty())
            if (const std::optional<QString> html = decodeCharset(bytes, charset)) return htmlToText(*html);
    // An empty charset name gets a value whatever the bytes are, so the result can be
    // dereferenced.
    return htmlToText(*decodeCharset(bytes, {}));
}

}  // namespace codepage
