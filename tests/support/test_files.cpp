/*
 * Helpers that write, read and identify files on disk for the tests, and put an orientation tag
 * into a JPEG.
 */
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed assertion returns from this function only, so MakeFile still hands back its path.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString MakeFile(const QString& root, const QString& relative, const QByteArray& content) {
    const QString p = QDir(root).filePath(relative);
    QDir().mkpath(QFileInfo(p).path());
    WriteFile(p, content);
    return p;
}

NodeIdentity NodeOf(const QString& path) {
    struct stat st {};
    // Does not stop the function: after a failed stat the zeroed `st` gives an identity of zeros.
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return {unsigned(st.st_mode), (unsigned long long)st.st_ino, (unsigned long long)st.st_rdev};
}

QByteArray WithOrientation(const QByteArray& jpeg, quint16 orientation) {
    // A little-endian TIFF block of one entry: tag 0x0112, one SHORT.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += char(orientation & 0xFF);
    exif += char(orientation >> 8);
    exif += QByteArray(6, '\0');  // the value's padding, then no next directory
    // The segment length counts its own two bytes and goes high byte first, unlike the TIFF
    // inside: 24 + 2 + 6 + 2 = 34, written 00 22.
    const int length = int(exif.size()) + 2;
    return jpeg.left(2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + exif + jpeg.mid(2);
}
