#pragma once
// Which names may stand for a file of the working folder. Names travel between the document, the
// package and the disk; one rule keeps every file they name inside the working folder.

#include <QString>
#include <cstddef>
#include <string_view>

// Why `name` cannot be a file directly inside the working folder, in words; empty when it can.
// Refused: an empty name, "." and "..", a folder part, a control character, a name over
// 255 bytes as a Linux file name.
QString BareNameFault(const QString& name);

// Where an entry of a package goes in the working folder.
struct EntryTarget {
    QString name;   // the decoded name's file-name part
    QString fault;  // why the entry cannot be written; empty when it can
    QString whole;  // the decoded name when it has a folder part; empty when it is `name`
};

// Decodes an entry's name bytes from code page 936 and takes their file-name part. Bytes that are
// not valid code page 936 are a fault: the file would get a name the package never held.
EntryTarget EntryFileName(std::string_view nameBytes);

// An entry of a package in a message: "第N字节起的条目“name”: why", the name decoded with control
// characters shown as codes; a name cut short (`nameCut`) is shown by its start and "…".
QString EntryMessage(std::string_view nameBytes, std::size_t offset, bool nameCut, const QString& why);
