#pragma once
// What the editor learns at start: its own folder and the command line.

#include <QString>
#include <QStringList>

class TGlobal {
public:
    // Reads the program's folder from `programPath` and the first argument, if any, of `arguments`
    // (the arguments after the program name); finds where working folders go.
    TGlobal(const QString& programPath, const QStringList& arguments);

    int IsCmd = 0;         // 1 when started with at least one argument
    QString AppPath;       // the program's folder, ending with "/"
    QString WorkRoot;      // where the working folder is made, ending with "/"
    QString TmsFileName;   // the package the reader unpacks; Open sets it
    QString StartPackage;  // the package named on the command line, opened at start
    QString SettingsFile;  // what the editor remembers for its user: recent packages, dialog folders
};

// The one global object; created before the main window, lives until the process ends.
TGlobal& Global();
// Installs the global object (start-up and tests); the caller keeps it alive.
void SetGlobal(TGlobal* global);
