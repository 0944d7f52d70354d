/*
 * Hands out the launcher through a pointer that starts at a static Qt-backed object, so a
 * replacement affects later launcher() calls, not references already held.
 */
#include "common/ui/launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace ui {

namespace {

class RealLauncher : public Launcher {
public:
    bool startProgram(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
    bool openFolder(const QString& folder) override {
        // fromLocalFile() keeps characters such as "#" in a folder name part of the path.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
};

RealLauncher realLauncher;
Launcher* current = &realLauncher;

}  // namespace

Launcher& launcher() { return *current; }
void setLauncher(Launcher* l) { current = l ? l : &realLauncher; }

}  // namespace ui
