#pragma once
// A package read for inspection: its entries, the document among them and the media items the
// document names, each tied to the entry that holds its file.

#include "common/package/package_format.h"
#include "composer/document/smil_document.h"
#include "tmstool/media_types.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tmstool {

// Bad input or a failed write; the text names the file and the reason and is shown as it is.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// A whole package held as one read-only view of the file (mapped when the system allows).
class PackageData {
public:
    // Reads and walks the package; a missing, unreadable or malformed package, or one holding an
    // entry name the editor's reader refuses, throws ToolError.
    explicit PackageData(const QString& path);
    PackageData(const PackageData&) = delete;
    PackageData& operator=(const PackageData&) = delete;

    QString path;
    std::vector<package::Entry> entries;
    std::vector<QString> names;  // decoded from code page 936, one per entry

    // The index of the entry a file of `name` comes from when unpacked (the last of that name), or -1.
    int find(const QString& name) const { return byName_.value(name, -1); }
    QByteArray content(int index) const;

private:
    QFile file_;
    QByteArray bytes_;
    QHash<QString, int> byName_;
};

// One media element of a frame.
struct MediaItem {
    int frame = 0;    // from 1
    QString element;  // "text", "img", "video", "audio" or whatever else the frame holds
    QString src;      // as written; may be empty
    QString region;   // the region id; empty for audio
    int entry = -1;   // the entry holding the file, -1 when the package has none
    MediaInfo media;  // what the file holds
    pugi::xml_node node;

    // "frame 2, img id2_img1.jpg" for findings.
    QString label() const;
};

struct Message {
    std::unique_ptr<PackageData> package;
    int documentEntry = -1;  // the first entry whose name ends in ".smil"
    SmilDocument document;
    QString documentError;  // why the document could not be read; empty when it parsed
    std::vector<MediaItem> items;
    int frames = 0;
};

// Reads the package at `path` and the document in it. A package that cannot be read throws
// ToolError; a missing or broken document is recorded in documentError.
std::unique_ptr<Message> LoadMessage(const QString& path);

// An element's attribute as text.
QString Attr(pugi::xml_node node, const char* name);

}  // namespace tmstool
