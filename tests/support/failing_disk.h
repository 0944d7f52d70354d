#pragma once
// Writes that stop part-way, as a full disk or a quota stops them: a file-size limit with SIGXFSZ
// ignored (the write fails with EFBIG after the bytes that fit) and, where the machine lets a test
// mount one, a small filesystem that fills up (ENOSPC).

#include <sys/mount.h>
#include <sys/resource.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <csignal>
#include <cstring>

// Caps the size of every file this process writes while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*handler_)(int) = nullptr;
};

// A 64 KiB tmpfs over `folder` while it lives; mounted() is false where mounting is not allowed.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : folder_(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

// The two ways a write stops part-way, with the system's words for each.
enum class Stop { FileSizeLimit, FullDisk };
inline const char* StopName(Stop s) { return s == Stop::FileSizeLimit ? "file-size limit" : "full disk"; }
inline QString StopReason(Stop s) {
    return QString::fromLocal8Bit(std::strerror(s == Stop::FileSizeLimit ? EFBIG : ENOSPC));
}
