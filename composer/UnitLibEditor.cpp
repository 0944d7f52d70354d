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
        // Every file written here lies in the working folder, where a link is never the editor's own.
        package::File file = package::File::openForWriting(path, package::Links::Refuse);
        file.write(bytes.constData(), std::size_t(bytes.size()));
        file.close();
    } catch (const package::FileError& e) {
        throw EInOutError(e.what());
    }
}

void WriteTextFile(const QString& content, const QString& path) {
    WriteBytesFile(codepage::toAnsi(content), path);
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
