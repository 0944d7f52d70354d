/*
 * Empties registered folders when a terminating signal arrives, then ends the process by that
 * signal. The first RemovedOnSignal sets up the handlers and a detached thread; living objects
 * keep their paths in one list under foldersLock. The thread does the work because a handler may
 * not lock or allocate.
 */
#include "common/program/removed_on_signal.h"

#include <fcntl.h>
#include <ftw.h>
#include <pthread.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace program {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::mutex foldersLock;
std::vector<std::string> folders;  // by every living RemovedOnSignal
int signalPipe[2] = {-1, -1};

void onSignal(int signal) {
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const unsigned char c = static_cast<unsigned char>(signal);
    (void)!::write(signalPipe[1], &c, 1);
    errno = saved;
}

int removeEntry(const char* path, const struct stat*, int, FTW*) {
    ::remove(path);
    // Zero keeps nftw walking past an entry that could not be removed.
    return 0;
}

void removeTree(const std::string& path) {
    // Moved out of its place first: the program, still running, can make nothing more in it by
    // its path while it is emptied.
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string aside = parent + '.' + path.substr(slash + 1) + ".removing-" + std::to_string(::getpid());
    // "/tmp/x" becomes "/tmp/.x.removing-<pid>", in the same parent so that a plain rename will
    // do. If that fails, the tree is emptied where it stands.
    const std::string& gone = ::rename(path.c_str(), aside.c_str()) == 0 ? aside : path;
    ::nftw(gone.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The default action must be back and the signal unblocked before raise; _exit is the fallback.
[[noreturn]] void endBy(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void watch() {
    for (;;) {
        unsigned char signal = 0;
        const ssize_t n = ::read(signalPipe[0], &signal, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return;
        {
            // Constructors and destructors wait here while the folders go.
            std::lock_guard<std::mutex> guard(foldersLock);
            for (const std::string& path : folders) removeTree(path);
        }
        endBy(signal);
    }
}

void start() {
    if (::pipe2(signalPipe, O_CLOEXEC) != 0) return;
    bool handled = false;
    for (int s : kSignals) {
        struct sigaction now {};
        if (sigaction(s, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        handled = sigaction(s, &action, nullptr) == 0 || handled;
    }
    if (handled) std::thread(watch).detach();
}

}  // namespace

RemovedOnSignal::RemovedOnSignal(const QString& path) : path_(QFile::encodeName(path).toStdString()) {
    static std::once_flag started;
    std::call_once(started, start);
    std::lock_guard<std::mutex> guard(foldersLock);
    folders.push_back(path_);
}

RemovedOnSignal::~RemovedOnSignal() {
    std::lock_guard<std::mutex> guard(foldersLock);
    // Erases one entry, so another object on the same path keeps its own.
    const auto it = std::find(folders.begin(), folders.end(), path_);
    if (it != folders.end()) folders.erase(it);
}

}  // namespace program
