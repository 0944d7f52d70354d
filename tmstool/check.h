#pragma once
// Whether a message would be taken by phones: the document, its files, its geometry and timing,
// and the smallest MMS content class it fits.

#include "tmstool/message.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

namespace tmstool {

enum class Severity { Warning, Error };

struct Finding {
    Severity severity;
    QString where;  // "frame 2, img id2_img1.jpg", "entry a.txt" or "message"
    QString text;
};

// One of the OMA MMS content classes.
struct ContentClass {
    const char* name;
    qint64 maxBytes;
    QSize maxPicture;  // invalid for the text class (no pictures at all)
    bool audio;        // AMR and MIDI
    bool video;        // 3GP and MP4
    bool png;
};

// The classes from the smallest up.
const std::vector<ContentClass>& ContentClasses();

struct CheckReport {
    std::vector<Finding> findings;
    qint64 size = 0;         // the document and every file it uses, each once
    int fits = -1;           // index into ContentClasses() of the smallest class it fits, -1 for none
    QStringList notFitting;  // "Image Basic: picture a.jpg is 320x240, over 160x120", one per smaller class

    // 0 conforms, 1 warnings only, 2 errors.
    int exitStatus() const;
};

CheckReport CheckMessage(const Message& message);

// The report as the command prints it, a line per finding, then the size and the class.
QString FormatReport(const CheckReport& report);

}  // namespace tmstool
