#pragma once
// Whether a message would be taken by phones: what reading it found, its files, and the smallest
// OMA MMS content class it fits. Errors are what breaks a phone (a src naming nothing, a region
// outside the root layout, a frame with nothing to show, a file of the wrong kind); what phones
// cope with is a warning.

#include "common/message/message.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

namespace mms {

// One of the OMA MMS content classes.
struct ContentClass {
    const char* name;
    qint64 maxBytes;
    QSize maxPicture;  // invalid for the text class (no pictures at all)
    bool audio;        // AMR and MIDI
    bool video;        // 3GP and MP4 with H.263 video and AMR-NB sound
    bool png;
    bool mpeg4;  // MPEG-4 Part 2 video too
};

// The classes from the smallest up.
const std::vector<ContentClass>& ContentClasses();

struct CheckReport {
    std::vector<Finding> findings;
    // The size the classes are judged by: the package as a phone counts it, or, when the caller
    // does not know it, the document, every file it uses and the attachments sent with it, each once.
    qint64 size = 0;
    int fits = -1;           // index into ContentClasses() of the smallest class it fits, -1 for none
    QStringList notFitting;  // "Image Basic: picture a.jpg is 320x240, over 160x120", one per smaller class

    // 0 conforms, 1 warnings only, 2 errors; notes count for nothing.
    int exitStatus() const;
};

// The findings of reading `message` from `source`, then those of its files and entries, and its
// class by `packageBytes`, the package as a phone counts it (-1: by its document and files).
CheckReport CheckMessage(const Message& message, const MessageSource& source, qint64 packageBytes = -1);

// Kilobytes as the editor reports a package's size: 1024 bytes each, rounded up.
qint64 KilobytesUp(qint64 bytes);

// Bytes one package entry takes: its name in code page 936, the terminator, the length field and
// `contentBytes`. Throws MessageError when the name has no code page 936 form.
qint64 PackageEntryBytes(const QString& name, qint64 contentBytes);

// "300K", "300k", "307200", "1M" (1024-based) as bytes; -1 when it is no size.
qint64 ParseByteSize(const QString& text);

// Adds an error to `report` when its package, as a phone counts it (its size), is over `budget`.
void CheckBudget(CheckReport& report, qint64 budget);

// The report as tmstool prints it, a line per finding (what the message gave in it escaped), then
// the size and the class.
QString FormatReport(const CheckReport& report);

}  // namespace mms
