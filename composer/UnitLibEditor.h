#pragma once
// Free routines every part of the editor uses: file writers, attribute reading.

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>
#include <stdexcept>

// An input/output failure; the message names the file and carries the system's reason.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `content` to `path` as a text item: GB18030 bytes (GBK's for every GBK character) without
// a byte-order mark, replacing the file only once all is written. Throws EInOutError.
void WriteTextFile(const QString& content, const QString& path);

// Reads a text file by its byte-order mark (UTF-16 LE/BE, UTF-8), else as GB18030 (an HTML file:
// its text, codepage::decodeTextItem); every line break (CR LF, lone CR, lone LF) becomes "\n". A link is
// refused unless `followLinks` (a file the user chose, not one of the working folder). Throws EInOutError
// naming the file.
QString ReadTextFile(const QString& path, bool followLinks = false);

// Writes `bytes` to `path`, a file of the working folder, replacing the file only once all is
// written (not waiting for the disk: the folder is emptied at every start). A link, a device or a
// pipe at `path` is refused, not written through. Throws EInOutError naming the file and the
// system's reason.
void WriteBytesFile(const QByteArray& bytes, const QString& path);

// Deletes every file directly in `folder`, hidden ones, dangling links and names that are not
// UTF-8 included; subfolders (and links to folders) stay, and so does a file that cannot be deleted.
// The working folder gone or replaced throws EInOutError saying so, and nothing is deleted.
void EmptyFolder(const QString& folder);

// The attribute's value, or empty text when the element (or the attribute) is absent.
QString GetAttrText(pugi::xml_node element, const char* name);

// Sets an attribute, adding it when absent; values are kept as UTF-8 in the document.
void SetAttrText(pugi::xml_node element, const char* name, const QString& value);
