#include "common/package/package_reader.h"

#include "common/codepage/codepage.h"
#include "common/package/file_io.h"
#include "common/package/package_files.h"
#include "common/package/package_format.h"
#include "common/package/entry_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <memory>

namespace {

const QString kFormatError = QStringLiteral("Tms文件格式错误");

// The package file, opened for reading; an error text instead when it cannot be.
QString OpenPackage(const QString& path, package::File& file) {
    try {
        file = package::File::openForReading(path, package::Links::Follow);
    } catch (const package::FileError&) {
        // The reader's own words, as before: what the file is, or why it does not open.
        const QFileInfo info(path);
        if (info.exists() && !info.isFile()) return QStringLiteral("无法读取“%1”: 不是普通文件").arg(path);
        QFile probe(path);
        probe.open(QIODevice::ReadOnly);
        return QStringLiteral("无法打开“%1”: %2").arg(path, probe.errorString());
    }
    return {};
}

// Deletes a file of the folder; a folder that has gone has nothing of ours to delete.
void RemoveQuietly(const QString& path) {
    try {
        package::removeFile(path);
    } catch (const package::FileError&) {
    }
}

// Writes one entry through `buffer`; an error text instead when it is refused or cannot be written.
// `done` holds the names written so far and gains this one, `written` is set to it.
QString WriteEntry(package::StreamWalker& walker, const package::EntryHead& entry, const QString& folder,
                   FolderParts folderParts, char* buffer, std::size_t bufferSize, QSet<QString>& done,
                   QString& written) {
    const auto describe = [&](const QString& why) {
        return EntryMessage(entry.name, entry.offset, entry.nameCut, why);
    };
    // Kept whole, a name could take any amount of memory; no file name comes near this.
    if (entry.nameCut)
        return describe(QStringLiteral("名称超过%1字节").arg(qulonglong(package::kMaxStreamName)));
    const EntryTarget target = EntryFileName(entry.name);
    if (!target.fault.isEmpty()) return describe(target.fault);
    if (folderParts == FolderParts::Refused && !target.whole.isEmpty()) return describe(BareNameFault(target.whole));
    const QString path = folder + target.name;
    package::File out;
    try {
        // A later entry of a name is written over the earlier file and the rest cut off, not emptied
        // first: on ext4, closing a file that was emptied and written again starts its write to the
        // disk, a disk write for every repeated entry. Over a file made anew, each repeat would cost
        // a file made and deleted.
        if (done.contains(target.name)) {
            out = package::File::reopenOwn(path);
            if (!out.isOpen()) package::removeFile(path);
        }
        // The folder was emptied, so a name is nearly always free: one call makes the file. Only a
        // name still taken is looked at.
        if (!out.isOpen()) out = package::File::create(path);
        if (!out.isOpen()) {
            // Emptying the folder removed every link it could; one that stayed must not be written through.
            if (package::isLink(path))
                return describe(QStringLiteral("编辑文件夹中的“%1”是符号链接, 不能写入").arg(target.name));
            out = package::File::openForWriting(path, package::Links::Refuse);
        }
        std::uint64_t length = 0;
        while (const std::size_t got = walker.readContent(buffer, bufferSize)) {
            out.write(buffer, got);
            length += got;
        }
        if (out.size() > length) out.truncate(length);
        out.close();
    } catch (const package::FileError& e) {
        // No cut-off file is left for the next step to load.
        if (out.isOpen() || !package::isLink(path)) RemoveQuietly(path);
        return QString::fromUtf8(e.what());
    } catch (const package::SourceEnded&) {
        if (out.isOpen()) RemoveQuietly(path);
        throw;
    }
    done.insert(target.name);
    written = target.name;
    return {};
}

}  // namespace

UnpackResult UnpackPackage(const QString& packagePath, const QString& folder, FolderParts folderParts) {
    UnpackResult result;
    // A folder is no package either; the working folder stays as it is.
    if (!QFileInfo::exists(packagePath) || QFileInfo(packagePath).isDir()) {
        result.error = QStringLiteral("文件不存在") + packagePath;
        return result;
    }
    // Opened before the folder is emptied, so that a package lying in the folder can be read.
    package::File file;
    const QString openError = OpenPackage(packagePath, file);

    if (!QDir(folder).exists()) QDir().mkdir(folder);
    try {
        package::emptyFolder(folder);
    } catch (const package::FileError& e) {
        // Gone or replaced: nothing is written anywhere.
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    if (!openError.isEmpty()) {
        result.error = kFormatError + u':' + openError;
        return result;
    }
    package::FileSource source(file);
    return UnpackEntries(source, file.size(), packagePath, folder, folderParts);
}

UnpackResult UnpackEntries(package::Source& source, std::uint64_t size, const QString& packagePath,
                           const QString& folder, FolderParts folderParts) {
    UnpackResult result;
    package::StreamWalker walker(source, std::size_t(size));
    // Left uninitialised: a small package touches only what its entries fill.
    const std::size_t bufferSize = std::max<std::size_t>(1, std::min<std::size_t>(size, 256 * 1024));
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    package::EntryHead entry;
    QSet<QString> done;
    try {
        while (walker.next(entry)) {
            QString written;
            const QString error =
                WriteEntry(walker, entry, folder, folderParts, buffer.get(), bufferSize, done, written);
            if (!error.isEmpty()) {
                result.error = kFormatError + u':' + error;
                return result;
            }
            result.files << written;
        }
    } catch (const package::FileError& e) {
        result.error = kFormatError + u':' + QString::fromUtf8(e.what());
        return result;
    } catch (const package::SourceEnded& e) {
        result.error = kFormatError + u':' +
                       QStringLiteral("读取“%1”出错: %2").arg(packagePath, QString::fromUtf8(e.what()));
        return result;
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
