#pragma once
// HTML texts: a text item is HTML by its file name (".html", ".htm"), which the import gives a
// text/html part, and reads as what a browser shows of it.

#include <QByteArray>
#include <QString>

namespace codepage {

// True for a file name ending in ".html" or ".htm", any case.
bool isHtmlName(const QString& name);

// An HTML file's name without its ending and the character set it carries: "page" for
// "page.html" and "page.shift_jis.html".
QString htmlStem(const QString& name);

// The character set an HTML file's bytes name themselves: a byte-order mark, else a <meta>
// charset within its first 1024 bytes; empty when they name none.
QString htmlDeclaredCharset(const QByteArray& bytes);

// The text of an HTML document: tags, comments, scripts and styles dropped, character references
// read, blanks collapsed as a browser does (not inside <pre>), a line end for <br> and around every
// block; lines end in CR LF, as the editor's texts do.
QString htmlToText(const QString& html);

// The characters of a text item's file: for an HTML name, its text, its bytes read by what they
// declare, else by the character set its name carries ("page.shift_jis.html"), else as a received
// text without a declaration; for any other name, decodeText.
QString decodeTextItem(const QByteArray& bytes, const QString& name);

}  // namespace codepage
