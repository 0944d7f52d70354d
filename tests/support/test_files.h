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

// "替换此处内容" in GBK, as every new text item starts.
inline const QByteArray kStartText("\xCC\xE6\xBB\xBB\xB4\xCB\xB4\xA6\xC4\xDA\xC8\xDD");
