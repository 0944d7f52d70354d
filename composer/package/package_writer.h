#pragma once
// Packing the message: the committed document and every file its items name, in document order.

#include "common/package/package_files.h"
#include "composer/document/smil_document.h"

#include <QString>
#include <cstdint>
#include <pugixml.hpp>
#include <string_view>

// The package of the message held in `folder` (ending with "/"): first the entry "smil.smil" with
// that file's bytes, then one entry for every child of every frame of `doc`, in document order,
// named by the child's "src" and holding that file of `folder`. Reads every file before returning
// and writes nothing. Throws EInOutError naming the item or file and the reason: a child without
// a src, a src that is not a bare file name or has no code page 936 form; package::FileError for a file
// that cannot be read.
// A link among the folder's files is refused, not followed: the editor never makes one there.
package::Buffer BuildMessagePackage(const pugi::xml_document& doc, const QString& folder);

// The same package written straight into the file at `path`, one entry at a time, replacing the
// file only once the whole package is on disk; returns its size. Throws as BuildMessagePackage
// does, and package::FileError for a package path that cannot be written or holds something that
// is not a regular file.
std::uint64_t WriteMessagePackage(const pugi::xml_document& doc, const QString& folder, const QString& path);

// "保存成功, 彩信大小:" and the size in kilobytes rounded up, then "K".
QString SizeReport(std::uint64_t packageBytes);
