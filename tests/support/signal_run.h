#pragma once
// A program ended by a signal part-way through its work, as a person's Ctrl+C or a logout ends it.

#include "tests/support/package_entries.h"

#include <signal.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>

// A package of one entry of `size` zero bytes (after the entries `before`), sparse on disk: unpacking
// it takes long enough to be interrupted, and writes real bytes while it runs.
inline void WriteLongPackage(const QString& path, qint64 size, const QByteArray& before = {}) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QByteArray head = before + RawEntryBytes("big.bin", {}, quint32(size));
    file.write(head);
    file.resize(head.size() + size);
}

// Starts `program` with `args` (and `environment` added), sends `signal` once `started()` holds, and
// waits for it to end. True when it was ended by that signal (not done before it came).
inline bool EndedBySignalPartWay(const QString& program, const QStringList& args,
                                 const QProcessEnvironment& environment, const std::function<bool()>& started,
                                 int signal) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, args);
    if (!p.waitForStarted(30000)) return false;
    QElapsedTimer waited;
    waited.start();
    while (!started() && p.state() == QProcess::Running && waited.elapsed() < 60000) QThread::usleep(200);
    if (p.state() != QProcess::Running) return false;
    ::kill(pid_t(p.processId()), signal);
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::CrashExit && p.exitCode() == signal;
}
