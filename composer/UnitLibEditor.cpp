#include "composer/UnitLibEditor.h"

#include "common/codepage/codepage.h"
#include "common/package/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>

void WriteBytesFile(const QByteArray& bytes, const QString& path) {
    try {
        // Every file written here lies in the working folder, where a link is never the editor's
        // own: refused, never written through. The new bytes go beside the old file and are
        // renamed over it, so a failure leaves the old file whole.
        struct stat st;
        const QByteArray name = QFile::encodeName(path);
        if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            throw package::FileError(QStringLiteral("写入文件“%1”失败: %2")
                                         .arg(path, S_ISLNK(st.st_mode) ? QStringLiteral("这是一个符号链接")
                                                                        : QStringLiteral("不是普通文件"))
                                         .toStdString());
        package::SaveFile file(path, package::Links::Follow, package::Flush::No);
        file.write(bytes.constData(), std::size_t(bytes.size()));
        file.commit();
    } catch (const package::FileError& e) {
        throw EInOutError(e.what());
    }
}

void WriteTextFile(const QString& content, const QString& path) {
    WriteBytesFile(codepage::encodeText(content), path);
}

QString ReadTextFile(const QString& path, bool followLinks) {
    QByteArray bytes;
    try {
        package::File file = package::File::openForReading(
            path, followLinks ? package::Links::Follow : package::Links::Refuse);
        bytes.resize(qsizetype(file.size()));
        bytes.resize(qsizetype(file.read(bytes.data(), std::size_t(bytes.size()))));
    } catch (const package::FileError& e) {
        throw EInOutError(e.what());
    }
    QString text = codepage::decodeText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void EmptyFolder(const QString& folder) {
    // By the bytes of the names: a listing that decodes them would skip a name that is not UTF-8.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_type == DT_DIR) continue;
        // A link to a folder counts as a subfolder and stays; a dangling link goes.
        struct stat st {};
        if (e->d_type != DT_REG && ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
        ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(dir);
}

QString GetAttrText(pugi::xml_node element, const char* name) {
    return QString::fromUtf8(element.attribute(name).value());
}

void SetAttrText(pugi::xml_node element, const char* name, const QString& value) {
    pugi::xml_attribute a = element.attribute(name);
    if (!a) a = element.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}
