#pragma once
// File names for the parts of a received message, under the rule for every file of a message:
// a bare name (no folder part, no control character, at most 255 bytes) that code page 936 can
// spell, unique whatever the case of its letters.

#include <QHash>
#include <QSet>
#include <QString>

namespace message_import {

// The extension a file of `contentType` gets when its name has none: ".jpg" for "image/jpeg",
// ".bin" for a type messages do not carry.
QString ExtensionFor(const QString& contentType);

// `wanted` made into a bare file name: its last path part (after "/", "\" or ":"), percent
// escapes decoded, control characters and characters that code page 936 or Windows cannot hold
// replaced by "_", leading dots and spaces dropped, cut to 255 bytes keeping its extension; empty
// when nothing usable is left.
QString SafeFileName(const QString& wanted);

// Hands out the names of one message's files, each once.
class PartNames {
public:
    // What a name must end with.
    enum class Ending {
        Smil,     // ".smil": the editor finds its document by it
        NotSmil,  // the type's extension when it has none, but never ".smil": no other file may
                  // pass for the document
    };
    // The first usable name of `candidates` (or, when none is usable, "part" + `number`), its
    // ending made as `ending` says, made unique by "_2", "_3", ... before the extension. A text
    // ends as its type says, whatever it was named: ".html" for text/html (after ".`charset`" when
    // one is given), never ".html" or ".htm" for text/plain.
    QString take(const QStringList& candidates, int number, const QString& contentType, Ending ending,
                 const QString& charset = {});
    // Takes `name` as it is if no file has it yet (whatever the case), else as `take` would.
    QString takeUnique(const QString& name);

private:
    QSet<QString> taken_;               // folded to lower case
    QHash<QString, int> nextSuffix_;  // a wanted name, folded, to the suffix to try next
};

}  // namespace message_import
