#pragma once
// A package opened for showing: unpacked into a private temporary folder, which goes with it.

#include "common/message/message.h"
#include "common/program/removed_on_signal.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

// A package that cannot be shown; the message names the file and the reason.
class ViewerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OpenedPackage {
    QString path;                           // the package file
    std::unique_ptr<QTemporaryDir> folder;  // its entries; removed with this object
    std::unique_ptr<program::RemovedOnSignal> removal;  // and by SIGTERM, SIGINT or SIGHUP meanwhile
    QString document;                       // the entry the document came from; empty when made
    QString subject;                        // a received message's subject; a package has none
    mms::Message message;

    // The folder of the entries, ending with "/".
    QString mediaFolder() const { return folder->path() + u'/'; }
};

// Unpacks the package at `path` (or imports the received message there: an MMS PDU or a MIME
// message, told by its content) into a new private folder under `tempParent` (with the editor's
// reader: its bounds checks and its rules for names) and reads its message through the message
// core. Nothing is written anywhere else. Throws ViewerError for a missing or broken package; the
// private folder is gone by then. Ended by SIGTERM, SIGINT or SIGHUP while it is open, a program
// without a handler of its own for them removes the folder first.
OpenedPackage OpenPackage(const QString& path, const QString& tempParent = QDir::tempPath());
