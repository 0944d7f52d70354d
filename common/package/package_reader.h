#pragma once
// Unpacking a package into the working folder, for the Open command to load the document from.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace package {
class Source;
}

// What becomes of an entry name with a folder part ("../x", "a\\b", "C:x"): the editor keeps the
// file-name part, as phones and gateways write such names; the command-line tool refuses it.
enum class FolderParts { Dropped, Refused };

// What unpacking did.
struct UnpackResult {
    QStringList files;  // file names written, in package order (a repeated name appears again)
    QString error;      // the message to show; empty when the whole package was unpacked
    // True when the whole package was unpacked.
    explicit operator bool() const { return error.isEmpty(); }
};

// Unpacks the package at `packagePath` into `folder` (ending with "/"). A missing package leaves
// the folder alone ("文件不存在" + path). Otherwise the package is opened, then the folder is
// made if missing and emptied of its files (subfolders stay), then the package is read entry by
// entry and each is written under the file-name part of its name as it is read, through buffers
// of a fixed size; a later entry of a name replaces an earlier one. Opening the package before
// emptying the folder lets a package that lies in the folder be opened. A name over
// package::kMaxStreamName bytes is refused, and so is a name with a folder part when `folderParts`
// says so. The first broken entry stops the unpacking; the entries before it stay written. A held
// working folder that has gone is said so, and nothing is written. Never throws.
UnpackResult UnpackPackage(const QString& packagePath, const QString& folder,
                           FolderParts folderParts = FolderParts::Dropped);

// The walk and the writing of UnpackPackage, from `source`, which gives `size` bytes and throws
// package::FileError for a read error, into `folder`, already made and emptied; `packagePath`
// names the package in messages. Never throws.
UnpackResult UnpackEntries(package::Source& source, std::uint64_t size, const QString& packagePath,
                           const QString& folder, FolderParts folderParts = FolderParts::Dropped);
