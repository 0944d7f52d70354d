/*
 * Stores file contents on disk under numbered names and hands out shared handles to them. Keeping
 * content hashes it and looks for a live copy with that hash; without one, a new copy is written
 * and registered. The index holds weak references, so the handles alone decide how long a copy
 * lives. A folder must be set first, because copy names are appended to it.
 */
#include "composer/editing/kept_files.h"

#include "composer/UnitLibEditor.h"
#include "composer/editing/edit_session.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

struct KeptFiles::Store {
    QString folder;
    qint64 bytes = 0;
    quint64 next = 0;
    // By content: a content kept again is held, not copied again.
    std::map<QByteArray, std::weak_ptr<const File>> byHash;
};

// Shares ownership of the store, so a handle that outlives KeptFiles can still update the byte
// count and index.
KeptFiles::File::File(std::shared_ptr<Store> store, QString path, QByteArray hash, qint64 size)
    : store_(std::move(store)), path_(std::move(path)), hash_(std::move(hash)), size_(size) {
    store_->bytes += size_;
}

KeptFiles::File::~File() {
    store_->bytes -= size_;
    const auto it = store_->byHash.find(hash_);
    // The last handle is gone by now, so this file's own entry reads as expired; one that still
    // locks belongs to another live file.
    if (it != store_->byHash.end() && it->second.expired()) store_->byHash.erase(it);
    QFile::remove(path_);
}

namespace {

// Takes every file out of `folder`, then the folder; a link in its place is removed, never followed.
void removeFolder(const QString& folder) {
    // Without the trailing slash the check sees a link itself, not the folder it points to.
    const QString path = folder.chopped(1);
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        QFile::remove(path);
        return;
    }
    QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(name);
    QDir().rmdir(path);
}

}  // namespace

KeptFiles::KeptFiles() : store_(std::make_shared<Store>()) {}

KeptFiles::~KeptFiles() {
    // Files still held by steps go with them; the folder goes once it is empty.
    if (!store_->folder.isEmpty() && store_->byHash.empty()) removeFolder(store_->folder);
}

void KeptFiles::SetFolder(const QString& folder) {
    // The same folder again must stop here, since the emptying below would delete files that
    // handles still use.
    if (folder == store_->folder) return;
    store_->folder = folder;
    removeFolder(folder);
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("无法建立文件夹“%1”").arg(folder).toStdString());
}

const QString& KeptFiles::Folder() const { return store_->folder; }

KeptFiles::Handle KeptFiles::Adopt(const QString& written, const QByteArray& hash, qint64 size) {
    auto file = std::make_shared<const File>(store_, written, hash, size);
    store_->byHash[hash] = file;
    return file;
}

KeptFiles::Handle KeptFiles::Keep(const QString& path) {
    QFile file(path);
    if (!file.exists()) return nullptr;
    // Read in pieces: a clip of many megabytes is never held in memory.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw EInOutError(QStringLiteral("无法读取“%1”: %2").arg(path, file.errorString()).toStdString());
    const QByteArray sum = hash.result();
    if (const auto it = store_->byHash.find(sum); it != store_->byHash.end())
        if (Handle held = it->second.lock()) return held;
    // The counter never goes back, even when the folder changes: after "1" and "2" comes "3",
    // whether or not "1" is still held.
    const QString kept = store_->folder + QString::number(++store_->next);
    CopyMediaFile(path, kept);
    return Adopt(kept, sum, file.size());
}

KeptFiles::Handle KeptFiles::KeepBytes(const QByteArray& bytes) {
    const QByteArray sum = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (const auto it = store_->byHash.find(sum); it != store_->byHash.end())
        if (Handle held = it->second.lock()) return held;
    const QString kept = store_->folder + QString::number(++store_->next);
    WriteBytesFile(bytes, kept);
    return Adopt(kept, sum, bytes.size());
}

// A null handle with no file at `path` needs no work and does not throw.
void KeptFiles::Restore(const Handle& kept, const QString& path) {
    if (kept) {
        CopyMediaFile(kept->path(), path);
    } else if (QFile::exists(path) && !QFile::remove(path)) {
        throw EInOutError(QStringLiteral("无法删除“%1”").arg(path).toStdString());
    }
}

qint64 KeptFiles::Bytes() const { return store_->bytes; }
