#pragma once
// Temporary folders that go when the program is ended part-way by SIGTERM, SIGINT or SIGHUP.

#include <QString>
#include <string>

namespace program {

// While it lives, the folder at `path` and everything in it is removed if the process is ended by
// SIGTERM, SIGINT or SIGHUP; the process then ends by that signal as it would have. The handler
// only writes the signal's number to a pipe; a thread of its own does the removing. A signal the
// program handles itself (a window that quits on it) or ignores is left as it is. Removing the
// folder on an ordinary return stays its owner's job.
class RemovedOnSignal {
public:
    explicit RemovedOnSignal(const QString& path);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

private:
    std::string path_;
};

}  // namespace program
