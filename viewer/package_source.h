#pragma once
// A message opened for showing: a package read where it lies, a received message imported into a
// package file in a private temporary folder, which goes with it; clips are written there when
// they are played.

#include "common/message/message.h"
#include "common/program/removed_on_signal.h"

#include <QDir>
#include <QHash>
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
    QString path;                                      // the package file
    std::shared_ptr<const mms::MessageSource> source;  // where the media are read
    QString tempParent;                                // where the private folder goes
    // A received message's package, clips to play; made when first needed, removed with this object
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<program::RemovedOnSignal> removal;  // and by SIGTERM, SIGINT or SIGHUP meanwhile
    QString document;                       // the entry the document came from; empty when made
    QString subject;                        // a received message's subject; a package has none
    mms::Message message;

    // The private folder, ending with "/", made the first time it is asked for; empty, with the
    // reason in `folder->errorString()`, when it cannot be made.
    QString mediaFolder();
    // Frame `index` with the files a player opens for its sound and videos: entries of a package
    // are written into the private folder the first time they are asked for. A clip that cannot
    // be written keeps no file and shows as one that is missing.
    mms::Frame playable(int index);
    // Every frame so, for an export that plays them all.
    mms::Message playableMessage();

private:
    QHash<int, QString> written_;  // by entry
};

// Opens the package at `path` where it lies (its entries walked with the bounds checks and rules for
// names of the editor's reader), or imports the received message there (an MMS PDU or a MIME
// message, told by its content) as a package in a new private folder under `tempParent`, and reads its
// message through the message core. Nothing is written anywhere else. Throws ViewerError for a missing or
// broken package; the private folder is gone by then. Ended by SIGTERM, SIGINT or SIGHUP while it is open, a
// program without a handler of its own for them removes the folder first.
OpenedPackage OpenPackage(const QString& path, const QString& tempParent = QDir::tempPath());
