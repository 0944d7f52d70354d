#pragma once
// Starting other programs and opening folders in the desktop's file browser, behind one
// replaceable object so that tests can record what would have been started.

#include <QString>
#include <QStringList>

namespace ui {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts `program` with `arguments`, each one argument as given (no shell), without waiting.
    // False when it could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
    // Opens `folder` in the desktop's file browser. False when that failed.
    virtual bool openFolder(const QString& folder) = 0;
};

// The launcher in use: the real one unless a test installed another.
Launcher& launcher();
// Installs `l` (not owned); nullptr brings the real one back.
void setLauncher(Launcher* l);

}  // namespace ui
