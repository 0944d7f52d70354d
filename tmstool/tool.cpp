/*
 * Runs one tmstool command and gives back its exit status. Run picks the command by the first
 * argument, parse sorts the rest into positional arguments and options, and the command's function
 * checks them, opens the message, calls the code that does the work and prints the result. Errors
 * travel up as exceptions to Run, which turns them into one line on err and status 2. Commands
 * check their arguments before they write, and pack, fit and unpack put their results in place as
 * the last step, so that a failure on the way leaves the target as it was.
 */
#include "tmstool/tool.h"

#include "common/codepage/codepage.h"
#include "common/codepage/escaped_text.h"
#include "common/message/check.h"
#include "common/message/import/message_import.h"
#include "common/package/file_io.h"
#include "common/package/package_files.h"
#include "common/package/package_format.h"
#include "common/package/package_reader.h"
#include "common/picture/fit.h"
#include "common/program/modules.h"
#include "common/program/removed_on_signal.h"
#include "tmstool/export.h"
#include "tmstool/import.h"
#include "tmstool/merge.h"
#include "tmstool/send.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace tmstool {

namespace {

// The tool's own texts, in the user's language when a catalogue for it is loaded.
QString text(const char* source) { return QCoreApplication::translate("tmstool", source); }

// QT_TRANSLATE_NOOP just marks the literal for the catalogue; the lookup happens in text() when it
// is printed. The whole literal is the lookup key, so a change to one character here loses its
// translation until the catalogue is updated.
const char* const kUsage = QT_TRANSLATE_NOOP(
    "tmstool",
    "usage: tmstool COMMAND [OPTION]... ARG...\n"
    "\n"
    "commands:\n"
    "  list PKG [--json]                  the entries of a package with their sizes\n"
    "  pack OUT.tms FILE...               a package of the files, in that order\n"
    "  unpack PKG DIR [--force]           the entries of a package into a folder\n"
    "  check PKG [--budget SIZE]          whether the message would be taken by phones\n"
    "  fit --budget SIZE IN.tms OUT.tms   the message under SIZE bytes, its pictures and clips\n"
    "                                     re-encoded\n"
    "  export PKG --mms OUT.mms|--mime OUT.eml [--to NUMBER]... [--subject TEXT]\n"
    "                                     the message as a standard MMS or MIME message\n"
    "  export PKG --mm7 OUT.xml [--vasp-id ID --vas-id ID --to NUMBER]...\n"
    "                                     the message as an MM7 SubmitReq\n"
    "  import IN.mms|IN.eml|IN.xml OUT.tms\n"
    "                                     a received MMS PDU, MIME message or MM7 request as a package\n"
    "  send PKG --mm7 URL|--mmsc URL --to NUMBER...\n"
    "                                     the message to an MM7 gateway or an MMSC\n"
    "  merge TEMPLATE.tms DATA.csv OUTDIR one message for every row of a table\n"
    "\n"
    "'tmstool COMMAND --help' describes a command; 'tmstool --version' gives the version.\n");

const char* const kListHelp = QT_TRANSLATE_NOOP(
    "tmstool",
    "usage: tmstool list PKG [--json]\n"
    "Lists the entries of the package PKG in order: size in bytes and name, then the total of the\n"
    "contents, then the package's own size as a phone counts it (names and lengths included), in\n"
    "bytes and in kilobytes of 1024 bytes, rounded up.\n"
    "PKG may also be a received message (an MMS PDU or a MIME message, told by its content):\n"
    "its subject, sender and date come first, then the files a package of it would hold, and\n"
    "the size of that package.\n"
    "  --json   one JSON object: {\"package\", \"entries\": [{\"name\", \"size\", \"offset\"}], "
    "\"total\", \"packageBytes\"}\n"
    "           and for a received message \"subject\", \"from\" and \"date\"\n"
    "A package's subject, the title its SMIL document keeps, comes first too.\n");

const char* const kPackHelp = QT_TRANSLATE_NOOP(
    "tmstool",
    "usage: tmstool pack OUT.tms FILE...\n"
    "Writes a package of the FILEs in the order given, each entry named by the file's name\n"
    "(code page 936), exactly as the package assembler does, without its limit of ten files.\n"
    "OUT.tms is replaced only once the whole package is written.\n");

const char* const kUnpackHelp = QT_TRANSLATE_NOOP(
    "tmstool",
    "usage: tmstool unpack PKG DIR [--force]\n"
    "Writes every entry of PKG into the folder DIR under its name, with the editor's rules:\n"
    "names with a folder part, control characters or bytes that are not GBK are refused, and\n"
    "nothing is written outside DIR. Nothing is written at all unless the whole package is good.\n"
    "DIR is made when missing (and removed again when the package is refused) and must be empty\n"
    "unless --force is given; with --force, files of the same names are replaced and other files\n"
    "stay.\n");

const char* const kCheckHelp = QT_TRANSLATE_NOOP(
    "tmstool",
    "usage: tmstool check PKG [--budget SIZE]\n"
    "Reports, one finding a line with its frame and item, whether the document parses, every src\n"
    "is in the package and every entry is used, every region lies inside the root layout, every\n"
    "frame has a positive duration and every file holds a format an MMS message can carry (told\n"
    "by content). Then the message's size and the smallest OMA MMS content class it fits (Text,\n"
    "Image Basic, Image Rich, Video Basic, Video Rich, Megapixel), and why it fits no smaller one.\n"
    "Notes say what phones lose without it being an error, such as the texts' fonts and colours.\n"
    "  --budget SIZE  also an error when the package is larger than SIZE bytes (300K, 1M, 307200)\n"
    "PKG may also be a received message (an MMS PDU or a MIME message), checked as it imports.\n"
    "Exit status: 0 conforms to a class, 1 warnings only, 2 errors.\n");

// Statuses 0 and 1 come from the end of fit(), by whether the budget was reached; status 2 comes
// from Run when an exception ends the command.
const char* const kFitHelp = QT_TRANSLATE_NOOP(
    "tmstool",
    "usage: tmstool fit --budget SIZE [--pictures-only] [--trim] IN.tms OUT.tms\n"
    "Writes the message of IN.tms to OUT.tms no larger than SIZE bytes (300K, 300k, 1M: 1024\n"
    "bytes a K; 307200) as a phone counts the package.\n"
    "Video and audio first become what the smallest content class of SIZE carries: sound AMR-NB\n"
    "(8 kHz mono), video 3GP with H.263 (MPEG-4 Part 2 where the class takes it, from 300K up)\n"
    "at 128x96, 176x144 or 352x288, the largest that fits its region, the picture letterboxed\n"
    "(cut for a region that slices, stretched for one that fills), with AMR-NB sound.\n"
    "Then, while over SIZE, the biggest saving first: pictures down to the largest region each is\n"
    "shown in; the clips' bit rates (video from the bytes left and the clip's length, sound from\n"
    "12.2 down to 4.75 kbit/s); JPEG qualities from 85 down to 40; video frame rates down to\n"
    "5 fps; video sizes down to 128x96; pictures smaller than their region (said in the report).\n"
    "Proportions are kept; a JPEG comes out upright with no EXIF orientation; a PNG stays PNG;\n"
    "GIF (animated ones too) and WBMP pictures and MIDI sound stay as they are. A file is replaced\n"
    "only by fewer bytes, except a clip converted to a phone format. File names and every other\n"
    "entry stay the same. Prints what was changed: sizes, formats and bit rates.\n"
    "  --pictures-only  leaves video and audio as they are\n"
    "  --trim           cuts a clip still too long at the lowest settings to the length that fits\n"
    "OUT.tms is replaced only once it is whole. When SIZE cannot be reached it still gets the\n"
    "smallest package the settings allow; the report names the biggest files left and the length\n"
    "at which a clip would fit.\n"
    "IN.tms may also be a received message (an MMS PDU or a MIME message), fitted as the package\n"
    "its import would write.\n"
    "Exit status: 0 under SIZE, 1 written but still over SIZE, 2 bad input (nothing written).\n");

// The defaults named in this text are set elsewhere and have to be kept in step: message class and
// priority are the first entries of the lists in mm7Submit, and the schema is the first one
// Mm7Schemas() gives.
const char* const kExportHelp = QT_TRANSLATE_NOOP(
    "tmstool",
    "usage: tmstool export PKG --mms OUT.mms [--to NUMBER]... [--subject TEXT]\n"
    "       tmstool export PKG --mime OUT.eml [--to NUMBER]... [--subject TEXT]\n"
    "--mms writes an m-send-req PDU (MMS encapsulation 1.2) for an MMS gateway; --mime writes a\n"
    "MIME multipart/related message for MM7 and e-mail gateways. The SMIL part comes first and\n"
    "is made standard: colours as #RRGGBB, lengths in pixels or percent, durations in ms, only\n"
    "the MMS SMIL profile. Text is sent as UTF-8; every part gets its content type by content,\n"
    "a Content-ID and a Content-Location. Files the document does not show go as attachments.\n"
    "  --to NUMBER     a recipient: a phone number (sent as NUMBER/TYPE=PLMN) or an e-mail address\n"
    "  --subject TEXT  the subject; without it, the title the message's SMIL document keeps\n"
    "\n"
    "       tmstool export PKG --mm7 OUT.xml [--vasp-id ID] [--vas-id ID] [--to NUMBER]... [MM7 OPTION]...\n"
    "--mm7 writes an MM7 SubmitReq (3GPP TS 23.140) as a content provider submits it: the SOAP 1.1\n"
    "envelope, then the MIME message above, in one multipart/related of type text/xml; the file's\n"
    "header gives the Content-Type of the HTTP request. Recipients and the sender are phone\n"
    "numbers, short codes (3 to 6 digits) or e-mail addresses.\n"
    "  --vasp-id ID, --vas-id ID   the content provider and its service\n"
    "  --from ADDRESS              SenderAddress\n"
    "  --cc ADDRESS, --bcc ADDRESS more recipients\n"
    "  --service-code CODE, --linked-id ID\n"
    "  --message-class CLASS       Personal, Informational (the default), Advertisement or Auto\n"
    "  --priority PRIORITY         Low, Normal (the default) or High\n"
    "  --delivery-report, --read-reply  ask for them\n"
    "  --mm7-version SCHEMA        REL-6-MM7-1-4 (the default, MM7Version 6.8.0), REL-5-MM7-1-2 or\n"
    "                              REL-5-MM7-1-0 (MM7Version 5.3.0)\n"
    "Exit status: 0 sent whole, 1 a file that cannot go left out (named), 2 bad input (nothing written).\n");

// The 60 seconds named here are the fallback written in send(), which also limits the value to 1
// to 3600.
const char* const kSendHelp = QT_TRANSLATE_NOOP(
    "tmstool",
    "usage: tmstool send PKG --mm7 URL --vasp-id ID --vas-id ID --to NUMBER... [MM7 OPTION]...\n"
    "                        [--user NAME [--password-file FILE]]\n"
    "       tmstool send PKG --mmsc URL [--proxy HOST:PORT] --to NUMBER...\n"
    "Posts the message once: --mm7 as an MM7 SubmitReq (as export --mm7 writes it, with\n"
    "SOAPAction: \"\"), printing the SubmitRsp's StatusCode, StatusText and MessageID; --mmsc as an\n"
    "m-send-req (application/vnd.wap.mms-message), printing the m-send-conf's X-Mms-Response-Status\n"
    "and Message-ID. The subject is --subject TEXT, else the title the message keeps.\n"
    "  --user NAME           HTTP Basic authentication; the password is the first line of\n"
    "                        --password-file FILE (which only its owner may read), else the\n"
    "                        environment variable TMSTOOL_PASSWORD; never on the command line\n"
    "  --cacert FILE         trust this authority for the gateway's certificate instead of the\n"
    "                        system's; a certificate that fails is always refused\n"
    "  --timeout SECONDS     how long the whole exchange may take (60)\n"
    "MM7 options as for export --mm7 (tmstool export --help).\n"
    "Exit status: 0 the gateway took the message (MM7 1000 or 1100, MM1 Ok), 1 it answered\n"
    "otherwise or not as asked, 2 bad input, or the request never reached the gateway or no\n"
    "answer came (name, connection, TLS, timeout); nothing is sent twice.\n");

// A command line that cannot be run: said on one line with the usage hint.
class UsageError : public std::runtime_error {
public:
    // The text is kept as UTF-8, which is how Run reads what() back, so file names in any script
    // survive the trip through std::runtime_error.
    explicit UsageError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// What parse makes of a command line. It checks spelling and missing values only; how many
// arguments there must be, which options exclude each other and what a value may be is up to each
// command.
struct Arguments {
    // In the order typed, which pack relies on for the order of its entries.
    QStringList positional;
    QHash<QString, QStringList> options;  // option -> values (flags get one empty value)
    // Setting this does not stop the parsing, so an unknown option beside --help is still an
    // error.
    bool help = false;
};

// Splits `args` by the options `command` knows; those in `withValue` take the next argument.
Arguments parse(const QString& command, const QStringList& args, const QStringList& flags,
                const QStringList& withValue) {
    // With --budget in `withValue`, the arguments "a.tms --budget 300K -- -b.tms" give the
    // positional a.tms and -b.tms, and --budget with the one value 300K. Options are matched
    // whole, so "--budget=300K" is an unknown option.
    Arguments a;
    bool onlyPositional = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone "-" is positional, and so is everything after "--", which is how a file whose
        // name starts with a dash can be given.
        if (onlyPositional || !arg.startsWith(u'-') || arg == u"-") {
            a.positional << arg;
        } else if (arg == u"--") {
            onlyPositional = true;
        } else if (arg == u"--help" || arg == u"-h") {
            a.help = true;
        } else if (flags.contains(arg)) {
            // The empty value makes contains() true for the flag, which is how the commands ask
            // for it; a repeated flag changes nothing for them.
            a.options[arg] << QString();
        } else if (withValue.contains(arg)) {
            if (i + 1 >= args.size())
                throw UsageError(
                    QCoreApplication::translate("tmstool", "%1: %2 needs a value").arg(command, arg));
            // The next argument is taken whatever it looks like, so "--budget --trim" makes
            // "--trim" the value. Values of a repeated option pile up, which lets --to be given
            // many times and lets other options notice that they were given twice.
            a.options[arg] << args[++i];
        } else {
            throw UsageError(
                QCoreApplication::translate("tmstool", "%1: unknown option %2").arg(command, arg));
        }
    }
    return a;
}

// A negative `most` means no upper limit, as pack uses it.
void expectCount(const QString& command, const Arguments& a, qsizetype least, qsizetype most) {
    if (a.positional.size() < least)
        throw UsageError(QCoreApplication::translate("tmstool", "%1: missing arguments").arg(command));
    // Positions count from 0, so positional[most] is the first one too many: with most = 1 and two
    // arguments it names the second.
    if (most >= 0 && a.positional.size() > most)
        throw UsageError(QCoreApplication::translate("tmstool", "%1: unexpected argument %2")
                             .arg(command, a.positional[most]));
}

// The package's bytes as a phone counts them; for a received message, those of the package it
// would become.
qint64 packageSize(const mms::MessageSource& source) {
    // A package on disk already holds its names and lengths, so the file size is the answer. A
    // received message has no such file, and the size is added up from what each entry would take
    // in a package, name included.
    if (!source.isReceived()) return QFileInfo(source.path()).size();
    qint64 bytes = 0;
    for (const mms::Entry& e : source.entries()) bytes += mms::PackageEntryBytes(e.name, e.size);
    return bytes;
}

int list(const Arguments& a, QTextStream& out) {
    expectCount(QStringLiteral("list"), a, 1, 1);
    const mms::MessageSource pkg = mms::MessageSource::open(a.positional[0]);
    const mms::Envelope& envelope = pkg.envelope();
    const QString subject = mms::ReadTitle(pkg);
    qint64 total = 0;
    // The contents alone, without names and lengths, which is why it differs from packageBytes
    // below.
    for (const mms::Entry& e : pkg.entries()) total += e.size;
    const qint64 packageBytes = packageSize(pkg);
    // Files the document does not show are the message's all the same: they are marked, not hidden.
    QHash<int, QString> attachments;
    // Kept by entry number and not by name, since a package may hold the same name twice.
    for (const mms::Attachment& at : mms::ReadMessage(pkg).attachments)
        attachments.insert(at.entry, at.contentType);
    if (a.options.contains(QStringLiteral("--json"))) {
        QJsonArray entries;
        for (int i = 0; i < int(pkg.entries().size()); ++i) {
            const mms::Entry& e = pkg.entries()[std::size_t(i)];
            QJsonObject entry{{QStringLiteral("name"), e.name},
                              {QStringLiteral("size"), e.size},
                              {QStringLiteral("offset"), e.offset}};
            // The key appears only on entries the document does not show, so its presence is the
            // mark and its value the content type.
            if (attachments.contains(i)) entry.insert(QStringLiteral("attachment"), attachments.value(i));
            entries.append(entry);
        }
        QJsonObject root{{QStringLiteral("package"), pkg.path()},
                         {QStringLiteral("entries"), entries},
                         {QStringLiteral("total"), total},
                         {QStringLiteral("packageBytes"), packageBytes}};
        // A received message gets a subject even when it is empty, so readers of the JSON can
        // count on the key; a package without a title has no such key.
        if (pkg.isReceived() || !subject.isEmpty()) root.insert(QStringLiteral("subject"), subject);
        if (pkg.isReceived()) {
            root.insert(QStringLiteral("from"), envelope.from);
            // The time is turned to UTC, so 10:00 at +08:00 is written as 02:00:00Z. A date that
            // is missing or unreadable becomes null, and the key stays.
            root.insert(QStringLiteral("date"), envelope.date.isValid()
                                                    ? QJsonValue(envelope.date.toUTC().toString(Qt::ISODate))
                                                    : QJsonValue());
        }
        out << QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
        return 0;
    }
    out << message_import::EnvelopeLines(subject, envelope.from, envelope.date);
    for (int i = 0; i < int(pkg.entries().size()); ++i) {
        const mms::Entry& e = pkg.entries()[std::size_t(i)];
        // The size goes in first, right-aligned in 12 columns. The name comes last, so that a "%1"
        // or "%2" inside it is not taken for a place to fill.
        out << QStringLiteral("%1  %2").arg(e.size, 12).arg(EscapeControls(e.name));
        if (attachments.contains(i))
            out << QCoreApplication::translate("tmstool", "  (attachment, %1: not shown by the document)")
                       .arg(EscapeControls(attachments.value(i)));
        out << u'\n';
    }
    out << QCoreApplication::translate("tmstool", "%1  total, %2 entries\n")
               .arg(total, 12)
               .arg(pkg.entries().size());
    // The kilobytes are rounded up: 1025 bytes show as 2K.
    out << QCoreApplication::translate("tmstool", "%1  package bytes as a phone counts them (%2K)\n")
               .arg(packageBytes, 12)
               .arg(mms::KilobytesUp(packageBytes));
    return 0;
}

// The entry name the assembler gives a path: its file-name part in code page 936, refused as the
// assembler refuses it.
QByteArray entryName(const QString& path) {
    // The steps go from the path to the bytes: cut off the folders, refuse a name that cannot
    // stand in a package, then convert. Each refusal names the path as the user gave it.
    const QString name = package::fileNamePart(path);
    if (name.isEmpty())
        throw ToolError(QCoreApplication::translate("tmstool", "%1: the path has no file name").arg(path));
    if (const QString fault = package::bareNameFault(name); !fault.isEmpty())
        throw ToolError(
            QCoreApplication::translate("tmstool", "%1: cannot be named in a package: %2").arg(path, fault));
    try {
        // The strict conversion throws for a character that code page 936 lacks; a substitute
        // would store the file under a name the document does not refer to.
        return codepage::toAnsiStrict(name);
    } catch (const codepage::Unrepresentable& e) {
        throw ToolError(QCoreApplication::translate("tmstool", "%1: cannot be named in a package: %2")
                            .arg(path, QString::fromUtf8(e.what())));
    }
}

int pack(const Arguments& a) {
    // One argument is enough, and the loop below then adds nothing before the commit.
    expectCount(QStringLiteral("pack"), a, 1, -1);
    // Written as the assembler writes it: straight into the file through one buffer, replacing the
    // target only once all is on disk.
    try {
        package::PackageFile out(a.positional[0]);
        // Position 0 is the target, so the files start at 1.
        for (qsizetype i = 1; i < a.positional.size(); ++i) {
            const QByteArray name = entryName(a.positional[i]);
            out.addFile({name.constData(), std::size_t(name.size())}, a.positional[i]);
        }
        // An exception from any file above skips this line, and the target stays as it was.
        out.commit();
    } catch (const package::FileError& e) {
        // Only file errors need turning into a ToolError; the one entryName throws passes through
        // this handler as it is.
        throw ToolError(QString::fromUtf8(e.what()));
    }
    return 0;
}

int unpack(const Arguments& a) {
    expectCount(QStringLiteral("unpack"), a, 2, 2);
    const QString packagePath = a.positional[0];
    const QString dirPath = a.positional[1];
    const QFileInfo dirInfo(dirPath);
    // A missing package is reported before any folder is made, so a mistyped name has no effect on
    // the disk.
    if (!QFileInfo::exists(packagePath))
        throw ToolError(QCoreApplication::translate("tmstool", "%1: no such file").arg(packagePath));
    if (dirInfo.exists() && !dirInfo.isDir())
        throw ToolError(QCoreApplication::translate("tmstool", "%1: not a folder").arg(dirPath));
    QDir dir(dirPath);
    // Hidden and system entries count as well: a folder that holds nothing but a dot file is not
    // empty.
    if (dirInfo.exists() && !a.options.contains(QStringLiteral("--force")) &&
        !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        throw ToolError(
            QCoreApplication::translate("tmstool", "%1: folder is not empty (--force writes into it anyway)")
                .arg(dirPath));
    // The outermost folder made for DIR goes again when the package is refused or the tool is ended
    // by a signal part-way: a refused package leaves no trace.
    QString made;
    // This climbs from DIR to the nearest folder that exists and keeps the last one that did not.
    // For /a/b/c with only /a present, made becomes /a/b/c, then /a/b, and the loop ends at /a. It
    // stays empty when DIR exists. A link that leads nowhere does not "exist" but is there, so the
    // isSymLink test ends the climb at it.
    for (QFileInfo up(dir.absolutePath()); !up.exists() && !up.isSymLink(); up.setFile(up.absolutePath()))
        made = up.absoluteFilePath();
    if (!dir.exists() && !QDir().mkpath(dirPath))
        throw ToolError(QCoreApplication::translate("tmstool", "%1: cannot make the folder").arg(dirPath));
    std::optional<program::RemovedOnSignal> madeRemoval;
    // Nothing is registered when DIR was there before, so a signal cannot remove a folder the user
    // already had.
    if (!made.isEmpty()) madeRemoval.emplace(made);
    // Holds `made` by reference, which works because `made` is declared earlier and so outlives
    // it. The scratch folder is declared later and is therefore destroyed first, before the folder
    // around it goes.
    struct MadeFolder {
        const QString& path;
        bool keep = false;
        // Runs on every way out, exceptions included; unless keep is set, it takes the made
        // folders with all they hold.
        ~MadeFolder() {
            if (!keep && !path.isEmpty()) QDir(path).removeRecursively();
        }
    } madeFolder{made};

    // The entries land in a scratch folder inside DIR first, so that a bad package leaves DIR as it
    // was, and are then renamed into place, which is cheap on one file system.
    QTemporaryDir scratch(dir.absoluteFilePath(QStringLiteral(".tmstool-unpack-XXXXXX")));
    if (!scratch.isValid())
        throw ToolError(QCoreApplication::translate("tmstool", "%1: cannot write into the folder: %2")
                            .arg(dirPath, scratch.errorString()));
    // The scratch folder needs a registration of its own: when DIR already existed, the one above
    // is not there to cover it.
    const program::RemovedOnSignal scratchRemoval(scratch.path());
    const UnpackResult result = UnpackPackage(packagePath, scratch.path() + u'/', FolderParts::Refused);
    // No file has been moved yet at this point, so a refused package leaves the files in DIR
    // untouched even with --force.
    if (!result) throw ToolError(QStringLiteral("%1: %2").arg(packagePath, result.error));
    QSet<QString> moved;
    // If a rename fails part-way, the files moved before it stay in a DIR that existed, while a
    // DIR made by this run goes away whole.
    for (const QString& name : result.files) {
        if (moved.contains(name)) continue;  // a repeated name was written over in the scratch folder
        const QString from = scratch.filePath(name);
        const QString to = dir.absoluteFilePath(name);
        // rename() replaces a file, or a link without following it, in one step.
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            throw ToolError(QCoreApplication::translate("tmstool", "%1: cannot write: %2")
                                .arg(to, QString::fromLocal8Bit(std::strerror(errno))));
        moved.insert(name);
    }
    // Set only after the last rename; from here on the made folders belong to the user.
    madeFolder.keep = true;
    return 0;
}

// The --budget option in bytes, if given.
std::optional<qint64> budget(const Arguments& a) {
    // An empty result means the option was not given, which check accepts and fit refuses.
    const QStringList given = a.options.value(QStringLiteral("--budget"));
    if (given.isEmpty()) return std::nullopt;
    if (given.size() > 1) throw UsageError(QCoreApplication::translate("tmstool", "--budget given twice"));
    // A negative result stands for text that is no size; "300K" gives 300 * 1024 = 307200.
    const qint64 bytes = mms::ParseByteSize(given[0]);
    if (bytes < 0)
        throw UsageError(QCoreApplication::translate("tmstool", "--budget: %1 is no size (such as 300K, 1M or 307200)")
                             .arg(given[0]));
    return bytes;
}

int check(const Arguments& a, QTextStream& out) {
    expectCount(QStringLiteral("check"), a, 1, 1);
    const mms::MessageSource source = mms::MessageSource::open(a.positional[0]);
    // The size is passed in separately because only packageSize knows how to count a received
    // message, which has no package on disk.
    mms::CheckReport report = mms::CheckMessage(mms::ReadMessage(source), source, packageSize(source));
    // Adds to the report already made, so a message over the budget is told together with its
    // other findings. It has to come before the report is printed and its exit status taken.
    if (const std::optional<qint64> limit = budget(a)) mms::CheckBudget(report, *limit);
    out << mms::FormatReport(report);
    return report.exitStatus();
}

// The fit from its module: only this command loads Qt Gui and libjpeg.
mms::FitPlan fitToBudget(const mms::MessageSource& source, qint64 packageBytes, qint64 budget,
                         const mms::FitOptions& options) {
    using Fit = bool (*)(const mms::Message&, const mms::MessageSource&, qint64, qint64,
                         const mms::FitOptions&, mms::FitPlan&, QString&);
    QString error;
    // The module gives back an untyped address, so the compiler cannot compare the two sides:
    // `Fit` must match the exported function's signature exactly, and a change to one needs the
    // same change to the other.
    const auto fit =
        reinterpret_cast<Fit>(program::ResolveModule("tmstool_fit", "FitMessageToBudget", error));
    if (!fit) throw ToolError(error);
    mms::FitPlan plan;
    // A module that cannot be loaded is a ToolError and a message that cannot be fitted a
    // MessageError; Run gives status 2 for both.
    if (!fit(mms::ReadMessage(source), source, packageBytes, budget, options, plan, error))
        throw mms::MessageError(error);
    return plan;
}

int fit(const Arguments& a, QTextStream& out) {
    expectCount(QStringLiteral("fit"), a, 2, 2);
    const std::optional<qint64> limit = budget(a);
    // budget() cannot refuse this itself, because for check the option may be left out.
    if (!limit) throw UsageError(QCoreApplication::translate("tmstool", "fit: --budget SIZE is missing"));
    // A received message is fitted as the package its import would write.
    const mms::MessageSource source = mms::MessageSource::open(a.positional[0]);
    const qint64 packageBytes = packageSize(source);
    mms::FitOptions options;
    // Video and audio are fitted unless asked otherwise, while cutting a clip short needs --trim.
    options.media = !a.options.contains(QStringLiteral("--pictures-only"));
    options.trim = a.options.contains(QStringLiteral("--trim"));
    // The whole plan, new file contents included, is ready before the output is opened, so a
    // message that cannot be fitted never touches OUT.tms.
    const mms::FitPlan plan = fitToBudget(source, packageBytes, *limit, options);

    // The input is read twice, once for the plan and once for the copy. If it differs the second
    // time the plan no longer belongs to it, and the copy is given up.
    const auto changedMeanwhile = [&] {
        return ToolError(QCoreApplication::translate("tmstool", "%1: changed while it was read").arg(source.path()));
    };
    try {
        package::PackageFile pkg(a.positional[1]);
        // Entry `i` under `name`, or a file's new bytes (and name) in the entry its name stands
        // for, the last of that name.
        const auto put = [&](std::size_t i, std::string_view name, const auto& readContent) {
            // at() is chosen for its check: an entry number beyond those read at first throws
            // std::out_of_range, which the handler below reports as a changed file.
            const QString& entry = source.entries().at(i).name;
            const auto fitted = plan.files.find(entry);
            // With pic.jpg at entries 2 and 5, find gives 5: entry 2 is copied unchanged and entry
            // 5 gets the new bytes. Without the second test both would be replaced, and the size
            // would no longer match the plan.
            if (fitted == plan.files.end() || source.find(entry) != int(i)) {
                // The content is asked for only when it is kept, so the old bytes of a replaced
                // file are not read here.
                const QByteArray content = readContent();
                pkg.add(name, {content.constData(), std::size_t(content.size())});
                return;
            }
            const auto renamed = plan.renamed.find(entry);
            // An empty newName means the file was not renamed, and the entry keeps the name bytes
            // it came with.
            const QByteArray newName =
                renamed == plan.renamed.end() ? QByteArray() : codepage::toAnsiStrict(renamed->second);
            pkg.add(newName.isEmpty() ? name : std::string_view(newName.constData(), std::size_t(newName.size())),
                    {fitted->second.constData(), std::size_t(fitted->second.size())});
        };
        // The package is walked again as raw bytes, because decoding its names and encoding them
        // anew might not give the same bytes back.
        if (source.isPackage()) {
            // The same entries with the same name bytes in the same order, copied one at a time.
            package::File in = package::File::openForReading(source.path(), package::Links::Follow);
            package::FileSource from(in);
            package::StreamWalker walker(from, std::size_t(in.size()));
            package::EntryHead head;
            // One buffer serves all entries, so the memory needed follows the largest entry and
            // not the whole package.
            QByteArray content;
            for (std::size_t i = 0; walker.next(head); ++i)
                put(i, head.name, [&] {
                    // A read may return less than asked for, hence the loop until the entry is
                    // full; 0 bytes before that means the file became shorter. The starting n = 1
                    // is a mere placeholder, and an empty entry does not enter the loop.
                    content.resize(qsizetype(head.length));
                    for (std::size_t got = 0, n = 1; got < head.length; got += n)
                        if ((n = walker.readContent(content.data() + got, head.length - got)) == 0)
                            throw changedMeanwhile();
                    return content;
                });
            // The walk has to end without an error and exactly at the end of the file; bytes left
            // over mean the file is not the one that was planned for.
            if (walker.error() || walker.position() != in.size()) throw changedMeanwhile();
        } else {
            // Import names are made for code page 936.
            for (std::size_t i = 0; i < source.entries().size(); ++i) {
                // The name must stay alive while put uses the view made from it, so it is a
                // variable and not a temporary inside the call.
                const QByteArray name = codepage::toAnsiStrict(source.entries()[i].name);
                put(i, std::string_view(name.constData(), std::size_t(name.size())),
                    [&] { return source.read(int(i)); });
            }
        }
        // The target is replaced here and not before, so a changed input or a full disk during the
        // copy leaves an existing OUT.tms alone.
        pkg.commit();
    } catch (const package::FileError& e) {
        throw ToolError(QString::fromUtf8(e.what()));
    } catch (const std::out_of_range&) {  // more entries than were read at first
        throw changedMeanwhile();
    } catch (const package::SourceEnded&) {
        throw changedMeanwhile();
    }
    // The report is printed after the commit, so it describes a file that is really there.
    out << mms::FitSummary(plan.report) << u'\n';
    for (const mms::PictureFit& p : plan.report.pictures)
        out << QStringLiteral("  %1  %2x%3 -> %4x%5%6  %7 -> %8 bytes%9\n")
                   .arg(EscapeControls(p.name))
                   .arg(p.from.width())
                   .arg(p.from.height())
                   .arg(p.to.width())
                   .arg(p.to.height())
                   .arg(p.quality > 0 ? QStringLiteral(" q%1").arg(p.quality) : QString())
                   .arg(p.before)
                   .arg(p.after)
                   .arg(p.belowRegion ? QCoreApplication::translate("tmstool", "  (below its region)")
                                      : QString());
    // One decimal is enough for a clip: 12345 ms gives "12.3".
    const auto seconds = [](qint64 ms) { return QString::number(double(ms) / 1000, 'f', 1); };
    for (const mms::ClipFit& c : plan.report.clips) {
        out << QStringLiteral("  %1  %2 -> %3  %4 -> %5 bytes  %6 -> %7 kbit/s")
                   .arg(EscapeControls(c.renamedTo.isEmpty()
                                           ? c.name
                                           : QStringLiteral("%1 -> %2").arg(c.name, c.renamedTo)),
                        c.from, c.to)
                   .arg(c.before)
                   .arg(c.after)
                   .arg(QString::number(double(c.bitrateBefore) / 1000, 'f', 1),
                        QString::number(double(c.bitrateAfter) / 1000, 'f', 1));
        // At most one remark follows a clip. With lengthMs 30000 and afterMs 12000 it reads "cut
        // from 30.0 s to 12.0 s". An uncut clip with a positive fitsAtMs gets the hint about
        // --trim, 0 says that no length would do, and a negative value adds nothing.
        if (c.afterMs < c.lengthMs)
            out << QCoreApplication::translate("tmstool", "  cut from %1 s to %2 s")
                       .arg(seconds(c.lengthMs), seconds(c.afterMs));
        else if (c.fitsAtMs > 0)
            out << QCoreApplication::translate("tmstool", "  fits at %1 s of its %2 s (--trim cuts it)")
                       .arg(seconds(c.fitsAtMs), seconds(c.lengthMs));
        else if (c.fitsAtMs == 0)
            out << QCoreApplication::translate("tmstool", "  fits at no length: the rest is over the budget");
        out << u'\n';
    }
    // The file has been written in both cases; 1 tells a script that it is still over the budget.
    return plan.report.reached ? 0 : 1;
}

// The options of a SubmitReq, taken by export and send; --to among them.
QStringList mm7Options() {
    // Each of these takes a value. An option added here is accepted by export and send alike, but
    // has no effect until mm7Submit reads it.
    return {
        QStringLiteral("--to"),           QStringLiteral("--cc"),         QStringLiteral("--bcc"),
        QStringLiteral("--from"),         QStringLiteral("--vasp-id"),    QStringLiteral("--vas-id"),
        QStringLiteral("--service-code"), QStringLiteral("--linked-id"),  QStringLiteral("--message-class"),
        QStringLiteral("--priority"),     QStringLiteral("--mm7-version")};
}
// The options without a value, kept apart because parse must know which ones do not take the next
// argument.
QStringList mm7Flags() { return {QStringLiteral("--delivery-report"), QStringLiteral("--read-reply")}; }

// Declared ahead because exportMessage uses it before its definition below.
Mm7Submit mm7Submit(const Arguments& a);

int exportMessage(const Arguments& a, QTextStream& err) {
    expectCount(QStringLiteral("export"), a, 1, 1);
    const QStringList mms = a.options.value(QStringLiteral("--mms"));
    const QStringList mime = a.options.value(QStringLiteral("--mime"));
    const QStringList mm7 = a.options.value(QStringLiteral("--mm7"));
    // Adding up the counts catches two formats, none at all and the same one given twice in a
    // single test.
    if (mms.size() + mime.size() + mm7.size() != 1)
        throw UsageError(QCoreApplication::translate(
            "tmstool", "export: give exactly one of --mms OUT.mms, --mime OUT.eml and --mm7 OUT.xml"));
    // Runs for --mms and --mime too, although they do not use the result: a wrong address or
    // priority is refused for every format, before the message is opened.
    const Mm7Submit submit = mm7Submit(a);
    const QStringList subject = a.options.value(QStringLiteral("--subject"));
    if (subject.size() > 1)
        throw UsageError(QCoreApplication::translate("tmstool", "export: --subject given twice"));

    const mms::MessageSource source = mms::MessageSource::open(a.positional[0]);
    QStringList leftOut;
    // The same parts serve all three formats; only the wrapping around them differs. Files that
    // cannot go are collected in leftOut and do not stop the export.
    const std::vector<Part> parts = BuildParts(mms::ReadMessage(source), source, &leftOut);
    Envelope envelope;
    // The plain texts go into the envelope, but mm7Submit has already refused any that is not an
    // address.
    envelope.to = a.options.value(QStringLiteral("--to"));
    // Unless given, the subject the message keeps.
    envelope.subject = subject.isEmpty() ? mms::ReadTitle(source) : subject[0];
    if (!mms.isEmpty())
        WriteMessage(mms[0], Format::Mms, envelope, parts, source);
    else if (!mime.isEmpty())
        WriteMessage(mime[0], Format::Mime, envelope, parts, source);
    else
        WriteEncoded(mm7[0], envelope, [&](const Envelope& placeholder, Output& out) {
            EncodeMm7(placeholder, submit, parts, source, out);
        });
    for (const QString& line : leftOut) err << QStringLiteral("tmstool: %1\n").arg(line);
    // The output exists either way; 1 says that something named on err is missing from it.
    return leftOut.isEmpty() ? 0 : 1;
}

// The one value of `option`, or `fallback`.
QString single(const Arguments& a, const QString& option, const QString& fallback = {}) {
    // Meant for options that make sense once. Giving one twice is an error, so neither value wins
    // unnoticed.
    const QStringList given = a.options.value(option);
    if (given.size() > 1)
        throw UsageError(QCoreApplication::translate("tmstool", "%1 given twice").arg(option));
    // The fallback stands in only for an option not given; one given as "" stays empty.
    return given.value(0, fallback);
}

// The addresses given with `option`, each a phone number, a short code or an e-mail address.
std::vector<Address> addresses(const Arguments& a, const QString& option) {
    // Keeps the order of the command line and drops no repeats. The first bad address ends the
    // command, so a message never goes to just some of the people named.
    std::vector<Address> out;
    for (const QString& text : a.options.value(option)) {
        const std::optional<Address> address = ParseAddress(text);
        if (!address)
            throw UsageError(QCoreApplication::translate(
                                 "tmstool", "%1: \"%2\" is no phone number, short code or e-mail address")
                                 .arg(option, text));
        out.push_back(*address);
    }
    return out;
}

// A value that must be one of `allowed`.
QString oneOf(const Arguments& a, const QString& option, const QStringList& allowed) {
    // The first entry of `allowed` doubles as the default, so the order of a caller's list
    // matters.
    const QString value = single(a, option, allowed.value(0));
    // The comparison minds upper and lower case: "high" is refused where "High" is meant.
    if (!allowed.contains(value))
        throw UsageError(QCoreApplication::translate("tmstool", "%1: \"%2\" is none of %3")
                             .arg(option, value, allowed.join(QStringLiteral(", "))));
    return value;
}

Mm7Submit mm7Submit(const Arguments& a) {
    Mm7Submit s;
    QStringList schemas;
    // The names are collected in the order of Mm7Schemas(), so a position in one list is the same
    // position in the other.
    for (const Mm7Schema& schema : Mm7Schemas()) schemas << QLatin1String(schema.name);
    // oneOf has thrown for a name not in the list, so indexOf finds it and the cast never sees -1.
    s.schema = Mm7Schemas()[std::size_t(schemas.indexOf(oneOf(a, QStringLiteral("--mm7-version"), schemas)))];
    s.vaspId = single(a, QStringLiteral("--vasp-id"));
    s.vasId = single(a, QStringLiteral("--vas-id"));
    // --from goes through addresses and not single, so the sender is held to the same forms as the
    // recipients. Without it the sender stays as Mm7Submit sets it.
    if (const std::vector<Address> from = addresses(a, QStringLiteral("--from")); !from.empty()) {
        if (from.size() > 1) throw UsageError(QCoreApplication::translate("tmstool", "--from given twice"));
        s.sender = from.front();
    }
    s.to = addresses(a, QStringLiteral("--to"));
    s.cc = addresses(a, QStringLiteral("--cc"));
    s.bcc = addresses(a, QStringLiteral("--bcc"));
    s.serviceCode = single(a, QStringLiteral("--service-code"));
    s.linkedId = single(a, QStringLiteral("--linked-id"));
    // The default first.
    s.messageClass = oneOf(a, QStringLiteral("--message-class"),
                           {QStringLiteral("Informational"), QStringLiteral("Personal"),
                            QStringLiteral("Advertisement"), QStringLiteral("Auto")});
    s.priority = oneOf(a, QStringLiteral("--priority"),
                       {QStringLiteral("Normal"), QStringLiteral("Low"), QStringLiteral("High")});
    s.deliveryReport = a.options.contains(QStringLiteral("--delivery-report"));
    s.readReply = a.options.contains(QStringLiteral("--read-reply"));
    return s;
}

// Turns the options into a SendRequest and refuses what does not go together. All of this happens
// before Send, so a mistake on the command line never reaches the network.
int send(const Arguments& a, QTextStream& out, QTextStream& err) {
    expectCount(QStringLiteral("send"), a, 1, 1);
    SendRequest r;
    r.package = a.positional[0];
    const QString mm7 = single(a, QStringLiteral("--mm7"));
    const QString mmsc = single(a, QStringLiteral("--mmsc"));
    // Equal answers mean both were given or neither was. An address given as "" counts as not
    // given.
    if (mm7.isEmpty() == mmsc.isEmpty())
        throw UsageError(
            QCoreApplication::translate("tmstool", "send: give exactly one of --mm7 URL and --mmsc URL"));
    r.via = mm7.isEmpty() ? SendRequest::Mm1 : SendRequest::Mm7;
    // The option's own name goes along, so that an error points at the one the user typed.
    r.url = CheckedUrl(mm7.isEmpty() ? QStringLiteral("--mmsc") : QStringLiteral("--mm7"),
                       mm7.isEmpty() ? mmsc : mm7);
    r.submit = mm7Submit(a);
    // Any kind of recipient will do here. For MM1, the test on --cc and --bcc below then leaves
    // --to as the only way.
    if (r.submit.to.empty() && r.submit.cc.empty() && r.submit.bcc.empty())
        throw UsageError(QCoreApplication::translate("tmstool", "send: --to NUMBER is missing"));
    if (r.via == SendRequest::Mm7 && (r.submit.vaspId.isEmpty() || r.submit.vasId.isEmpty()))
        throw UsageError(
            QCoreApplication::translate("tmstool", "send: --mm7 needs --vasp-id ID and --vas-id ID"));
    // MM1 sends just the --to list, so accepting these would leave people out without saying so.
    if (r.via == SendRequest::Mm1 && (!r.submit.cc.empty() || !r.submit.bcc.empty()))
        throw UsageError(QCoreApplication::translate("tmstool", "send: --cc and --bcc go with --mm7 only"));
    r.subject = single(a, QStringLiteral("--subject"));
    r.proxy = single(a, QStringLiteral("--proxy")).toUtf8();
    // Static, so the pattern is built once. At most five digits are let through, so the port is
    // 99999 at worst and toInt cannot overflow.
    static const QRegularExpression hostPort(QStringLiteral(R"(^[A-Za-z0-9.-]+:([0-9]{1,5})$)"));
    // The pattern checks the form and the numbers check the range: "proxy:70000" has the right
    // form but is over 65535, and "proxy:0" is under 1. An empty proxy means none and passes.
    if (const auto m = hostPort.match(QString::fromUtf8(r.proxy));
        !r.proxy.isEmpty() && (!m.hasMatch() || m.captured(1).toInt() < 1 || m.captured(1).toInt() > 65535))
        throw UsageError(QCoreApplication::translate("tmstool", "--proxy: \"%1\" is no HOST:PORT")
                             .arg(QString::fromUtf8(r.proxy)));
    r.caFile = single(a, QStringLiteral("--cacert"));
    if (!r.caFile.isEmpty() && !QFileInfo(r.caFile).isFile())
        throw ToolError(QCoreApplication::translate("tmstool", "%1: no such file").arg(r.caFile));
    bool number = true;
    // The whole text must be a number: "60s" leaves `number` false and is refused, as are 0 and
    // 3601.
    r.timeoutSeconds = single(a, QStringLiteral("--timeout"), QStringLiteral("60")).toInt(&number);
    if (!number || r.timeoutSeconds < 1 || r.timeoutSeconds > 3600)
        throw UsageError(
            QCoreApplication::translate("tmstool", "--timeout: give whole seconds from 1 to 3600"));
    r.user = single(a, QStringLiteral("--user")).toUtf8();
    const QString passwordFile = single(a, QStringLiteral("--password-file"));
    // A password file without a user would otherwise be ignored, and the request would go out
    // without the authentication the user expects.
    if (r.user.isEmpty() && !passwordFile.isEmpty())
        throw UsageError(QCoreApplication::translate("tmstool", "send: --password-file goes with --user"));
    // The password is asked for only with --user, so TMSTOOL_PASSWORD left in the environment has
    // no effect on other requests. It comes last, after the other options have been accepted.
    if (!r.user.isEmpty()) r.password = ReadPassword(passwordFile);
    return Send(r, out, err);
}

// The file a command line names first, for a message about it.
QString firstFile(const QStringList& args, const QString& command) {
    // Takes the first argument without a leading dash, so "--json a.tms" gives a.tms; with none,
    // the command's own name stands in.
    for (const QString& arg : args)
        if (!arg.startsWith(u'-')) return arg;
    return command;
}

}  // namespace

QString Usage() { return text(kUsage); }

int Run(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Asking for help is a success and prints to out. Running without arguments is a mistake, so
    // the same text goes to err with status 2, and a script reading the output is not handed a
    // usage text.
    if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h" || args[0] == u"help") {
        (args.isEmpty() ? err : out) << text(kUsage);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args[0];
    const QStringList rest = args.mid(1);
    try {
        if (command == u"list") {
            // Every command follows this pattern: parse with its own options, answer --help, then
            // run. The help comes before the command counts its arguments, so "list --help" works
            // without a package.
            const Arguments a = parse(command, rest, {QStringLiteral("--json")}, {});
            // The comma prints first and then gives 0 as the value returned.
            if (a.help) return out << text(kListHelp), 0;
            return list(a, out);
        }
        if (command == u"pack") {
            const Arguments a = parse(command, rest, {}, {});
            if (a.help) return out << text(kPackHelp), 0;
            return pack(a);
        }
        if (command == u"unpack") {
            const Arguments a = parse(command, rest, {QStringLiteral("--force")}, {});
            if (a.help) return out << text(kUnpackHelp), 0;
            return unpack(a);
        }
        if (command == u"check") {
            const Arguments a = parse(command, rest, {}, {QStringLiteral("--budget")});
            if (a.help) return out << text(kCheckHelp), 0;
            return check(a, out);
        }
        if (command == u"fit") {
            const Arguments a =
                parse(command, rest, {QStringLiteral("--pictures-only"), QStringLiteral("--trim")},
                      {QStringLiteral("--budget")});
            if (a.help) return out << text(kFitHelp), 0;
            return fit(a, out);
        }
        if (command == u"export") {
            // --mms, --mime and --mm7 take the output file as their value, so the message is the
            // one positional argument left.
            const Arguments a = parse(command, rest, mm7Flags(),
                                      QStringList{QStringLiteral("--mms"), QStringLiteral("--mime"),
                                                  QStringLiteral("--mm7"), QStringLiteral("--subject")} +
                                          mm7Options());
            if (a.help) return out << text(kExportHelp), 0;
            return exportMessage(a, err);
        }
        if (command == u"send") {
            // Here --mm7 takes a URL, where export gives it a file. That is why it is listed with
            // each command and not in mm7Options.
            const Arguments a =
                parse(command, rest, mm7Flags(),
                      QStringList{QStringLiteral("--mm7"), QStringLiteral("--mmsc"),
                                  QStringLiteral("--subject"), QStringLiteral("--proxy"),
                                  QStringLiteral("--cacert"), QStringLiteral("--timeout"),
                                  QStringLiteral("--user"), QStringLiteral("--password-file")} +
                          mm7Options());
            if (a.help) return out << text(kSendHelp), 0;
            return send(a, out, err);
        }
        if (command == u"import") {
            const Arguments a = parse(command, rest, {}, {});
            if (a.help) return out << ImportHelp(), 0;
            // The other commands count inside their own functions; import goes straight to
            // ImportToPackage, so the count is checked here.
            expectCount(command, a, 2, 2);
            return ImportToPackage(a.positional[0], a.positional[1], out), 0;
        }
        if (command == u"merge") {
            const Arguments a =
                parse(command, rest, {QStringLiteral("--keep-unknown")},
                      {QStringLiteral("--format"), QStringLiteral("--name"), QStringLiteral("--budget"),
                       QStringLiteral("--row"), QStringLiteral("--rows"), QStringLiteral("--jobs"),
                       QStringLiteral("--quality"), QStringLiteral("--vasp-id"), QStringLiteral("--vas-id")});
            if (a.help) return out << MergeHelp(), 0;
            // Merge gets the arguments and options as they were typed; beyond the spelling,
            // nothing about them has been checked here.
            return Merge(a.positional, a.options, out, err);
        }
        // Thrown inside the try block, so an unknown command gets the same line and hint as a
        // wrong option.
        throw UsageError(QCoreApplication::translate("tmstool", "unknown command %1").arg(command));
    } catch (const UsageError& e) {
        // A command that starts with a dash is left out of the hint, since "tmstool --foo --help"
        // would lead nowhere. That leaves two blanks in "tmstool  --help", and the replace makes
        // them one.
        err << QCoreApplication::translate("tmstool", "tmstool: %1 (tmstool %2 --help)\n")
                   .arg(EscapeControls(QString::fromUtf8(e.what())),
                        command.startsWith(u'-') ? QString() : EscapeControls(command))
                   .replace(QLatin1String("tmstool  --help"), QLatin1String("tmstool --help"));
    } catch (const ToolError& e) {
        err << QStringLiteral("tmstool: %1\n").arg(EscapeControls(e.text()));
    } catch (const mms::MessageError& e) {
        err << QStringLiteral("tmstool: %1\n").arg(EscapeControls(e.text()));
    } catch (const std::bad_alloc&) {
        // Said for the file being read: a message that outgrows the memory a limit leaves.
        err << QCoreApplication::translate("tmstool",
                                           "tmstool: %1: out of memory (the system refused more memory to %2 "
                                           "it; a limit such as ulimit -v may be too low)\n")
                   .arg(EscapeControls(firstFile(rest, command)), command);
    } catch (const std::exception& e) {
        // The last resort for anything derived from std::exception. The more specific handlers
        // must stay above it, as UsageError and std::bad_alloc would otherwise end here and lose
        // their hints.
        err << QStringLiteral("tmstool: %1\n").arg(EscapeControls(QString::fromUtf8(e.what())));
    }
    // Reached only from the handlers above, since each command returns its own status from inside
    // the try block.
    return 2;
}

}  // namespace tmstool
