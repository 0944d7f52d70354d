#include "composer/package/package_reader.h"

#include "common/codepage/codepage.h"
#include "common/package/package_format.h"
#include "composer/UnitLibEditor.h"
#include "composer/package/entry_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kFormatError = QStringLiteral("Tms文件格式错误");

// The whole package file; an error text instead when it cannot be read.
QString ReadWhole(const QString& path, QByteArray& bytes) {
    // A pipe would block and a device may never end.
    if (!QFileInfo(path).isFile()) return QStringLiteral("无法读取“%1”: 不是普通文件").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QStringLiteral("无法打开“%1”: %2").arg(path, file.errorString());
    const qint64 size = file.size();
    try {
        bytes = QByteArray(size, Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("“%1”有%2字节, 内存不够").arg(path).arg(size);
    }
    for (qint64 done = 0; done < size;) {
        const qint64 got = file.read(bytes.data() + done, size - done);
        if (got < 0) return QStringLiteral("读取“%1”出错: %2").arg(path, file.errorString());
        if (got == 0) {
            bytes.truncate(done);  // shrank while read: walk what is there
            break;
        }
        done += got;
    }
    return {};
}

// An entry's name for a message: decoded, with control characters shown as codes.
QString Printable(std::string_view name) {
    const QString text = codepage::fromAnsi(QByteArray(name.data(), qsizetype(name.size())));
    QString out;
    for (QChar c : text)
        out += c.category() == QChar::Other_Control
                   ? QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'))
                   : QString(c);
    return out;
}

// Writes one entry; an error text instead when it is refused or cannot be written.
QString WriteEntry(const package::Entry& entry, const QString& folder, QString& written) {
    const EntryTarget target = EntryFileName(entry.name);
    const auto describe = [&](const QString& why) {
        return QStringLiteral("第%1字节起的条目“%2”: %3").arg(entry.offset).arg(Printable(entry.name), why);
    };
    if (!target.fault.isEmpty()) return describe(target.fault);
    const QString path = folder + target.name;
    // Emptying the folder removed every link it could; one that stayed must not be written through.
    if (QFileInfo(path).isSymLink())
        return describe(QStringLiteral("编辑文件夹中的“%1”是符号链接, 不能写入").arg(target.name));
    try {
        WriteBytesFile(QByteArray::fromRawData(entry.content.data(), qsizetype(entry.content.size())), path);
    } catch (const EInOutError& e) {
        // No cut-off file is left for the next step to load.
        if (QFileInfo(path).isFile()) QFile::remove(path);
        return QString::fromUtf8(e.what());
    }
    written = target.name;
    return {};
}

}  // namespace

QString FirstSmilFile(const QString& folder) {
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.smil")},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return names.isEmpty() ? QString() : names.first();
}

UnpackResult UnpackPackage(const QString& packagePath, const QString& folder) {
    UnpackResult result;
    // A folder is no package either; the working folder stays as it is.
    if (!QFileInfo::exists(packagePath) || QFileInfo(packagePath).isDir()) {
        result.error = QStringLiteral("文件不存在") + packagePath;
        return result;
    }
    QByteArray bytes;
    const QString readError = ReadWhole(packagePath, bytes);

    if (!QDir(folder).exists()) QDir().mkdir(folder);
    EmptyFolder(folder);
    if (!readError.isEmpty()) {
        result.error = kFormatError + u':' + readError;
        return result;
    }

    package::Walker walker({bytes.constData(), std::size_t(bytes.size())});
    package::Entry entry;
    while (walker.next(entry)) {
        QString written;
        const QString error = WriteEntry(entry, folder, written);
        if (!error.isEmpty()) {
            result.error = kFormatError + u':' + error;
            return result;
        }
        result.files << written;
    }
    const package::WalkError& fault = walker.error();
    if (!fault) return result;
    // A name that runs to the end of the package (its 0 byte missing or last) is the plain format
    // error; any other break says where and why.
    const bool nameRunsToEnd = fault.fault == package::Fault::NameUnterminated ||
                               (fault.fault == package::Fault::LengthCutOff && fault.available == 0);
    result.error = nameRunsToEnd ? kFormatError
                                 : kFormatError + u':' + QString::fromUtf8(package::describe(fault).c_str());
    return result;
}
