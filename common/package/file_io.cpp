#include "common/package/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace package {

namespace {

const QString kNotRegular = QStringLiteral("不是普通文件");
const QString kLink = QStringLiteral("是符号链接, 不跟随它");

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

int openFd(const QByteArray& path, int flags, Links links) {
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    int fd;
    do fd = ::open(path.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

mode_t newFileMode() {
    // umask can only be read by setting it; set it straight back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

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
    const int fd = openFd(QFile::encodeName(path), O_RDONLY, links);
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
    const int fd = openFd(QFile::encodeName(path), O_WRONLY | O_CREAT, links);
    if (fd < 0) package::fail("写入", path, openReason(errno, links));
    File file(fd, path, 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0) file.fail("写入", errno);
    const QString fault = typeFault(st);
    if (!fault.isEmpty()) package::fail("写入", path, fault);
    if (st.st_size != 0 && ::ftruncate(fd, 0) != 0) file.fail("写入", errno);
    return file;
}

std::size_t File::read(char* to, std::size_t max) {
    std::size_t got = 0;
    while (got < max) {
        const ssize_t n = ::read(fd_, to + got, std::min<std::size_t>(max - got, SSIZE_MAX));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("读取", errno);
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    return got;
}

std::size_t File::readAt(std::uint64_t offset, char* to, std::size_t max) const {
    std::size_t got = 0;
    while (got < max) {
        const ssize_t n =
            ::pread(fd_, to + got, std::min<std::size_t>(max - got, SSIZE_MAX), off_t(offset + got));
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

void File::sync() {
    if (::fdatasync(fd_) != 0) fail("写入", errno);
}

void File::close() {
    if (fd_ < 0) return;
    const int r = ::close(std::exchange(fd_, -1));
    // After EINTR the descriptor is gone all the same on Linux, and nothing was lost.
    if (r != 0 && errno != EINTR) fail("写入", errno);
}

SaveFile::SaveFile(const QString& path, Links links, Flush flush) : target_(path), flush_(flush) {
    QByteArray& real = real_;
    real = QFile::encodeName(path);
    mode_t mode = newFileMode();
    struct stat st {};
    if (::stat(real.constData(), &st) == 0) {
        // Renaming over a device or a pipe would replace the node itself.
        if (!S_ISREG(st.st_mode))
            fail("写入", path, S_ISDIR(st.st_mode) ? systemReason(EISDIR) : kNotRegular);
        mode = st.st_mode & 07777;
        // A link stays a link: the file it points to is the one replaced.
        struct stat lst {};
        if (::lstat(real.constData(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            if (links == Links::Refuse) fail("写入", path, kLink);
            real = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        }
    }
    const QByteArray name = real.mid(real.lastIndexOf('/') + 1);
    temp_ = real.left(real.size() - name.size()) + '.' + name + ".XXXXXX";
    const int fd = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        temp_.clear();
        fail("写入", path, systemReason(error));
    }
    out_ = File(fd, path, 0);
    ::fchmod(fd, mode);
}

SaveFile::~SaveFile() {
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
}

void SaveFile::write(const char* from, std::size_t count) { out_.write(from, count); }

void SaveFile::commit() {
    if (flush_ == Flush::ToDisk) out_.sync();
    out_.close();
    if (::rename(temp_.constData(), real_.constData()) != 0) fail("写入", target_, systemReason(errno));
    temp_.clear();
}

}  // namespace package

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
