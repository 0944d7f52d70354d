#pragma once
// The folder a target writes its files into on every input: in memory where the machine has a
// tmpfs at /dev/shm, so that each input costs system calls, not disk writes.

#include <QDir>
#include <QTemporaryDir>

inline QTemporaryDir& ScratchFolder(const char* target) {
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/%1-XXXXXX").arg(QLatin1String(target))
                                    : QDir::tempPath() +
                                          QStringLiteral("/%1-XXXXXX").arg(QLatin1String(target)));
    return folder;
}
