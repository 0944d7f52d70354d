/*
 * Moves text and bytes between the editor and its files, and attribute values between QString and
 * pugixml's UTF-8. Text is encoded first and then takes the byte writer's path, so both share its
 * link check and replacement by rename. A package::FileError is rethrown as EInOutError with the
 * same message, leaving callers one type to catch.
 */
#include "composer/UnitLibEditor.h"

#include "common/codepage/codepage.h"
#include "common/codepage/html_text.h"
#include "common/package/file_io.h"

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
        // lstat examines the path itself, so a link shows as a link; when nothing exists there yet
        // the call fails and the write goes on.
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
        // The buffer was sized before reading; this cuts it to the bytes that actually arrived.
        bytes.resize(qsizetype(file.read(bytes.data(), std::size_t(bytes.size()))));
    } catch (const package::FileError& e) {
        throw EInOutError(e.what());
    }
    QString text = codepage::decodeTextItem(bytes, path);
    // CR LF has to go first: replacing single CRs before it would turn "a\r\nb" into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void EmptyFolder(const QString& folder) {
    try {
        package::emptyFolder(folder);
    } catch (const package::FileError& e) {
        throw EInOutError(e.what());
    }
}

QString GetAttrText(pugi::xml_node element, const char* name) {
    return QString::fromUtf8(element.attribute(name).value());
}

void SetAttrText(pugi::xml_node element, const char* name, const QString& value) {
    pugi::xml_attribute a = element.attribute(name);
    // An absent attribute comes back as a null handle, on which set_value would store nothing.
    if (!a) a = element.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}
