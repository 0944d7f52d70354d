/*
 * Small helpers that print, read, write and identify files for tests; `ReadAll` alone reports no
 * failure, so an unreadable file looks like an empty one.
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
    // A failed assertion leaves only this function, so `MakeFile` still returns its path.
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
    // Follows symbolic links; on failure the zeroed `st` yields an identity of zeros.
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return {unsigned(st.st_mode), (unsigned long long)st.st_ino, (unsigned long long)st.st_rdev};
}
