#include "common/package/package_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace package {

namespace {
[[noreturn]] void fail(const QString& text) { throw FileError(text.toStdString()); }
}  // namespace

QString fileNamePart(const QString& path) {
    const qsizetype cut = std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
    return path.mid(cut + 1);
}

void appendFile(Writer& writer, std::string_view name, const QString& path) {
    const QFileInfo info(path);
    // Folders get as far as the open, which refuses them with its own reason.
    if (info.exists() && !info.isFile() && !info.isDir())
        fail(QStringLiteral("读取文件“%1”失败: 不是普通文件").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail(QStringLiteral("读取文件“%1”失败: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    if (size > qint64(kMaxContent))
        fail(QStringLiteral("文件“%1”太大: %2字节, 包中的一个文件最多%3字节")
                 .arg(path)
                 .arg(size)
                 .arg(qint64(kMaxContent)));
    char* content = writer.addUninitialized(name, std::size_t(size));
    for (qint64 done = 0; done < size;) {
        const qint64 got = file.read(content + done, size - done);
        if (got < 0) fail(QStringLiteral("读取文件“%1”失败: %2").arg(path, file.errorString()));
        // A file that shrank while being read would leave a wrong length field.
        if (got == 0) fail(QStringLiteral("读取文件“%1”失败: 文件在读取时变短了").arg(path));
        done += got;
    }
}

void writePackageFile(const QString& path, std::string_view bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !out.commit())
        fail(QStringLiteral("写入文件“%1”失败: %2").arg(path, out.errorString()));
}

}  // namespace package
