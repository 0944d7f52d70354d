// Any bytes as a file given to a program by its path: told a received message or a package,
// listed and imported into a package by tmstool, imported as the viewer does and written into a
// folder, packed as it is and unpacked again, merged as the template of a one-row table, exported
// as a PDU and a MIME message. Nothing may appear outside the output folder, nothing printed may
// hold a raw control character, an import gives either a package of exactly the message's files or
// an error naming the file, the reading in place gives what the whole one gives, and an export
// imports again. Built as a libFuzzer target; test_tmstool replays it on the seeds of the received
// messages and the packages.

#include "common/codepage/codepage.h"
#include "common/message/import/message_import.h"
#include "common/message/import/received_message.h"
#include "common/message/message.h"
#include "common/message/source.h"
#include "common/package/package_format.h"
#include "fuzz/import_checks.h"
#include "fuzz/scratch_folder.h"
#include "tmstool/tool.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cstdint>
#include <string_view>

namespace {

using import_fuzz::check;
using message_import::ImportedMessage;

// Whether printed text holds a character a terminal acts on, other than the line ends.
bool HasRawControl(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || (u >= 0x7F && u <= 0x9F)) return true;
    }
    return false;
}

struct Printed {
    int status;
    QString out, err;
};

Printed Tool(const QStringList& args) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = tmstool::Run(args, o, e);
    o.flush();
    e.flush();
    check(!HasRawControl(out) && !HasRawControl(err), "a raw control character was printed");
    return {status, out, err};
}

// A failed command says so in one line naming the file.
void CheckFailure(const Printed& p, const QString& input) {
    check(p.status == 2 && p.out.isEmpty(), "a failed command printed output or another status");
    check(p.err.startsWith(QStringLiteral("tmstool: ")) && p.err.count(u'\n') == 1 && p.err.endsWith(u'\n'),
          "a failure that is not one line");
    check(p.err.contains(input), "a failure that does not name the file");
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A file's bytes as written: held, or read from the input.
QByteArray Written(const message_import::ImportedFile& f) {
    return f.content ? message_import::ReadWhole(*f.content) : f.bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    check(f.open(QIODevice::ReadOnly), "a written file cannot be read");
    return f.readAll();
}

// The package tmstool wrote holds the message's files, in order, under their names in code page
// 936.
void CheckPackage(const QString& path, const ImportedMessage& m) {
    const QByteArray bytes = ReadAll(path);
    package::Walker walker(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    package::Entry entry;
    std::size_t i = 0;
    for (; walker.next(entry); ++i) {
        check(i < m.files.size(), "the package holds more entries than the message has files");
        const QByteArray name = codepage::toAnsiStrict(m.files[i].name);
        check(entry.name == std::string_view(name.constData(), std::size_t(name.size())),
              "an entry named otherwise than its file");
        check(entry.content ==
                  std::string_view(m.files[i].bytes.constData(), std::size_t(m.files[i].bytes.size())),
              "an entry holds other bytes than its file");
    }
    check(!walker.error() && i == m.files.size(), "the package is broken or misses files");
}

// The table a merge of the input takes: one column, which a placeholder {{x}} names, one row.
QString Table(const QString& folder) {
    const QString path = folder + QStringLiteral("/rows.csv");
    if (!QFile::exists(path)) {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly) && f.write("x\n1\n") == 4, "cannot write the table");
    }
    return path;
}

// The merged package holds the entries the template's reading takes, in order and under the same
// names; each entry's bytes are the template's, unless it held a placeholder the row filled.
void CheckMerged(const QString& path, const QString& templatePath) {
    const mms::MessageSource made = mms::MessageSource::package(path);
    const mms::MessageSource from = mms::MessageSource::package(templatePath);
    check(made.names() == from.names(), "a merged package with other entries than its template");
    for (int i = 0; i < int(from.entries().size()); ++i) {
        const QByteArray content = from.read(i);
        check(made.read(i) == content || content.contains("{{"),
              "a merged entry changed without a placeholder");
    }
}

}  // namespace

int FuzzMessageFile(const uint8_t* data, size_t size) {
    static QTemporaryDir& root = ScratchFolder("fuzz_message_file");
    check(root.isValid(), "no temporary folder");
    // No extension: the programs tell a received message by its content.
    const QString input = root.path() + QStringLiteral("/in");
    const QString outFolder = root.path() + QStringLiteral("/out/");
    const QString package = outFolder + QStringLiteral("m.tms");
    const QString files = outFolder + QStringLiteral("files/");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(input);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
              "cannot write the input");
    }
    check(QDir().mkpath(outFolder), "cannot make the output folder");
    const QString table = Table(root.path());
    const QStringList around = Entries(root.path());

    const bool received = message_import::IsReceivedMessageFile(input);
    const ImportedMessage mapped = message_import::ImportMessage(input, message_import::Reading::InPlace);
    const ImportedMessage whole = message_import::ImportMessage(input);
    import_fuzz::judge(whole, input, size);
    check(mapped.error == whole.error && mapped.files.size() == whole.files.size(),
          "the reading in place and the whole reading disagree");
    for (std::size_t i = 0; i < mapped.files.size(); ++i)
        check(mapped.files[i].name == whole.files[i].name && Written(mapped.files[i]) == whole.files[i].bytes,
              "the reading in place and the whole reading give other files");

    // Every command starts as list does: a received message is read as its import, anything
    // else as a package.
    const Printed list = Tool({QStringLiteral("list"), input});
    if (list.status != 0) CheckFailure(list, input);
    if (received) check((list.status == 0) == bool(mapped), "list and the import disagree");

    const Printed imported = Tool({QStringLiteral("import"), input, package});
    if (mapped) {
        check(imported.status == 0 && imported.err.isEmpty(), "an import that read the message failed");
        check(Entries(outFolder) == QStringList({QStringLiteral("m.tms")}), "the import left other files");
        // With the presentation it is shown with first when it came without a document.
        ImportedMessage packed = whole;
        mms::AddMadePresentation(packed, input);
        CheckPackage(package, packed);
        // As the viewer writes a received message it plays.
        check(QDir().mkpath(files), "cannot make the files' folder");
        message_import::WriteFiles(mapped, files);
        QSet<QString> names;
        for (const message_import::ImportedFile& f : whole.files) {
            names.insert(f.name);
            check(ReadAll(files + f.name) == f.bytes, "a written file differs from its part");
        }
        const QStringList written = Entries(files);
        check(QSet<QString>(written.begin(), written.end()) == names, "files written besides the parts");
    } else {
        CheckFailure(imported, input);
        check(Entries(outFolder).isEmpty(), "a failed import left a file");
    }

    // The package writer on the file as it is, as pack and the assembler take a path: one entry
    // named by the file and holding its bytes, which unpacking gives back.
    check(QDir(outFolder).removeRecursively() && QDir().mkpath(outFolder), "cannot empty the output folder");
    // Twice each, the second time over what the first wrote: the package replaced whole, the
    // unpacked file written over (--force).
    ImportedMessage one;
    one.files.push_back({QStringLiteral("in"), bytes});
    const QString packedFile = outFolder + QStringLiteral("p.tms");
    const QString unpackedFolder = outFolder + QStringLiteral("u");
    for (const QStringList& force : {QStringList(), QStringList({QStringLiteral("--force")})}) {
        const Printed packed = Tool({QStringLiteral("pack"), packedFile, input});
        check(packed.status == 0 && packed.err.isEmpty(), "a file could not be packed");
        CheckPackage(packedFile, one);
        const Printed unpacked =
            Tool(QStringList({QStringLiteral("unpack"), packedFile, unpackedFolder}) + force);
        check(unpacked.status == 0 && unpacked.err.isEmpty(), "a packed file could not be unpacked");
        check(Entries(unpackedFolder) == QStringList({QStringLiteral("in")}) &&
                  ReadAll(unpackedFolder + QStringLiteral("/in")) == bytes,
              "unpacking did not give the packed file back");
        check(Entries(outFolder) == QStringList({QStringLiteral("p.tms"), QStringLiteral("u")}),
              "packing or unpacking left other files");
    }
    // Taken as the template of a one-row table, as a merge makes a message of each row: the
    // template's entries under their names, a text whose placeholders the row fills made anew and
    // every other entry copied as it lies; or a failure that leaves no row's file.
    const QString mergedFolder = outFolder + QStringLiteral("merged");
    const Printed merged =
        Tool({QStringLiteral("merge"), input, table, mergedFolder, QStringLiteral("--keep-unknown"),
              QStringLiteral("--jobs"), QStringLiteral("1")});
    if (merged.status == 0) {
        check(Entries(mergedFolder) == QStringList({QStringLiteral("1.tms")}), "a merge wrote other files");
        CheckMerged(mergedFolder + QStringLiteral("/1.tms"), input);
    } else {
        check(merged.status <= 2 && merged.err.startsWith(QStringLiteral("tmstool: ")),
              "a failed merge that does not say why");
        check(Entries(mergedFolder).isEmpty(), "a failed merge left a file");
    }
    check(QDir(mergedFolder).removeRecursively(), "cannot remove the merge's folder");
    // Exported, as a phone or a gateway would be sent it: a message that imports again, or one line
    // naming the file and no output.
    for (const QString& format : {QStringLiteral("--mms"), QStringLiteral("--mime")}) {
        const QString sent = outFolder + QStringLiteral("sent");
        const Printed exported = Tool({QStringLiteral("export"), input, format, sent});
        if (exported.status <= 1) {
            // 1: sent with the files that cannot go left out, each named on a line of its own.
            check((exported.status == 0) == exported.err.isEmpty() && QFile::exists(sent),
                  "an export that wrote nothing, or left out files without saying which");
            check(bool(message_import::ImportMessage(sent)), "an exported message does not import again");
            check(QFile::remove(sent), "cannot remove the export");
        } else {
            check(exported.status == 2 && exported.err.startsWith(QStringLiteral("tmstool: ")) &&
                      exported.err.count(u'\n') == 1,
                  "a failed export that is not one line");
            check(!QFile::exists(sent), "a failed export left its output");
        }
    }
    check(Entries(root.path()) == around, "something appeared beside the input and the output folder");
    check(QDir(outFolder).removeRecursively(), "cannot empty the output folder");
    return 0;
}

#ifndef FUZZ_REPLAY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    import_fuzz::requireMimeModule("fuzz_message_file");
    return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzMessageFile(data, size);
}
#endif
