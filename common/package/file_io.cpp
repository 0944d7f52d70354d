#include "common/package/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace package {

namespace {

const QString kNotRegular = QStringLiteral("不是普通文件");
const QString kLink = QStringLiteral("是符号链接, 不跟随它");
const QString kFolderGone = QStringLiteral("编辑文件夹已被删除或替换, 编辑器不再读写其中的文件");

QString message(const char* verb, const QString& path, const QString& reason) {
    return QStringLiteral("%1文件“%2”失败: %3").arg(QString::fromUtf8(verb), path, reason);
}

[[noreturn]] void fail(const char* verb, const QString& path, const QString& reason) {
    throw FileError(message(verb, path, reason).toStdString());
}

// The reason for a failed open, in the caller's terms where the system's words would mislead.
QString openReason(int error, Links links) {
    // O_NOFOLLOW reports a link in the last part as a loop.
    if (error == ELOOP && links == Links::Refuse) return kLink;
    // A pipe without a reader, or a device without its driver.
    if (error == ENXIO || error == ENODEV) return kNotRegular;
    return systemReason(error);
}

// Why an opened file cannot be used as a file; empty when it can.
QString typeFault(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return systemReason(EISDIR);
    return kNotRegular;
}

int openFd(int dir, const QByteArray& name, int flags, Links links) {
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    int fd;
    do fd = ::openat(dir, name.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// An open descriptor of the folder `dir` stands for, of its own (its own offset for listing).
int reopenFolder(int dir) { return ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The entries of the folder `fd` is a descriptor of, "." and ".." left out; the descriptor is taken
// over and closed.
template <class Visit>
void forEachEntryOf(int fd, Visit visit) {
    if (fd < 0) return;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        visit(*e);
    }
    ::closedir(d);
}

// The entries of the folder `dir` stands for, through a descriptor of their own.
template <class Visit>
void forEachEntry(int dir, Visit visit) {
    forEachEntryOf(reopenFolder(dir), visit);
}

// A save's temporary: "." + the target's name (cut to leave room) + ".save-PID-XXXXXX".
constexpr char kTempMark[] = ".save-";

QByteArray temporaryName(const QByteArray& target) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != sizeof random) {
        static std::atomic<unsigned> counter{0};
        const unsigned n = counter++ ^ unsigned(::getpid());
        for (std::size_t i = 0; i < sizeof random; ++i) random[i] = (unsigned char)(n >> (i * 5));
    }
    QByteArray name = '.' + target.left(200) + kTempMark + QByteArray::number(::getpid()) + '-';
    for (unsigned char r : random) name += kChars[r % (sizeof kChars - 1)];
    return name;
}

// The process that made a temporary of our naming; 0 when `name` is not one.
pid_t temporaryOwner(const char* name) {
    const std::string_view n(name);
    const std::size_t mark = n.rfind(kTempMark);
    if (n.size() < 2 || n[0] != '.' || mark == std::string_view::npos || mark < 2) return 0;
    const std::string_view tail = n.substr(mark + sizeof kTempMark - 1);
    const std::size_t dash = tail.find('-');
    if (dash == 0 || dash == std::string_view::npos || tail.size() - dash - 1 != 6) return 0;
    pid_t pid = 0;
    for (char c : tail.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 99999999) return 0;
        pid = pid * 10 + (c - '0');
    }
    for (char c : tail.substr(dash + 1))
        if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
    return pid;
}

// Deletes the temporaries of saves whose process is gone (killed part-way), files of this user only.
void removeStaleTemporaries(int dir) {
    const uid_t me = ::geteuid();
    forEachEntry(dir, [&](const dirent& e) {
        const pid_t owner = temporaryOwner(e.d_name);
        if (owner <= 0 || owner == ::getpid()) return;
        if (::kill(owner, 0) == 0 || errno != ESRCH) return;
        struct stat st {};
        if (::fstatat(dir, e.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == me)
            ::unlinkat(dir, e.d_name, 0);
    });
}

// True when `error`, from opening an unnamed file, says the filesystem has none.
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

std::atomic<bool> unnamedFiles{true};

// The held folders of this process.
std::mutex heldLock;
std::vector<HeldFolder*>& heldFolders() {
    static std::vector<HeldFolder*> held;
    return held;
}

mode_t newFileMode() {
    // umask can only be read by setting it; set it straight back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Where a path is reached: a descriptor of its folder (AT_FDCWD for a path taken as it is) and its
// name there. A path in a held folder is reached through that folder's descriptor, once the folder
// is known to be still in place.
struct Place {
    int dir = AT_FDCWD;
    QByteArray name;

    static Place of(const QString& path, const char* verb) {
        std::lock_guard<std::mutex> guard(heldLock);
        if (heldFolders().empty()) return {AT_FDCWD, QFile::encodeName(path)};
        const QString folder = path.left(path.lastIndexOf(u'/') + 1);
        for (HeldFolder* h : heldFolders()) {
            if (h->path_ != folder) continue;
            if (!h->inPlace()) package::fail(verb, path, kFolderGone);
            return {h->fd_, QFile::encodeName(path.mid(folder.size()))};
        }
        return {AT_FDCWD, QFile::encodeName(path)};
    }

    // A descriptor of the folder at `folder` of the caller's own, -1 when it cannot be opened.
    static int openFolder(const QString& folder) {
        const QString key = folder.endsWith(u'/') ? folder : folder + u'/';
        {
            std::lock_guard<std::mutex> guard(heldLock);
            for (HeldFolder* h : heldFolders()) {
                if (h->path_ != key) continue;
                if (!h->inPlace())
                    throw FileError(QStringLiteral("编辑文件夹“%1”已被删除或替换, 编辑器不再读写其中的文件")
                                        .arg(h->path_.chopped(1))
                                        .toStdString());
                return reopenFolder(h->fd_);
            }
        }
        return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
};

HeldFolder::HeldFolder(const QString& path) : path_(path), real_(QFile::encodeName(path.chopped(1))) {
    fd_ = ::open(real_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw FileError(QStringLiteral("打开文件夹“%1”失败: %2")
                            .arg(path_.chopped(1), error == ELOOP || error == ENOTDIR ? kLink : systemReason(error))
                            .toStdString());
    }
    std::lock_guard<std::mutex> guard(heldLock);
    heldFolders().push_back(this);
}

HeldFolder::~HeldFolder() {
    {
        std::lock_guard<std::mutex> guard(heldLock);
        auto& held = heldFolders();
        held.erase(std::remove(held.begin(), held.end(), this), held.end());
    }
    ::close(fd_);
}

bool HeldFolder::inPlace() {
    struct stat mine {}, now {};
    if (::fstat(fd_, &mine) != 0) return false;
    const bool there = ::fstatat(AT_FDCWD, real_.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(now.st_mode);
    if (there && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino) return true;
    // Removed outright (a folder moved away still has its links) and a new folder made at its path
    // (New makes one): taken while it is empty, as nothing of anyone else's is in it then.
    if (!there || mine.st_nlink != 0) return false;
    const int fd = ::open(real_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool empty = true;
    forEachEntry(fd, [&](const dirent&) { empty = false; });
    if (!empty) {
        ::close(fd);
        return false;
    }
    ::close(std::exchange(fd_, fd));
    return true;
}

void emptyFolder(const QString& folder) {
    // The listing's descriptor, of our own, is the one the names are deleted through.
    const int fd = Place::openFolder(folder);
    // By the bytes of the names: a listing that decodes them would skip a name that is not UTF-8.
    forEachEntryOf(fd, [&](const dirent& e) {
        if (e.d_type == DT_DIR) return;
        // A link to a folder counts as a subfolder and stays; a dangling link goes.
        struct stat st {};
        if (e.d_type != DT_REG && ::fstatat(fd, e.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) return;
        ::unlinkat(fd, e.d_name, 0);
    });
}

QStringList fileNames(const QString& folder) {
    QStringList names;
    const int fd = Place::openFolder(folder);
    forEachEntryOf(fd, [&](const dirent& e) {
        struct stat st {};
        if (e.d_type == DT_DIR || (e.d_type != DT_REG && ::fstatat(fd, e.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)))
            return;
        names << QFile::decodeName(e.d_name);
    });
    return names;
}

bool isLink(const QString& path) {
    const Place at = Place::of(path, "读取");
    struct stat st {};
    return ::fstatat(at.dir, at.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

bool removeFile(const QString& path) {
    const Place at = Place::of(path, "删除");
    return ::unlinkat(at.dir, at.name.constData(), 0) == 0;
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

void File::fail(const char* verb, int error) const { package::fail(verb, path_, systemReason(error)); }

File File::openForReading(const QString& path, Links links) {
    // Non-blocking, so that opening a pipe returns; nothing but a regular file is read.
    const Place at = Place::of(path, "读取");
    const int fd = openFd(at.dir, at.name, O_RDONLY, links);
    if (fd < 0) package::fail("读取", path, openReason(errno, links));
    File file(fd, path, 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0) file.fail("读取", errno);
    const QString fault = typeFault(st);
    if (!fault.isEmpty()) package::fail("读取", path, fault);
    file.size_ = std::uint64_t(st.st_size);
    return file;
}

File File::openForWriting(const QString& path, Links links) {
    // Emptied only once it is known to be a regular file: truncating a device is not harmless.
    const Place at = Place::of(path, "写入");
    const int fd = openFd(at.dir, at.name, O_WRONLY | O_CREAT, links);
    if (fd < 0) package::fail("写入", path, openReason(errno, links));
    File file(fd, path, 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0) file.fail("写入", errno);
    const QString fault = typeFault(st);
    if (!fault.isEmpty()) package::fail("写入", path, fault);
    if (st.st_size != 0 && ::ftruncate(fd, 0) != 0) file.fail("写入", errno);
    return file;
}

File File::create(const QString& path) {
    // A name made here is a regular file of ours: nothing to check or empty before writing.
    const Place at = Place::of(path, "写入");
    const int fd = openFd(at.dir, at.name, O_WRONLY | O_CREAT | O_EXCL, Links::Refuse);
    if (fd >= 0) return File(fd, path, 0);
    if (errno != EEXIST) package::fail("写入", path, openReason(errno, Links::Refuse));
    return {};
}

File File::reopenOwn(const QString& path) {
    const Place at = Place::of(path, "写入");
    const int fd = openFd(at.dir, at.name, O_WRONLY, Links::Refuse);
    if (fd < 0) return {};
    File file(fd, path, 0);
    struct stat st {};
    // A second name could lie outside the folder: that file is never written through.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return {};
    file.size_ = std::uint64_t(st.st_size);
    return file;
}

std::size_t File::read(char* to, std::size_t max) {
    return readAll(to, max, [this](char* at, std::size_t n, std::size_t) { return ::read(fd_, at, n); });
}

std::size_t File::readAt(std::uint64_t offset, char* to, std::size_t max) const {
    return readAll(to, max, [this, offset](char* at, std::size_t n, std::size_t got) {
        return ::pread(fd_, at, n, off_t(offset + got));
    });
}

template <typename ReadSome>
std::size_t File::readAll(char* to, std::size_t max, ReadSome readSome) const {
    // A short read is no end in itself: only 0 is.
    std::size_t got = 0;
    while (got < max) {
        const ssize_t n = readSome(to + got, std::min<std::size_t>(max - got, SSIZE_MAX), got);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("读取", errno);
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    return got;
}

void File::write(const char* from, std::size_t count) {
    // A short write is no error in itself: the next call either goes on or says why it cannot.
    while (count > 0) {
        const ssize_t n = ::write(fd_, from, std::min<std::size_t>(count, SSIZE_MAX));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("写入", errno);
        }
        if (n == 0) fail("写入", ENOSPC);
        from += n;
        count -= std::size_t(n);
    }
}

void File::writeAt(std::uint64_t offset, const char* from, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::pwrite(fd_, from, std::min<std::size_t>(count, SSIZE_MAX), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("写入", errno);
        }
        if (n == 0) fail("写入", ENOSPC);
        from += n;
        offset += std::uint64_t(n);
        count -= std::size_t(n);
    }
}

void File::truncate(std::uint64_t size) {
    int r;
    do r = ::ftruncate(fd_, off_t(size));
    while (r != 0 && errno == EINTR);
    if (r != 0) fail("写入", errno);
}

void File::sync() {
    if (::fdatasync(fd_) != 0) fail("写入", errno);
}

void File::close() {
    if (fd_ < 0) return;
    const int r = ::close(std::exchange(fd_, -1));
    // After EINTR the descriptor is gone all the same on Linux, and nothing was lost.
    if (r != 0 && errno != EINTR) fail("写入", errno);
}

namespace {

// How much a save writes before the disk is given it to start on.
constexpr std::uint64_t kSendToDisk = 1 << 20;

// A descriptor of the folder a path (as the system takes it) lies in, and its name there.
int openParent(const QByteArray& path, QByteArray& name) {
    const qsizetype slash = path.lastIndexOf('/');
    name = path.mid(slash + 1);
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

SaveFile::SaveFile(const QString& path, Links links, Flush flush) : target_(path), flush_(flush) {
    const Place at = Place::of(path, "写入");
    const bool held = at.dir != AT_FDCWD;
    if (held) {
        dir_ = reopenFolder(at.dir);
        name_ = at.name;
    } else {
        dir_ = openParent(at.name, name_);
    }
    if (dir_ < 0) fail("写入", path, systemReason(errno));
    mode_t mode = newFileMode();
    struct stat st {};
    if (::fstatat(dir_, name_.constData(), &st, 0) == 0) {
        // Renaming over a device or a pipe would replace the node itself.
        if (!S_ISREG(st.st_mode))
            fail("写入", path, S_ISDIR(st.st_mode) ? systemReason(EISDIR) : kNotRegular);
        mode = st.st_mode & 07777;
        // A link stays a link: the file it points to is the one replaced. One in a held folder was
        // planted by someone else.
        struct stat lst {};
        if (::fstatat(dir_, name_.constData(), &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode)) {
            if (links == Links::Refuse || held) fail("写入", path, kLink);
            ::close(dir_);
            dir_ = openParent(QFile::encodeName(QFileInfo(path).canonicalFilePath()), name_);
            if (dir_ < 0) fail("写入", path, systemReason(errno));
        }
    }
    int fd = -1;
    if (unnamedFiles) {
        fd = ::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0 && !noUnnamedFiles(errno)) fail("写入", path, systemReason(errno));
    }
    // Only saves through named temporaries leave any behind when killed; the folder is listed
    // for them alone, not at every write into a working folder of thousands of files.
    if (fd < 0) removeStaleTemporaries(dir_);
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp_ = temporaryName(name_);
        fd = ::openat(dir_, temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        temp_.clear();
        fail("写入", path, systemReason(error));
    }
    out_ = File(fd, path, 0);
    ::fchmod(fd, mode);
}

SaveFile::~SaveFile() {
    if (!temp_.isEmpty()) ::unlinkat(dir_, temp_.constData(), 0);
    if (dir_ >= 0) ::close(dir_);
}

void SaveFile::write(const char* from, std::size_t count) {
    out_.write(from, count);
    written_ += count;
    // The disk starts on what is written while the rest is made, so that the commit's flush finds
    // little left to wait for; a hint only, the flush still waits for every byte.
    if (flush_ == Flush::ToDisk && written_ - sent_ >= kSendToDisk) {
        ::sync_file_range(out_.fd_, off_t(sent_), off_t(written_ - sent_), SYNC_FILE_RANGE_WRITE);
        sent_ = written_;
    }
}

void SaveFile::writeAt(std::uint64_t offset, const char* from, std::size_t count) {
    out_.writeAt(offset, from, count);
}

void SaveFile::useUnnamedFiles(bool use) { unnamedFiles = use; }

void SaveFile::nameTemporary() {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(out_.fd_);
    for (int tries = 0; tries < 100; ++tries) {
        QByteArray name = temporaryName(name_);
        int r = ::linkat(AT_FDCWD, self.constData(), dir_, name.constData(), AT_SYMLINK_FOLLOW);
        // Without /proc, only a process allowed to link any open file can name it.
        if (r != 0 && errno == ENOENT) r = ::linkat(out_.fd_, "", dir_, name.constData(), AT_EMPTY_PATH);
        if (r == 0) {
            temp_ = std::move(name);
            return;
        }
        if (errno != EEXIST) break;
    }
    fail("写入", target_, systemReason(errno));
}

void SaveFile::commit() {
    if (flush_ == Flush::ToDisk) out_.sync();
    // An unnamed file gets a name only now that it is whole.
    if (temp_.isEmpty()) nameTemporary();
    out_.close();
    if (::renameat(dir_, temp_.constData(), dir_, name_.constData()) != 0)
        fail("写入", target_, systemReason(errno));
    temp_.clear();
}

}  // namespace package
