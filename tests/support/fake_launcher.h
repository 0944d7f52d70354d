#pragma once
// A program launcher that records what would have been started instead of starting it.

#include "common/ui/launcher.h"

#include <QString>
#include <QStringList>
#include <vector>

// Installed for its lifetime.
class FakeLauncher : public ui::Launcher {
public:
    FakeLauncher() { ui::setLauncher(this); }
    ~FakeLauncher() override { ui::setLauncher(nullptr); }

    struct Start {
        QString program;
        QStringList arguments;
    };
    std::vector<Start> started;
    QStringList opened;
    bool startProgram(const QString& program, const QStringList& arguments) override {
        started.push_back({program, arguments});
        return true;
    }
    bool folderOpens = true;  // false: as with no file browser on the desktop
    bool openFolder(const QString& folder) override {
        opened << folder;
        return folderOpens;
    }
};
