#pragma once
// Files and texts as the tests look at them.

#include <QByteArray>
#include <QString>
#include <ostream>

// Readable failures for texts.
void PrintTo(const QString& s, std::ostream* os);

// Reads a whole file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// Writes a whole file, failing the test when it cannot.
void WriteFile(const QString& path, const QByteArray& bytes);

// `jpeg` with an EXIF block saying which way up it was taken (1 to 8, as cameras write it).
QByteArray WithOrientation(const QByteArray& jpeg, quint16 orientation);

// Makes the file `relative` (and its folders) under `root`; returns its full path.
QString MakeFile(const QString& root, const QString& relative, const QByteArray& content);

// A file-system node as the system tells nodes apart: its kind, inode and device number. A
// rename over it, or a new file in its place, gives another.
struct NodeIdentity {
    unsigned mode = 0;
    unsigned long long inode = 0, device = 0;
    bool operator==(const NodeIdentity& o) const {
        return mode == o.mode && inode == o.inode && device == o.device;
    }
};
NodeIdentity NodeOf(const QString& path);

// "替换此处内容" in GBK, as every new text item starts.
inline const QByteArray kStartText("\xCC\xE6\xBB\xBB\xB4\xCB\xB4\xA6\xC4\xDA\xC8\xDD");
