#pragma once
// Files into packages and packages onto disk, as both programs do it.

#include "common/package/package_format.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <string_view>

namespace package {

// A file that cannot be packed or a package that cannot be written; the message names the file
// and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text after the last "/", "\" or ":" of `path` (all of it when it has none): the entry name
// a path gives, whichever system's separators it was written with.
QString fileNamePart(const QString& path);

// Appends the file at `path` as the entry `name`, read straight into the package buffer. Refuses
// pipes and devices (they may never end), files over kMaxContent bytes and files that change size
// while they are read. Throws FileError; the package is then unusable.
void appendFile(Writer& writer, std::string_view name, const QString& path);

// Replaces the file at `path` with `bytes` only once they are all written and on disk, so that a
// failure leaves an earlier file as it was. Throws FileError.
void writePackageFile(const QString& path, std::string_view bytes);

}  // namespace package
