// tmstool: listing, packing and unpacking against the programs that do the same, the conformance
// report, and the exports read back by independent decoders (Wireshark's MMSE dissector, Python's
// email package).
#include "tmstool/tool.h"

#include "common/codepage/codepage.h"
#include "common/message/check.h"
#include "common/message/message.h"
#include "common/message/title.h"
#include "common/package/package_reader.h"
#include "common/picture/fit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "packer/Unit1.h"
#include "tests/support/package_entries.h"
#include "tests/support/pdu_builder.h"
#include "tests/support/received_fixture.h"
#include "tests/support/scripted_modal.h"
#include "tests/support/signal_run.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"
#include "tests/support/wireshark.h"
#include "tmstool/export.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDataStream>
#include <csignal>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

// Failure messages carry the command's output.
std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

int FuzzMessageFile(const uint8_t* data, size_t size);

namespace {

// A JPEG of the given size, `extra` bytes longer than the encoder makes it (padding after the end).
QByteArray Jpeg(int w, int h, int totalSize = 0) {
    // The picture is one flat colour, so the encoder makes a short file even for large sizes,
    // which leaves room to pad it up to a wanted length.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 50));
    // The parameter is the length of the whole array, not an addition to it: Jpeg(2000, 1500, 400
    // * 1024) gives 409600 bytes if the encoder made fewer. A total at or below the encoded
    // length, the default 0 included, leaves the picture as encoded. The zeros go after the end of
    // the image, so it still decodes to the same size.
    if (totalSize > bytes.size()) bytes.append(QByteArray(totalSize - bytes.size(), '\0'));
    return bytes;
}

QByteArray Png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// AMR narrow band: the magic line and 12.2 kbit/s frames of silence.
QByteArray Amr(int frames) {
    QByteArray b("#!AMR\n");
    // A frame takes 32 bytes, one header byte and 31 bytes of zeros, so Amr(5) is 6 + 5 * 32 = 166
    // bytes long. With no frames the result is the magic line alone.
    for (int i = 0; i < frames; ++i) b += char(0x3C) + QByteArray(31, '\0');
    return b;
}

// Builds one box of an MP4-style file: a four-byte length, a four-character type, then the
// payload. The length counts its own eight header bytes too, so a payload of 16 bytes gives a box
// of 24, written 00 00 00 18.
QByteArray Box(const char* type, const QByteArray& payload) {
    const quint32 size = quint32(8 + payload.size());
    QByteArray b;
    // The shifts run from 24 down to 0 because the length is stored with its highest byte first,
    // whatever the byte order of the machine.
    for (int shift : {24, 16, 8, 0}) b += char((size >> shift) & 0xFF);
    return b + type + payload;
}

// A 3GP file: its file-type box, then a media data box of `size` bytes in all.
QByteArray ThreeGpp(int size = 600) {
    // The explicit length of 16 is needed because the payload holds zero bytes, and a plain C
    // string would end at the first one. The literal is split after the zeros for a reason as
    // well: joined up, the last \0 and the 3 that follows would be read as the single octal escape
    // \03.
    QByteArray b = Box("ftyp", QByteArray("3gp4\0\0\0\0"
                                          "3gp4isom",
                                          16));
    // The filler is what remains after the 24 bytes of the first box and the 8 header bytes of
    // this one: ThreeGpp(600) holds 24 + 8 + 568 bytes. A size under 32 gives 32, since the filler
    // can't go below zero.
    return b + Box("mdat", QByteArray(std::max(0, size - int(b.size()) - 8), '\x11'));
}

// A package file with these entries, in order.
QString MakePackage(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries) {
    QByteArray bytes;
    // Entries are joined with no check, so a test can write duplicate names, names with folders in
    // them or empty contents and see what the tool makes of them. An empty list gives a file of
    // zero bytes, which counts as a package with no entries.
    for (const auto& [name, content] : entries) bytes += RawEntryBytes(codepage::toAnsi(name), content);
    WriteFile(path, bytes);
    return path;
}

// A document text with the editor's attribute forms.
QString Document(const QString& regions, const QString& pars,
                 const QString& root = QStringLiteral("width=\"240\" height=\"320\"")) {
    // The three pieces go in through one call that replaces the marks in a single pass, so percent
    // signs inside the regions, as in width="100%", can't be mistaken for marks by a later
    // replacement.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<smil><head><layout><root-layout %1/>%2"
               "</layout></head><body>%3</body></smil>")
        .arg(root, regions, pars);
}

// Base of the fixtures here. A new temporary folder is made for each test and removed with the
// fixture, so files can have fixed names such as m.tms without one test seeing another's. Within
// one test the names are reused, and a loop overwrites or removes what the turn before it left.
class Tmstool : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString makeFile(const QString& relative, const QByteArray& content) const {
        return MakeFile(dir.path(), relative, content);
    }
    // A message package: the document first as smil.smil (GBK), then the files.
    QString message(const QString& name, const QString& document,
                    const std::vector<std::pair<QString, QByteArray>>& files) const {
        // The files follow in the order given, and nothing compares them with the document. This
        // is how tests make a message that refers to a missing file or carries an unused one.
        std::vector<std::pair<QString, QByteArray>> entries{{"smil.smil", codepage::toAnsi(document)}};
        entries.insert(entries.end(), files.begin(), files.end());
        return MakePackage(path(name), entries);
    }
    // Every path under the test folder, relative, sorted.
    QStringList tree() const {
        QStringList out;
        // Hidden and System are in the filter so that a leftover temporary file with a leading
        // dot, a pipe or a broken link shows up too. Without them a before-and-after comparison
        // could pass with such an entry left behind.
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) out << it.next().mid(dir.path().size() + 1);
        // The iterator gives no fixed order, so two snapshots of the same folder can be compared
        // only once they are sorted.
        out.sort();
        return out;
    }
};

// --- list ---

TEST_F(Tmstool, ListShowsEntriesInOrderWithSizesTotalAndDecodedNames) {
    const QString pkg =
        MakePackage(path("m.tms"), {{"smil.smil", "<smil/>"}, {"a.txt", "Hi"}, {"图.jpg", {}}});
    Result r = Tool({"list", pkg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "           7  smil.smil\n"
              // The document shows neither file: they are the message's all the same.
              "           2  a.txt  (attachment, text/plain: not shown by the document)\n"
              "           0  " +
                  QStringLiteral("图.jpg") +
                  "  (attachment, image/jpeg: not shown by the document)\n"
                  "           9  total, 3 entries\n"
                  // Names with their terminators and length fields: 21 + 12 + 11.
                  "          44  package bytes as a phone counts them (1K)\n");

    r = Tool({"list", "--json", pkg});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["total"].toInt(), 9);
    EXPECT_EQ(o["packageBytes"].toInt(), 44);
    const QJsonArray e = o["entries"].toArray();
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[2].toObject()["name"].toString(), QStringLiteral("图.jpg"));
    EXPECT_EQ(e[2].toObject()["offset"].toInt(), 0x21);
    EXPECT_EQ(e[1].toObject()["size"].toInt(), 2);

    r = Tool({"list", MakePackage(path("empty.tms"), {})});
    EXPECT_EQ(r.out,
              "           0  total, 0 entries\n"
              "           0  package bytes as a phone counts them (0K)\n");
}

// A received message, a PDU or a MIME message told by content (not by its name), is listed and
// checked as its import: the subject, sender and date first, then the files a package of it holds;
// its check reads the same message as the package's. A package has no such lines.
TEST_F(Tmstool, ListAndCheckReadReceivedMessages) {
    const QString header =
        "Subject: " + received::kSubject + "\nFrom: " + received::kFrom + "\nDate: " + received::kDate + "\n";
    const QString imported = path("imported.tms");
    makeFile("received.mms", received::Pdu());
    ASSERT_EQ(Tool({"import", path("received.mms"), imported}).status, 0);
    const Result packageCheck = Tool({"check", imported});
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"received.mms", received::Pdu()},
                 {"received.eml", received::Eml()},
                 {"a PDU named received.tms", received::Pdu()},
                 {"a MIME message named received.dat", received::Eml()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = makeFile(QString::fromUtf8(c.name).section(' ', -1), c.bytes);
        Result r = Tool({"list", file});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.startsWith(header)) << r.out;
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts).mid(3);
        ASSERT_EQ(lines.size(), received::kFiles.size() + 2) << r.out;
        for (qsizetype i = 0; i < received::kFiles.size(); ++i)
            EXPECT_TRUE(lines[i].endsWith("  " + received::kFiles[i])) << lines[i];
        EXPECT_TRUE(lines[lines.size() - 2].endsWith("total, 4 entries")) << r.out;
        // The size of the package the import would write, as a phone counts it.
        const QString imported = path("imported.tms");
        QFile::remove(imported);
        ASSERT_EQ(Tool({"import", file, imported}).status, 0);
        EXPECT_TRUE(lines.last().trimmed().startsWith(QString::number(QFileInfo(imported).size()) + "  package bytes"))
            << lines.last() << " against " << QFileInfo(imported).size();

        r = Tool({"list", "--json", file});
        ASSERT_EQ(r.status, 0) << r.err;
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(o["subject"].toString(), received::kSubject);
        EXPECT_EQ(o["from"].toString(), received::kFrom);
        EXPECT_EQ(o["date"].toString(), received::kDate);
        EXPECT_EQ(o["entries"].toArray().size(), 4);

        r = Tool({"check", file});
        EXPECT_EQ(r.status, packageCheck.status) << r.out;
        EXPECT_EQ(r.out, packageCheck.out);
    }
    // The package keeps the subject in its document, and nothing of the sender or date.
    Result r = Tool({"list", imported});
    EXPECT_TRUE(r.out.startsWith("Subject: " + received::kSubject + "\n  ")) << r.out;
    const QJsonObject o = QJsonDocument::fromJson(Tool({"list", "--json", imported}).out.toUtf8()).object();
    EXPECT_EQ(o["subject"].toString(), received::kSubject);
    EXPECT_FALSE(o.contains("from"));

    // Cut short: one line naming the file and where it breaks, from every command that reads it.
    const QString cut = makeFile("cut.mms", received::TruncatedPdu());
    for (const QStringList& args : {QStringList{"list", cut}, QStringList{"check", cut},
                                    QStringList{"export", cut, "--mime", path("o.eml")}}) {
        SCOPED_TRACE(args.first().toStdString());
        r = Tool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.startsWith("tmstool: " + cut + ": at byte ")) << r.err;
        EXPECT_TRUE(r.err.contains("part 2")) << r.err;
        EXPECT_EQ(r.err.count('\n'), 1) << r.err;
    }
    EXPECT_FALSE(QFile::exists(path("o.eml")));
}

// What a received message or a package gives (a subject, a sender, a part's name, a character set,
// an entry name, a src) reaches the terminal with its control characters escaped: a subject cannot
// forge a "From:" line, nothing sends the terminal an escape code.
TEST_F(Tmstool, ReceivedAndPackageTextIsPrintedEscaped) {
    const auto word = [](const QByteArray& utf8) { return "=?UTF-8?B?" + utf8.toBase64() + "?="; };
    const QByteArray forged = "hi\nFrom: boss@bank.example\x1b[2K";
    const QString dangerous = QStringLiteral("a\x1b[2Jb\x7f.txt");
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList commands;
        QStringList shown;  // as the output must show them
    } cases[] = {
        {"a subject and a sender with escape codes",
         "Subject: " + word(forged) + "\r\nFrom: " +
             word("Boss\xC2\x9B"
                  "31m") +
             " <boss@bank.example>\r\nContent-Type: text/plain\r\n\r\nhi\r\n",
         {"import", "list"},
         {"Subject: hi\\nFrom: boss@bank.example\\x1b[2K\n", "From: Boss\\x9b31m <boss@bank.example>\n"}},
        {"a part named with escape codes, its document no XML",
         "Content-Type: multipart/related; boundary=b\r\n\r\n--b\r\nContent-Type: application/smil\r\n"
         "Content-Location: a\x1b]0;owned\x07.smil\r\n\r\n<smil\r\n--b--\r\n",
         {"import"},
         {"part 1 (\"a\\x1b]0;owned\\x07.smil\") is not well-formed XML"}},
        {"a character set with escape codes",
         "Content-Type: text/plain; charset=\"x\x1b[31m\"\r\n\r\nhi\r\n",
         {"import", "list"},
         {"declares the character set \"x\\x1b[31m\""}},
        {"a package entry named with escape codes, refused",
         RawEntryBytes("smil.smil", "<smil/>") + RawEntryBytes(codepage::toAnsi(dangerous), "x"),
         {"list", "check"},
         {QStringLiteral("“a\\x1b[2Jb\\x7f.txt”")}},
        {"a document naming a file with escape codes",
         RawEntryBytes("smil.smil", codepage::toAnsi(Document("<region id=\"r\"/>",
                                                              "<par dur=\"1s\"><img src=\"x&#27;[2J.jpg\" "
                                                              "region=\"r\"/></par>"))),
         {"check"},
         {"x\\x1b[2J.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = makeFile("in", c.bytes);
        for (const QString& command : c.commands) {
            SCOPED_TRACE(command.toStdString());
            QFile::remove(path("out.tms"));
            const Result r = Tool(command == u"import" ? QStringList{command, file, path("out.tms")}
                                                       : QStringList{command, file});
            const QString printed = r.out + r.err;
            for (QChar ch : printed) {
                const char16_t u = ch.unicode();
                EXPECT_FALSE((u < 0x20 && u != u'\n') || (u >= 0x7F && u <= 0x9F))
                    << "raw U+" << QString::number(u, 16) << " in:\n"
                    << printed;
            }
            for (const QString& shown : c.shown) EXPECT_TRUE(printed.contains(shown)) << printed;
        }
    }
}

// --- bad input: one line naming the file and the reason, status 2, nothing written ---

TEST_F(Tmstool, BadInputGivesOneLineNamingTheFileAndStatus2) {
    // The third argument is the length the entry claims: 9 bytes are announced and 3 follow, so
    // the content would run past the end of the file.
    const QString broken = makeFile("broken.tms", RawEntryBytes("a.txt", "abc", 9));
    const QString noSmil = MakePackage(path("nosmil.tms"), {{"a.txt", "x"}});
    // Eight zero bytes in a .bin file are nothing a frame could show, and there is no document to
    // name a frame. The package itself is well formed, so the refusal must come from the export
    // and not from the reader.
    const QString nothing = MakePackage(path("nothing.tms"), {{"a.bin", QByteArray(8, '\0')}});
    // The document is well formed and has a frame, but the package holds no picture, so the export
    // has to look up the file behind the src to find the fault.
    const QString missingFile = message(
        "missing.tms", Document({}, "<par dur=\"5s\"><img src=\"gone.jpg\" region=\"r\"/></par>"), {});
    const struct {
        const char* name;
        QStringList args;
        QString said;
    } cases[] = {
        {"missing package", {"list", path("none.tms")}, path("none.tms") + ": no such file"},
        {"malformed package", {"list", broken}, broken + ": not a well-formed package"},
        {"folder as package", {"check", dir.path()}, dir.path() + ": not a regular file"},
        {"unknown option", {"list", "--jsn", broken}, "unknown option --jsn"},
        {"unknown command", {"lst"}, "unknown command lst"},
        {"missing argument", {"unpack", broken}, "missing arguments"},
        {"export without a target", {"export", noSmil}, "--mms"},
        {"export of a message with nothing to show",
         {"export", nothing, "--mms", path("o.mms")},
         nothing + ": the message has no frame to send"},
        {"export of a message with a missing file",
         {"export", missingFile, "--mime", path("o.eml")},
         "frame 1, img gone.jpg: file \"gone.jpg\" is not in the package"},
    };
    // Taken after the input files are made, so anything that differs at the end was left by a
    // command. The cases include exports with a valid target path, where an output opened too
    // early would show.
    const QStringList before = tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.startsWith("tmstool: ")) << r.err;
        EXPECT_EQ(r.err.count('\n'), 1) << r.err;
        // The expected text is searched for inside the line, so some rows give the whole path and
        // reason and others just the words that matter.
        EXPECT_TRUE(r.err.contains(c.said)) << r.err;
    }
    EXPECT_EQ(tree(), before) << "no output file, no temporary file left";
}

TEST_F(Tmstool, EveryCommandHasHelp) {
    for (const char* command : {"list", "pack", "unpack", "check", "fit", "export"}) {
        SCOPED_TRACE(command);
        // Help that was asked for goes to standard output with status 0. A call with no command,
        // checked at the end, counts as an error and gives 2.
        const Result r = Tool({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: tmstool %1").arg(command))) << r.out;
    }
    EXPECT_TRUE(Tool({"--help"}).out.contains("export PKG"));
    EXPECT_TRUE(Tool({"--help"}).out.contains("fit --budget SIZE IN.tms OUT.tms"));
    EXPECT_EQ(Tool({}).status, 2);
}

// --- pack, against the assembler ---

class Pack : public Tmstool {
protected:
    // The assembler's package of up to ten paths.
    QByteArray assembled(const QStringList& paths) {
        // The packer's real form is filled in and its button clicked, so the comparison is with
        // what the program writes and not with a description of the format. Its input boxes are
        // named Memo1 onwards, hence i + 1; a path for which there is no box would be set through
        // a null pointer.
        TForm1 form;
        for (int i = 0; i < paths.size(); ++i)
            form.findChild<QPlainTextEdit*>(QStringLiteral("Memo%1").arg(i + 1))->setPlainText(paths[i]);
        // The answers have to be in place before the click, because the dialogs open inside it and
        // would otherwise wait for a user. They are given in the order the form asks: first the
        // file to save to, then the closing message.
        ScriptedModal m;
        m.expectSaveFile(path("assembled.tms")).expectInformation();
        form.ButtonSave->click();
        return ReadAll(path("assembled.tms"));
    }
};

TEST_F(Pack, SameBytesAsTheAssembler) {
    // The files are picked where two packers could differ: a folder and a name with Chinese
    // characters and a space, an empty file, bytes 0 and 0xFF, two files with the same name from
    // different folders, and a backslash inside a file name.
    const QStringList files = {
        makeFile("smil.smil", "<smil/>"),
        makeFile(QStringLiteral("中文/图 片.jpg"), Jpeg(16, 16)),
        makeFile("empty.txt", {}),
        makeFile("a/x.bin", QByteArray("\0\1\2\xFF", 4)),
        makeFile("b/x.bin", "same name, other folder"),
        makeFile("d/back\\slash.txt", "b"),
    };
    const Result r = Tool(QStringList{"pack", path("out.tms")} + files);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(path("out.tms")), assembled(files));
}

TEST_F(Pack, MoreThanTenFilesInTheOrderGiven) {
    QStringList files;
    std::vector<RawEntry> want;
    // Counting down makes the wanted order differ from a sorted one, so a packer that sorts its
    // files would fail. The sizes run from 1200 bytes for f12.bin to 0 for f0.bin, so an empty
    // entry at the very end is covered as well.
    for (int i = 12; i >= 0; --i) {
        files << makeFile(QStringLiteral("f%1.bin").arg(i), QByteArray(i * 100, char(i)));
        want.emplace_back(QStringLiteral("f%1.bin").arg(i).toLatin1(), QByteArray(i * 100, char(i)));
    }
    ASSERT_EQ(Tool(QStringList{"pack", path("out.tms")} + files).status, 0);
    EXPECT_EQ(EntriesOf(ReadAll(path("out.tms"))), want);
}

// What the assembler refuses, tmstool refuses too, and an existing package stays as it was.
TEST_F(Pack, RefusalsLeaveTheOldPackage) {
    const QString good = makeFile("good.txt", "g");
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    const struct {
        const char* name;
        QString file;
        QString said;
    } cases[] = {
        {"missing file", path("missing.txt"), path("missing.txt")},
        {"folder", makeFile("sub/keep", "k").chopped(5), path("sub")},
        {"pipe", path("pipe"), QStringLiteral("不是普通文件")},
        {"name outside code page 936", makeFile(QStringLiteral("😀.txt"), "e"), QStringLiteral("😀")},
        {"path without file name", path("sub/"), "no file name"},
        // Named with its tab shown as an escape.
        {"name the editor's reader refuses", makeFile("tab\tname.txt", "t"), "tab\\tname.txt"},
    };
    const QString target = makeFile("out.tms", "old package");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Tool({"pack", target, good, c.file});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err;
        EXPECT_TRUE(r.err.contains(c.said)) << r.err;
        EXPECT_EQ(ReadAll(target), "old package");
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"out.tms*"}, QDir::Files | QDir::Hidden), QStringList{"out.tms"});
    // Nothing but a regular file or a new name is taken as the package.
    const Result device = Tool({"pack", QStringLiteral("/dev/null"), good});
    EXPECT_EQ(device.status, 2);
    EXPECT_TRUE(device.err.contains(QStringLiteral("/dev/null"))) << device.err;
}

// --- unpack, against the editor's reader ---

class Unpack : public Tmstool {
protected:
    // Maps the names directly inside a folder to their contents, hidden ones included, so that
    // comparing two maps checks names and bytes at once and a leftover scratch file counts as a
    // difference. It doesn't go down into subfolders.
    std::map<QString, QByteArray> files(const QString& folder) const {
        std::map<QString, QByteArray> out;
        for (const QString& name :
             QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            out[name] = ReadAll(QDir(folder).filePath(name));
        return out;
    }
};

TEST_F(Unpack, SameFilesAsTheEditorsReader) {
    const QString pkg = MakePackage(path("m.tms"), {{"smil.smil", "<smil/>"},
                                                    {QStringLiteral("图.jpg"), Jpeg(8, 8)},
                                                    {"empty.txt", {}},
                                                    {"twice.txt", "first"},
                                                    {"twice.txt", "second"}});
    // The editor's own reader unpacks the same file first, and its folder is what the tool's
    // result is measured against, so the test holds no list of expected files of its own.
    const UnpackResult editor = UnpackPackage(pkg, path("editor/"));
    ASSERT_TRUE(editor) << editor.error.toStdString();
    // Neither "out" nor "out/new" is there yet, so the command has to make both levels.
    const Result r = Tool({"unpack", pkg, path("out/new")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files(path("out/new")), files(path("editor")));
    // Two entries share this name and the later one wins. Comparing the folders alone would also
    // pass if both programs kept the first.
    EXPECT_EQ(files(path("out/new")).at("twice.txt"), "second");
}

// As its help says, a name with a folder part is refused (the editor keeps only the file-name
// part), and so is the whole package: nothing is written inside DIR or beside it.
TEST_F(Unpack, NamesWithAFolderPartAreRefused) {
    EXPECT_TRUE(Tool({"unpack", "--help"}).out.contains("names with a folder part")) << "the help says so";
    // Backslashes and a drive letter are ordinary characters in a Linux file name, but the same
    // package can be opened on Windows, where they lead to another folder. They are refused here
    // as well.
    const struct {
        const char* name;
        QByteArray entry;
    } cases[] = {
        {"parent", "../x"},
        {"parent, backslashes", "..\\..\\up.txt"},
        {"subfolder", "a/b.txt"},
        {"drive", "C:x.txt"},
    };
    QDir().mkpath(path("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pkg = MakePackage(path("m.tms"), {{"ok.txt", "fine"}, {c.entry, "up"}});
        // With --force a folder with content would be accepted, so the refusal can be due to
        // nothing but the entry's name.
        const Result r = Tool({"unpack", pkg, path("out"), "--force"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.entry))) << r.err;
        EXPECT_TRUE(r.err.contains(QStringLiteral("含有路径"))) << r.err;
        // The entry ok.txt comes before the bad one and would be harmless alone. The empty folder
        // shows that the whole package is judged before the first file appears in it.
        EXPECT_EQ(files(path("out")), (std::map<QString, QByteArray>{}));
        EXPECT_FALSE(QFile::exists(path("x")) || QFile::exists(path("up.txt")) || QFile::exists(path("b.txt")));
    }
}

// A refused package leaves no folder that unpack made for it; one that was there stays.
TEST_F(Unpack, RefusedPackageLeavesNoFolderItMade) {
    // The good entry in front means the package isn't refused at its first byte, so the tool may
    // have made folders by the time it meets the name "..".
    const QString bad = makeFile("bad.tms", RawEntryBytes("ok.txt", "fine") + RawEntryBytes("..", "x"));
    QDir().mkpath(path("there"));
    const struct {
        const char* name;
        QString dir;
        // For a/b/c this is a, since the command made all three levels and has to take all three
        // away again. Removing just the innermost folder would pass a weaker check and still leave
        // a/b behind.
        QString made;  // the outermost folder unpack makes; empty when none
    } cases[] = {
        {"new folder", path("new"), path("new")},
        {"new folders in a new folder", path("a/b/c"), path("a")},
        {"new folder in one that was there", path("there/new"), path("there/new")},
        {"folder that was there", path("there"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tool({"unpack", bad, c.dir}).status, 2);
        if (!c.made.isEmpty()) EXPECT_FALSE(QFileInfo::exists(c.made));
        // Checked in every row and not just the last, because the third one makes a folder inside
        // this one and cleaning up must stop at the level that was there before.
        EXPECT_TRUE(QFileInfo(path("there")).isDir());
        EXPECT_EQ(files(path("there")), (std::map<QString, QByteArray>{}));
    }
}

// Ended by SIGTERM, SIGINT or SIGHUP while it unpacks, tmstool leaves neither its scratch folder
// nor a DIR it made, and still ends by that signal.
TEST_F(Unpack, EndedBySignalLeavesNoScratchFolderNorADirItMade) {
    // The size is 1 << 30, or 1073741824 bytes, so that unpacking goes on long enough for a signal
    // to arrive in the middle of it.
    WriteLongPackage(path("long.tms"), qint64(1) << 30);
    QDir().mkpath(path("there"));
    makeFile("there/kept.txt", "kept");
    const struct {
        const char* name;
        QString dir;
        std::map<QString, QByteArray> after;  // what DIR holds afterwards; nothing when it is gone
        bool gone;
    } cases[] = {
        {"new folder", path("new"), {}, true},
        {"folder that was there", path("there"), {{"kept.txt", "kept"}}, false},
    };
    for (const auto& c : cases) {
        for (int s : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.name) + ", " + strsignal(s));
            // Tells when the signal may be sent: a scratch folder has to be inside DIR and big.bin
            // has to exist in it, which means the content is being written. A signal sent earlier
            // could arrive before there was anything to clean up, and the test would prove
            // nothing.
            const auto unpacking = [&] {
                for (const QString& name : QDir(c.dir).entryList({".tmstool-unpack-*"}, QDir::Dirs | QDir::Hidden))
                    if (QFileInfo::exists(c.dir + u'/' + name + "/big.bin")) return true;
                return false;
            };
            // The built program is run as a process of its own, because the signal has to end it.
            // Run through Tool, it would end the test program instead.
            EXPECT_TRUE(EndedBySignalPartWay(TMSTOOL, {"unpack", path("long.tms"), c.dir, "--force"},
                                             QProcessEnvironment::systemEnvironment(), unpacking, s));
            // Also matters for the next turn: the new folder must be gone again, or the next
            // signal would find it there and test the other case.
            EXPECT_EQ(QFileInfo::exists(c.dir), !c.gone);
            if (!c.gone) EXPECT_EQ(files(c.dir), c.after);
            // Looks beside DIR for a folder that was renamed for removal and not removed. Such a
            // leftover would pass the checks above, since DIR itself would be gone.
            EXPECT_EQ(QDir(path(".")).entryList({".*removing*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        }
    }
}

TEST_F(Unpack, FolderMustBeEmptyUnlessForced) {
    const QString pkg = MakePackage(path("m.tms"), {{"a.txt", "new"}, {"b.txt", "b"}});
    makeFile("out/a.txt", "old");
    makeFile("out/keep.txt", "kept");
    Result r = Tool({"unpack", pkg, path("out")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(path("out") + ": folder is not empty")) << r.err;
    EXPECT_EQ(ReadAll(path("out/a.txt")), "old");

    // Forcing means merging, not emptying: a.txt is replaced, b.txt is added and keep.txt, which
    // the package doesn't name, stays.
    r = Tool({"unpack", pkg, path("out"), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files(path("out")),
              (std::map<QString, QByteArray>{{"a.txt", "new"}, {"b.txt", "b"}, {"keep.txt", "kept"}}));

    // Three further targets: a path that is a file is refused, one that doesn't exist is made, and
    // an empty folder is taken without --force.
    EXPECT_EQ(Tool({"unpack", pkg, makeFile("file", "f")}).status, 2) << "a file is no folder";
    EXPECT_EQ(Tool({"unpack", pkg, path("empty")}).status, 0) << "a new folder is made";
    QDir().mkpath(path("made"));
    EXPECT_EQ(Tool({"unpack", pkg, path("made")}).status, 0) << "an empty folder is taken";
}

// The reader's hostile entries, each after a good one, and what the refusal names.
struct HostileEntry {
    // One bad entry as raw bytes, with a label for failure messages and the text the refusal must
    // contain. The tests append the bytes to an entry that is in order, so the entry's place in
    // the package is the same throughout.
    const char* name;
    QByteArray entry;
    QString said;
};
// Shared by the unpack test and the test of the other commands. The length field is read as a
// signed 32-bit number: 0x7FFFFFFF is its largest value, 2147483647, and 0xFFFFFFFF comes out as
// -1, which is how the refusal prints it. The last entry has no zero byte, so its name never ends.
std::vector<HostileEntry> hostileEntries() {
    return {
        {"huge length", RawEntryBytes("big.bin", "abc", 0x7FFFFFFF), "2147483647"},
        {"negative length", RawEntryBytes("neg.bin", "abc", 0xFFFFFFFF), "-1"},
        {"empty name", RawEntryBytes({}, "x"), QStringLiteral("文件名为空")},
        {"dot dot", RawEntryBytes("..", "x"), QStringLiteral("“..”")},
        {"control byte", RawEntryBytes("a\x01.txt", "x"), QStringLiteral("控制字符")},
        {"bytes no code page 936 has", RawEntryBytes("\xFF\xFF.txt", "x"), "GBK"},
        {"name without terminator", QByteArray("tail"), QStringLiteral("Tms文件格式错误")},
    };
}

// Refused, with nothing at all written into the folder (not even the good entry before the bad
// one) and nothing outside it.
TEST_F(Unpack, HostileEntriesWriteNothing) {
    makeFile("outside/victim.txt", "untouched");
    QDir().mkpath(path("out"));
    // The link inside the folder leads to another one, so a file written through it would land
    // outside. It also makes the folder non-empty, which is why the runs below need --force.
    ASSERT_TRUE(QFile::link(path("outside"), path("out/link")));
    const std::vector<HostileEntry> cases = hostileEntries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pkg = makeFile("bad.tms", RawEntryBytes("ok.txt", "fine") + c.entry);
        const Result r = Tool({"unpack", pkg, path("out"), "--force"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.startsWith("tmstool: " + pkg + ": ")) << r.err;
        EXPECT_EQ(r.err.count('\n'), 1) << r.err;
        EXPECT_TRUE(r.err.contains(c.said)) << r.err;
        // After each refusal the folder must hold just the link it started with. A scratch folder
        // left inside would show here too, since hidden names are listed.
        EXPECT_EQ(QDir(path("out"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"link"});
        EXPECT_EQ(QDir(path("outside")).entryList(QDir::Files), QStringList{"victim.txt"});
    }
    // A good entry named like the link replaces the link, never the file it points to.
    ASSERT_EQ(Tool({"unpack", MakePackage(path("l.tms"), {{"link", "x"}}), path("out"), "--force"}).status,
              0);
    // isSymLink looks at the entry itself and doesn't follow it, so false means that an ordinary
    // file has taken the link's place.
    EXPECT_FALSE(QFileInfo(path("out/link")).isSymLink());
    EXPECT_EQ(ReadAll(path("outside/victim.txt")), "untouched");
}

// The other commands read a package as the reader does: they stop at the first entry it refuses
// and say why, rather than reading on (a bad name followed by zeros is millions of empty entries).
TEST_F(Tmstool, EveryCommandRefusesWhatTheReaderRefuses) {
    for (const HostileEntry& c : hostileEntries()) {
        SCOPED_TRACE(c.name);
        // The entry in front is a document here, not a text file, so check and export have
        // something they could work on if they ignored the rest of the package.
        const QString pkg = makeFile("bad.tms", RawEntryBytes("smil.smil", "<smil/>") + c.entry);
        for (const QStringList& args : {QStringList{"list", pkg}, QStringList{"check", pkg},
                                        QStringList{"export", pkg, "--mms", path("o.mms")}}) {
            const Result r = Tool(args);
            EXPECT_EQ(r.status, 2) << args[0].toStdString();
            EXPECT_TRUE(r.err.startsWith("tmstool: " + pkg + ": ")) << r.err;
            EXPECT_EQ(r.err.count('\n'), 1) << r.err;
            // The terminator case is a structural error here, not a name; it says where.
            if (QByteArray(c.name) != "name without terminator") {
                // The wording must match the unpacker's, so that the same package gets the same
                // reason from each command. The one exception is the entry without a terminator,
                // for which just the form of the line is checked.
                EXPECT_TRUE(r.err.contains(c.said)) << r.err;
            }
        }
        EXPECT_FALSE(QFileInfo::exists(path("o.mms")));
    }
}

// --- check ---

const QString kTextRegion =
    QStringLiteral("<region id=\"t\" left=\"0%\" top=\"0%\" width=\"100%\" height=\"50%\"/>");
// The picture's place is given in pixels and ends exactly on the lower edge: 160 + 160 = 320, the
// height of the default root layout. With a root layout 300 high, as one case below has, the same
// region sticks out.
const QString kImgRegion =
    QStringLiteral("<region id=\"p\" left=\"0\" top=\"160\" width=\"240\" height=\"160\"/>");
const QString kVideoRegion =
    QStringLiteral("<region id=\"v\" left=\"0%\" top=\"50%\" width=\"100%\" height=\"50%\"/>");

// The element a file of the tests' messages goes in: text (.txt), video (.3gp), audio (.amr),
// else img.
QString ElementFor(const QString& name) {
    return name.endsWith(".txt")   ? "text"
           : name.endsWith(".3gp") ? "video"
           : name.endsWith(".amr") ? "audio"
                                   : "img";
}

class Check : public Tmstool {
protected:
    // A message of one frame; `files` are named in the frame as text (.txt), img (.jpg, .png),
    // video (.3gp) or audio (.amr) items, in this order.
    QString frame(const std::vector<std::pair<QString, QByteArray>>& files, const QString& extraPar = {}) {
        QString items;
        for (const auto& [name, bytes] : files) {
            const QString kind = ElementFor(name);
            const QString region = kind == "text" ? "t" : kind == "video" ? "v" : kind == "audio" ? "" : "p";
            items += QStringLiteral("<%1 src=\"%2\"%3/>")
                         .arg(kind, name,
                              region.isEmpty() ? QString() : QStringLiteral(" region=\"%1\"").arg(region));
        }
        return Document(kTextRegion + kImgRegion + kVideoRegion,
                        "<par dur=\"5s\">" + items + "</par>" + extraPar);
    }
    // Pads the first file so that the package, as a phone counts it, is exactly `size` bytes.
    QString sized(std::vector<std::pair<QString, QByteArray>> files, qint64 size) {
        const QString doc = frame(files);
        qint64 now = mms::PackageEntryBytes("smil.smil", codepage::toAnsi(doc).size());
        for (const auto& f : files) now += mms::PackageEntryBytes(f.first, f.second.size());
        files[0].second.append(QByteArray(size - now, files[0].first.endsWith(".txt") ? 'x' : '\0'));
        return message("m.tms", doc, files);
    }
};

TEST_F(Check, SmallestContentClassAndWhyNoSmallerOne) {
    // Limits count in units of 1024, so 30 KB is 30720 bytes and the case one byte over it prints
    // 30721.
    const qint64 KB = 1024;
    // The sizes sit on a limit and one byte past it, which pins down that a limit itself still
    // fits. One byte past 30 KB rules out Text and Image Basic together, since they share that
    // limit, so plain text moves straight up to Image Rich. The pictures do the same for width:
    // 160x120 passes and 161x120 does not.
    const struct {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;
        qint64 size;  // 0: as made
        const char* fits;
        // Lists the smaller classes in order, one reason for each. Rows that fit no class leave
        // this empty, and for them just the number of such lines is compared.
        QStringList why;  // the "not ..." lines
        int status;
    } cases[] = {
        {"text at the Text limit", {{"a.txt", "x"}}, 30 * KB, "Text", {}, 0},
        {"text just over it",
         {{"a.txt", "x"}},
         30 * KB + 1,
         "Image Rich",
         {"not Text: 30721 bytes, over 30 KB", "not Image Basic: 30721 bytes, over 30 KB"},
         0},
        {"picture of Image Basic size",
         {{"a.txt", "x"}, {"p.jpg", Jpeg(160, 120)}},
         30 * KB,
         "Image Basic",
         {"not Text: p.jpg is image/jpeg, which the class does not carry"},
         0},
        {"picture too large for Image Basic",
         {{"p.jpg", Jpeg(161, 120)}},
         0,
         "Image Rich",
         {"not Text: p.jpg is image/jpeg, which the class does not carry",
          "not Image Basic: picture p.jpg is 161x120, over 160x120"},
         0},
        {"PNG is Image Rich",
         {{"p.png", Png(16, 16)}},
         0,
         "Image Rich",
         {"not Text: p.png is image/png, which the class does not carry",
          "not Image Basic: p.png is image/png, which the class does not carry"},
         0},
        {"audio is Image Rich",
         {{"a.txt", "x"}, {"s.amr", Amr(5)}},
         0,
         "Image Rich",
         {"not Text: s.amr is audio/amr, which the class does not carry",
          "not Image Basic: s.amr is audio/amr, which the class does not carry"},
         0},
        {"picture just over Image Rich",
         {{"p.jpg", Jpeg(640, 480)}},
         100 * KB + 1,
         "Video Rich",
         {"not Text: p.jpg is image/jpeg, which the class does not carry",
          "not Image Basic: picture p.jpg is 640x480, over 160x120",
          "not Image Rich: 102401 bytes, over 100 KB", "not Video Basic: 102401 bytes, over 100 KB"},
         0},
        {"video at the Video Basic limit",
         {{"v.3gp", ThreeGpp()}},
         100 * KB,
         "Video Basic",
         {"not Text: v.3gp is video/3gpp, which the class does not carry",
          "not Image Basic: v.3gp is video/3gpp, which the class does not carry",
          "not Image Rich: v.3gp is video/3gpp, which the class does not carry"},
         0},
        {"video just over Video Rich",
         {{"v.3gp", ThreeGpp()}},
         300 * KB + 1,
         "Megapixel",
         {"not Text: v.3gp is video/3gpp, which the class does not carry",
          "not Image Basic: v.3gp is video/3gpp, which the class does not carry",
          "not Image Rich: v.3gp is video/3gpp, which the class does not carry",
          "not Video Basic: 307201 bytes, over 100 KB", "not Video Rich: 307201 bytes, over 300 KB"},
         0},
        {"picture over Megapixel size", {{"p.jpg", Jpeg(1601, 1200)}}, 0, nullptr, {}, 2},
        {"just over Megapixel", {{"p.jpg", Jpeg(16, 16)}}, 600 * KB + 1, nullptr, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pkg = c.size ? sized(c.files, c.size) : message("m.tms", frame(c.files), c.files);
        const Result r = Tool({"check", pkg});
        EXPECT_EQ(r.status, c.status) << r.out;
        QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        if (c.size) {
            EXPECT_TRUE(lines.contains(QStringLiteral("size: %1 bytes").arg(c.size))) << r.out;
        }
        if (c.fits) {
            // The value taken is an empty string when there is no class line, so the check fails
            // with the output shown instead of reading past the end of a list.
            EXPECT_TRUE(
                lines.filter("class: ").value(0).startsWith(QStringLiteral("class: %1 (").arg(c.fits)))
                << r.out;
            EXPECT_EQ(lines.filter(QRegularExpression("^not ")), c.why) << r.out;
            EXPECT_TRUE(lines.filter(QRegularExpression("^(error|warning)")).isEmpty()) << r.out;
        } else {
            EXPECT_TRUE(lines.contains("error: message: fits no MMS content class")) << r.out;
            // There are six classes, from Text to Megapixel. A message that fits none of them must
            // say why for all six.
            EXPECT_EQ(lines.filter(QRegularExpression("^not ")).size(), 6) << r.out;
        }
    }
}

TEST_F(Check, FindingsNameTheFrameAndItem) {
    const QByteArray pic = Jpeg(100, 100);
    const struct {
        const char* name;
        QString document;
        std::vector<std::pair<QString, QByteArray>> files;
        QStringList findings;
        int status;
    } cases[] = {
        {"region outside the root layout",
         Document("<region id=\"p\" left=\"50%\" top=\"0\" width=\"60%\" height=\"100\"/>",
                  "<par dur=\"5s\"><img src=\"p.jpg\" region=\"p\"/></par>"),
         {{"p.jpg", pic}},
         {"error: frame 1, img p.jpg: region \"p\" (120,0 144x100) lies outside the root layout (240x320)"},
         2},
        {"pixel region below the root layout",
         Document(kImgRegion, "<par dur=\"5s\"/><par dur=\"5s\"><img src=\"p.jpg\" region=\"p\"/></par>",
                  "width=\"240\" height=\"300\""),
         {{"p.jpg", pic}},
         {"error: frame 1: the frame has nothing to show",
          "error: frame 2, img p.jpg: region \"p\" (0,160 240x160) lies outside the root layout (240x300)"},
         2},
        {"missing src",
         Document(kTextRegion, "<par dur=\"5s\"><text src=\"gone.txt\" region=\"t\"/></par>"),
         {},
         {"error: frame 1, text gone.txt: file \"gone.txt\" is not among the message's files",
          "error: frame 1: the frame has nothing to show"},
         2},
        {"zero duration",
         Document(kTextRegion, "<par dur=\"5s\"/><par dur=\"0s\"><text src=\"a.txt\" region=\"t\"/></par>"),
         {{"a.txt", "x"}},
         {"error: frame 1: the frame has nothing to show",
          "warning: frame 2: duration \"0s\" is no usable clock value; the frame lasts 5s"},
         2},
        {"frame longer than an hour",
         Document(kTextRegion, "<par dur=\"3601s\"><text src=\"a.txt\" region=\"t\"/></par>"),
         {{"a.txt", "x"}},
         {"warning: frame 1: the frame lasts 3601s, longer than an hour"},
         1},
        {"duration that is no clock value",
         Document(kTextRegion, "<par dur=\"soon\"><text src=\"a.txt\" region=\"t\"/></par>"),
         {{"a.txt", "x"}},
         {"warning: frame 1: duration \"soon\" is no usable clock value; the frame lasts 5s"},
         1},
        {"unused entry and a picture under another name",
         Document(kImgRegion, "<par dur=\"5s\"><img src=\"p.jpg\" region=\"p\"/></par>"),
         {{"p.jpg", Png(10, 10)}, {"extra.txt", "x"}},
         {"warning: frame 1, img p.jpg: named .jpg but holds image/png",
          "warning: entry extra.txt: not used by the document: kept with the message and sent as an "
          "attachment (text/plain)"},
         1},
        {"content no phone can show",
         Document(kImgRegion, "<par dur=\"5s\"><img src=\"p.jpg\" region=\"p\"/></par>"),
         {{"p.jpg", "not a picture"}},
         {"error: frame 1, img p.jpg: content is no picture, audio or video format an MMS message can carry"},
         2},
        {"picture where text belongs",
         Document(kTextRegion, "<par dur=\"5s\"><text src=\"a.txt\" region=\"t\"/></par>"),
         {{"a.txt", pic}},
         {"error: frame 1, text a.txt: <text> holds image/jpeg"},
         2},
        {"region missing from the layout",
         Document({}, "<par dur=\"5s\"><text src=\"a.txt\" region=\"nowhere\"/></par>"),
         {{"a.txt", "x"}},
         {"warning: frame 1, text a.txt: region \"nowhere\" is not in the layout"},
         1},
        // A region's faults are told once, with the first item in it; an item whose region is
        // missing lies over the whole message, unlike one in a region without an id.
        {"regions shared, missing and without an id",
         Document(
             "<region id=\"q\" left=\"x\" top=\"0\" width=\"240\" height=\"100\"/>"
             "<region left=\"300\" top=\"0\" width=\"10\" height=\"10\"/>",
             "<par dur=\"5s\"><text src=\"a.txt\" region=\"q\"/></par><par dur=\"5s\"><text src=\"a.txt\" "
             "region=\"q\"/><text src=\"a.txt\" region=\"nowhere\"/><img src=\"p.jpg\" region=\"\"/></par>"),
         {{"a.txt", "x"}, {"p.jpg", pic}},
         {"warning: frame 1, text a.txt: region \"q\": left \"x\" is no length",
          "warning: frame 2, text a.txt: region \"nowhere\" is not in the layout",
          "error: frame 2, img p.jpg: region \"\" (300,0 10x10) lies outside the root layout (240x320)"},
         2},
        {"text with a font and a colour of its own",
         Document(
             "<region id=\"t\" left=\"0\" top=\"0\" width=\"240\" height=\"160\" color=\"#FF0000\" "
             "font-family=\"SimSun\"/>",
             "<par dur=\"5s\"><text src=\"a.txt\" region=\"t\"/></par><par dur=\"5s\"><text src=\"a.txt\" "
             "region=\"t\"/></par>"),
         {{"a.txt", "x"}},
         {"note: message: text fonts and colours are kept in the package and shown by the viewer but are not "
          "part of standard MMS: a message exported for a phone loses them"},
         0},
        {"text coloured by the root layout",
         Document(kTextRegion, "<par dur=\"5s\"><text src=\"a.txt\" region=\"t\"/></par>",
                  "width=\"240\" height=\"320\" color=\"#00FF00\""),
         {{"a.txt", "x"}},
         {"note: message: text fonts and colours are kept in the package and shown by the viewer but are not "
          "part of standard MMS: a message exported for a phone loses them"},
         0},
        {"document that does not parse",
         "<smil><head>",
         {},
         {"error: entry smil.smil: the document is no XML",
          "error: message: the body has no frame: nothing to show"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Tool({"check", message("m.tms", c.document, c.files)});
        EXPECT_EQ(r.status, c.status) << r.out;
        QStringList findings = r.out.split('\n').filter(QRegularExpression("^(error|warning|note): "));
        for (QString& f : findings)
            if (f.startsWith("error: entry smil.smil: the document is no XML"))
                f = "error: entry smil.smil: the document is no XML";
        EXPECT_EQ(findings, c.findings) << r.out;
    }
}

TEST_F(Check, BudgetAddsTheSizeFinding) {
    const QString pkg = sized({{"p.jpg", Jpeg(64, 48)}}, 3000);
    const qint64 bytes = QFileInfo(pkg).size();
    const struct {
        QString budget;
        int status;
        QString finding;  // the budget's line; empty when there is none
    } cases[] = {
        {"100K", 0, {}},
        {QString::number(bytes), 0, {}},  // at the budget is within it
        {QString::number(bytes - 1), 2,
         QString("error: message: the package is over the budget of %1 bytes (3K) by 1 bytes").arg(bytes - 1)},
        {"1k", 2, QString("error: message: the package is over the budget of 1024 bytes (1K) by %1 bytes").arg(bytes - 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget.toStdString());
        const Result r = Tool({"check", "--budget", c.budget, pkg});
        EXPECT_EQ(r.status, c.status) << r.out;
        const QStringList lines = r.out.split('\n').filter("budget");
        EXPECT_EQ(lines, c.finding.isEmpty() ? QStringList() : QStringList{c.finding}) << r.out;
        // One size in the report: the package's, the one the budget is held against.
        const QRegularExpression own(QString("\\b%1\\b").arg(bytes));
        EXPECT_EQ(r.out.split('\n').filter(own), QStringList{QString("size: %1 bytes").arg(bytes)}) << r.out;
    }
    const Result bad = Tool({"check", "--budget", "300KB", pkg});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains("--budget: 300KB is no size")) << bad.err;
}

// --- fit ---

// The fit as tmstool runs it: the package written is the one planned, byte for byte.
TEST_F(Check, FitWritesThePlannedPackageAndSaysWhetherTheBudgetIsReached) {
    // A 2000x1500 photo padded to 400K, and a 3GP that the pictures' fit leaves alone.
    const QByteArray photo = Jpeg(2000, 1500, 400 * 1024);
    const struct {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;
        const char* budget;
        int status;
    } cases[] = {
        {"reached", {{"a.txt", "x"}, {"照片.jpg", photo}}, "300K", 0},
        {"not reached: the video is over it alone", {{"照片.jpg", photo}, {"v.3gp", ThreeGpp(200 * 1024)}}, "100K", 1},
        {"already within", {{"a.txt", "x"}, {"照片.jpg", Jpeg(64, 48)}}, "1M", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = message("in.tms", frame(c.files), c.files), out = path("out.tms");
        QFile::remove(out);
        const Result r = Tool({"fit", "--budget", c.budget, "--pictures-only", in, out});
        EXPECT_EQ(r.status, c.status) << r.err;

        const mms::MessageSource source = mms::MessageSource::package(in);
        const mms::FitPlan plan =
            mms::FitToBudget(mms::ReadMessage(source), source, QFileInfo(in).size(), mms::ParseByteSize(c.budget));
        EXPECT_EQ(r.out.split('\n').value(0), mms::FitSummary(plan.report));
        EXPECT_EQ(QFileInfo(out).size(), plan.report.after);
        EXPECT_EQ(plan.report.reached, c.status == 0);

        // The same entries in the same order; only the fitted pictures' contents differ.
        const auto before = EntriesOf(ReadAll(in)), after = EntriesOf(ReadAll(out));
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].first, before[i].first);
            const auto fitted = plan.files.find(codepage::fromAnsi(before[i].first));
            EXPECT_EQ(after[i].second, fitted == plan.files.end() ? before[i].second : fitted->second);
        }
        const Result listed = Tool({"list", out});
        EXPECT_TRUE(listed.out.contains(QString("%1  package bytes").arg(plan.report.after, 12))) << listed.out;
    }
}

TEST_F(Check, FitRefusalsWriteNothing) {
    const QByteArray photo = Jpeg(2000, 1500, 400 * 1024);
    const QString in = message("in.tms", frame({{"p.jpg", photo}}), {{"p.jpg", photo}});
    // Ten bytes in all: five of name, the terminator and a length with its lowest byte first,
    // which reads as 0x7FFFFFFF. No content follows. The count is passed along because the data
    // holds a zero byte.
    const QString broken = makeFile("broken.tms", QByteArray("a.jpg\0\xff\xff\xff\x7f", 10));
    const QString old = makeFile("old.tms", "old package");
    // The rows fail at different points, while the arguments are read or while the package is, and
    // the old target must be whole after each of them.
    const struct {
        QStringList args;
        QString error;
    } cases[] = {
        {{"fit", in, old}, "fit: --budget SIZE is missing"},
        {{"fit", "--budget", "lots", in, old}, "--budget: lots is no size"},
        {{"fit", "--budget", "300K", broken, old}, broken + ": "},
        {{"fit", "--budget", "300K", path("none.tms"), old}, path("none.tms") + ": no such file"},
        {{"fit", "--budget", "300K", in}, "fit: missing arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.error)) << r.err;
        EXPECT_EQ(ReadAll(old), "old package");
    }
    // A target that is a folder is refused before anything is written.
    QDir().mkpath(path("folder.tms"));
    // The budget and the input are valid here, so the target is the sole reason for refusing.
    const Result r = Tool({"fit", "--budget", "300K", in, path("folder.tms")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(path("folder.tms"))) << r.err;
    EXPECT_TRUE(QFileInfo(path("folder.tms")).isDir());
}

// A received message is fitted as the package its import writes: the same bytes as the fit of
// that package.
TEST_F(Check, FitTakesAReceivedMessageAsItsImport) {
    const QByteArray photo = Jpeg(2000, 1500, 400 * 1024);
    const QString in = message("in.tms", frame({{"p.jpg", photo}}), {{"p.jpg", photo}});
    for (const char* format : {"--mime", "--mms"}) {
        SCOPED_TRACE(format);
        const QString received = path(QString("received%1").arg(format));
        ASSERT_EQ(Tool({"export", in, format, received}).status, 0);
        ASSERT_EQ(Tool({"import", received, path("imported.tms")}).status, 0);
        const Result direct = Tool({"fit", "--budget", "100K", received, path("direct.tms")});
        EXPECT_EQ(direct.status, 0) << direct.err;
        ASSERT_EQ(Tool({"fit", "--budget", "100K", path("imported.tms"), path("via import.tms")}).status, 0);
        EXPECT_EQ(ReadAll(path("direct.tms")), ReadAll(path("via import.tms")));
        EXPECT_LE(QFileInfo(path("direct.tms")).size(), 100 * 1024);
    }
}

// --- export ---

// Every layout of the palette made by the editor's own frame code, one frame each, with Chinese
// text, the placeholder picture, a 3GP for the videos and an AMR clip on the first frame.
class Export : public Tmstool {
protected:
    const QString kText =
        QStringLiteral("新闻：今日天气晴 ☀ 25℃");  // ☀ has no GBK form: saved as UTF-8 with BOM

    // Makes a message the way a user of the editor would: load the template, add the frames,
    // replace some media, save, then pack with the tool itself. It returns the package's path. The
    // files are left in the folder "editor", which callers that build several messages clear
    // between them.
    QString editorMessage(const std::vector<const FrameLayout*>& layouts, bool audio) {
        const QString folder = path("editor/");
        QDir().mkpath(folder);
        SmilDocument doc;
        LoadDocument(doc, QStringLiteral(RESOURCES_DIR "/smil.tpl"));
        pugi::xml_node root = SelectNode(doc.document_element(), "//head/layout/root-layout");
        SetAttrText(root, "width", "240");
        SetAttrText(root, "height", "320");
        // The exported document must show this colour as #0000FF, so the value also tests that the
        // two outer bytes are swapped on the way out. A colour that reads the same both ways would
        // hide a missing swap.
        SetAttrText(root, "background-color", "#FF0000");  // blue in the editor's byte order
        SetAttrText(root, "color", "#000000");
        SetAttrText(root, "font-family", QStringLiteral("宋体"));
        StartingMedia media{folder, ReadAll(QStringLiteral(RESOURCES_DIR "/pictures/nopic.jpg")), "meet"};
        // Collects the files to pack in the order of the document, with the document itself in
        // front. The decoders are later expected to show the parts in this same order.
        QStringList files{"smil.smil"};
        int number = 0;
        for (const FrameLayout* layout : layouts) {
            const pugi::xml_node par = AddFrame(doc, *layout, "5s", -1, ++number, media);
            // The number was raised in the call above, so 1 means the first frame. The clip is
            // added as the last item of its frame, which is why last_child finds it and why it is
            // expected after the frame's other parts.
            if (audio && number == 1) {
                AddMediaItem(doc, par, {}, "audio", media);
                SetAttrText(par.last_child(), "src", "clip.amr");
                WriteFile(folder + "clip.amr", Amr(50));
            }
            for (pugi::xml_node item : par.children()) {
                const QString src = GetAttrText(item, "src");
                if (QString(item.name()) == "video") {
                    // The frame's number goes into the file name, so videos in different frames
                    // don't overwrite each other or end up as two entries with one name.
                    SetAttrText(item, "src", QStringLiteral("id%1_video.3gp").arg(number));
                    WriteFile(folder + GetAttrText(item, "src"), ThreeGpp(2000));
                } else if (QString(item.name()) == "text") {
                    WriteFile(folder + src, "\xEF\xBB\xBF" + kText.toUtf8());
                }
                // Read again instead of using src from above, because the name of a video has just
                // been changed.
                files << GetAttrText(item, "src");
            }
        }
        // Saved after the loop, when the media have their final names. Saved earlier, the document
        // would refer to files that aren't packed.
        WriteFile(folder + "smil.smil", codepage::toAnsi(SerializeDocument(doc)));
        QStringList args{"pack", path("message.tms")};
        for (const QString& f : files) args << folder + f;
        const Result r = Tool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return path("message.tms");
    }

    QString decodedByWireshark(const QByteArray& pdu) { return DecodedByWireshark(pdu, dir.path() + "/"); }
};

TEST_F(Export, MmsOfEveryLayoutDecodedByWireshark) {
    // A missing decoder fails the test instead of skipping it, so the check can't quietly drop out
    // on a machine that lacks the program.
    ASSERT_FALSE(QStandardPaths::findExecutable("tshark").isEmpty()) << "scripts/deps installs tshark";
    struct Case {
        std::vector<const FrameLayout*> layouts;
        bool audio;
    };
    // One message for each layout in the palette, then one with two frames and sound. The last is
    // the case that shows whether parts of different frames stay in order.
    std::vector<Case> cases;
    for (const FrameLayout& layout : FrameLayouts()) cases.push_back({{&layout}, false});
    cases.push_back({{FindFrameLayout("ImgVideoText"), FindFrameLayout("ImgTextImg")}, true});
    for (const Case& c : cases) {
        std::vector<QString> names;
        for (const FrameLayout* l : c.layouts) names.push_back(l->name);
        SCOPED_TRACE(names.front().toStdString() + (c.audio ? " with audio" : ""));
        // Clears the files of the message before, so that the packer fails if a frame refers to a
        // file that this turn didn't make.
        QDir(path("editor")).removeRecursively();
        const QString pkg = editorMessage(c.layouts, c.audio);
        const Result r = Tool({"export", pkg, "--mms", path("m.mms"), "--to", "+8613800138000", "--to",
                               "13900139000", "--subject", "Daily news"});
        ASSERT_EQ(r.status, 0) << r.err;
        const QString shown = decodedByWireshark(ReadAll(path("m.mms")));

        // Several of these are values the export has to convert: the duration 5s becomes 5000ms
        // and the editor's #FF0000 becomes #0000FF. Each recipient has a To line of its own, and
        // the sender is left for the network to fill in.
        for (const char* line :
             {"X-Mms-Message-Type: m-send-req (0x80)", "X-Mms-MMS-Version: 1.2",
              "To: +8613800138000/TYPE=PLMN", "To: 13900139000/TYPE=PLMN", "Subject: Daily news",
              "From: <insert address>",
              "Content-Type: application/vnd.wap.multipart.related; type=application/smil; "
              "Start=<smil>",
              "Synchronized Multimedia Integration Language", "background-color=\"#0000FF\"",
              "dur=\"5000ms\""})
            EXPECT_TRUE(shown.contains(line)) << line << "\n" << shown.toStdString();
        // The parts in order, each with its type, Content-ID and Content-Location.
        QStringList want{"application/smil"};
        QStringList locations{"smil.smil"};
        const pugi::xml_document* none = nullptr;
        (void)none;
        // Builds the expected types from the layouts' own areas, so a layout added to the palette
        // is covered without a change here.
        for (const FrameLayout* l : c.layouts) {
            for (const LayoutArea& a : l->areas) {
                want << (QString(a.kind) == "text"  ? "text/plain"
                         : QString(a.kind) == "img" ? "image/jpeg"
                                                    : "video/3gpp");
            }
        }
        // Puts the clip at the end of the first frame: starting from the first video, 2 steps over
        // the video itself and the one item after it. If the first frame's layout is changed for
        // another, this distance has to be checked again.
        if (c.audio) want.insert(want.indexOf("video/3gpp") + 2, "audio/amr");
        QStringList parts;
        static const QRegularExpression partLine("Part: \\d+, content-type: (\\S+)");
        for (auto it = partLine.globalMatch(shown); it.hasNext();) parts << it.next().captured(1);
        EXPECT_EQ(parts, want) << shown.toStdString();
        // The document counts as a part here too, so there must be exactly one Content-ID and one
        // location for each entry of the wanted list.
        EXPECT_EQ(shown.count("Content-Id: \"<"), want.size());
        EXPECT_EQ(shown.count("Content-Location: "), want.size());
        EXPECT_TRUE(shown.contains("Content-Type: text/plain; charset=UTF-8") ||
                    !want.contains("text/plain"));
        // The text is the same in each frame, so the number of times it appears has to equal the
        // number of text parts. One that was decoded wrongly would be missing from the count.
        EXPECT_EQ(shown.count(kText), want.count("text/plain")) << "the text's Chinese intact";
        // No expert note above chat level: no warnings, errors or malformed parts.
        for (const char* bad : {"Malformed", "Warns (", "Errors (", "Notes ("})
            EXPECT_FALSE(shown.contains(bad)) << bad << "\n" << shown.toStdString();
    }
}

// A subject beyond ASCII: an Encoded-string-value tagged UTF-8 (MIBenum 106), its text quoted as a
// Text-string must be when it starts above 127. Wireshark 4.0 shows such a subject's bytes as ASCII,
// so the bytes are checked here; its decoding of every header after it shows the length is right.
TEST_F(Export, ChineseSubjectIsTaggedUtf8) {
    const QString pkg = editorMessage({FindFrameLayout("ImgText")}, false);
    const QString subject = QStringLiteral("每日新闻 第1期");
    ASSERT_EQ(Tool({"export", pkg, "--mms", path("m.mms"), "--subject", subject}).status, 0);
    const QByteArray pdu = ReadAll(path("m.mms"));
    const QByteArray text = subject.toUtf8();
    // The length byte counts the charset byte, the quote byte, the text and the closing zero,
    // hence + 3: the subject takes 20 bytes in UTF-8, so the length is 23. A single byte can give
    // a length of up to 30 in this encoding, so a longer subject would need another header to
    // compare with.
    const QByteArray header = QByteArray("\x96") + char(text.size() + 3) + "\xEA\x7F" + text + '\0';
    EXPECT_TRUE(pdu.contains(header)) << pdu.toHex(' ').toStdString();
    const QString shown = decodedByWireshark(pdu);
    EXPECT_TRUE(shown.contains("Content-Type: application/vnd.wap.multipart.related")) << shown.toStdString();
    EXPECT_EQ(shown.count(kText), 1) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Malformed")) << shown.toStdString();
}

TEST_F(Export, StandardSmilKeepsOnlyTheProfile) {
    // Odd values and what is expected of them: " +10%" of 240 is 24, "$50%" is no width, so the
    // region takes the 240 - 24 = 216 that are left, and "100px" is 100. The unused region goes,
    // and so do the font, text colour and z-index attributes. The name red becomes #FF0000, and
    // "Meet" is written in small letters.
    const QString doc = Document(
        "<region id=\"t\" left=\" +10%\" top=\"60\" width=\"$50%\" height=\"100px\" z-index=\"1\" "
        "color=\"#0000FF\" "
        "background-color=\"red\" font-size=\"12\" fit=\"meet\"/>"
        "<region id=\"p\" left=\"0\" top=\"0\" width=\"240\" height=\"160\" background-color=\"#FF000005\" "
        "fit=\"Meet\"/>"
        "<region id=\"unused\" left=\"0\" top=\"0\" width=\"1\" height=\"1\"/>",
        "<par dur=\"$As\"><text src=\"a.txt\" region=\"t\" begin=\"1s\" font-weight=\"bold\"/>"
        "<img src=\"p.jpg\" region=\"p\" alt=\"logo\"/></par><par dur=\"1.5s\"><text src=\"a.txt\" "
        "region=\"t\"/></par>",
        "width=\"240\" height=\"320\" background-color=\"#80FF00\" color=\"#000000\" font-family=\"Tahoma\"");
    const QString pkg = message("m.tms", doc, {{"a.txt", "hi"}, {"p.jpg", Jpeg(10, 10)}});
    ASSERT_EQ(Tool({"export", pkg, "--mime", path("m.eml")}).status, 0);
    const QByteArray eml = ReadAll(path("m.eml"));
    // The document part starts after the blank line that closes its headers. Adding 4 skips that
    // line's two line ends, and the next boundary marks where the part stops.
    const qsizetype start = eml.indexOf("\r\n\r\n<smil>") + 4;
    QByteArray smil = eml.mid(start, eml.indexOf("\r\n--", start) - start);
    // Undoes the quoted-printable encoding. The order matters: line breaks added by the encoding
    // go first, and the equals sign comes last, because an equals sign put back earlier could form
    // a new escape with the characters behind it. For example, "=3D0A" stands for the text "=0A"
    // and not for a line end.
    smil.replace("=\r\n", "").replace("=0A", "\n").replace("=3D", "=");
    // Places in pixels, a document made elsewhere in standard colours, the durations the viewer
    // plays ("$As" is no clock value: 5 s), the items in drawing order (z-index is not sent).
    EXPECT_EQ(QString::fromUtf8(smil),
              "<smil>\n"
              "  <head>\n"
              "    <layout>\n"
              "      <root-layout width=\"240\" height=\"320\" background-color=\"#80FF00\" />\n"
              "      <region id=\"p\" left=\"0\" top=\"0\" width=\"240\" height=\"160\" fit=\"meet\" />\n"
              "      <region id=\"t\" left=\"24\" top=\"60\" width=\"216\" height=\"100\" fit=\"meet\" "
              "background-color=\"#FF0000\" />\n"
              "    </layout>\n"
              "  </head>\n"
              "  <body>\n"
              "    <par dur=\"5000ms\">\n"
              "      <img src=\"p.jpg\" region=\"p\" alt=\"logo\" />\n"
              "      <text src=\"a.txt\" region=\"t\" begin=\"1000ms\" />\n"
              "    </par>\n"
              "    <par dur=\"1500ms\">\n"
              "      <text src=\"a.txt\" region=\"t\" />\n"
              "    </par>\n"
              "  </body>\n"
              "</smil>\n");
}

TEST_F(Export, MimeReadByPythonsEmailPackage) {
    const QString python = QStandardPaths::findExecutable("python3");
    ASSERT_FALSE(python.isEmpty()) << "scripts/deps installs python3";
    // Line ends of both kinds, an equals sign, a space before a line end and a tab at the very end
    // are what quoted-printable has to protect. An encoder that left the blanks bare could lose
    // them on the way.
    const QString text = QStringLiteral("第一行：你好\r\n第二行 = 等号 \n第三行\t");
    const QByteArray pic = Jpeg(32, 24);
    const QString doc =
        Document(kTextRegion + kImgRegion,
                 QStringLiteral("<par dur=\"5s\"><text src=\"新闻.txt\" region=\"t\"/>"
                                "<img src=\"p.jpg\" region=\"p\"/><audio src=\"s.amr\"/></par>"));
    const QString pkg =
        message("m.tms", doc,
                {{QStringLiteral("新闻.txt"), codepage::toAnsi(text)}, {"p.jpg", pic}, {"s.amr", Amr(3)}});
    // Long enough to be split over several encoded words, with a dash that isn't in ASCII among
    // plain words. The decoder has to join the pieces without adding or losing a blank.
    const QString subject =
        QStringLiteral("今日新闻 — daily news, a long subject that needs more than one encoded word");
    const Result r =
        Tool({"export", pkg, "--mime", path("m.eml"), "--subject", subject, "--to", "13800138000"});
    ASSERT_EQ(r.status, 0) << r.err;

    // The script reports as JSON what Python's reader makes of the file. It undoes the transfer
    // encoding of each part, then gives media as a hash, so binary data never has to pass through
    // the JSON. Defects are counted for the message and for each part, because this reader repairs
    // faults without failing.
    const char* script = R"(
import email, email.policy, hashlib, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
out = {'type': m.get_content_type(), 'subject': str(m['subject']), 'to': str(m['to']),
       'start': m.get_param('start'), 'related': m.get_param('type'), 'defects': len(m.defects), 'parts': []}
for p in m.iter_parts():
    body = p.get_payload(decode=True)
    out['parts'].append({'type': p.get_content_type(), 'charset': p.get_param('charset'),
                         'id': p['content-id'], 'location': p['content-location'],
                         'text': body.decode(p.get_param('charset')) if p.get_param('charset') else None,
                         'sha1': hashlib.sha1(body).hexdigest(), 'defects': len(p.defects)})
print(json.dumps(out))
)";
    WriteFile(path("read.py"), script);
    QProcess p;
    p.start(python, {path("read.py"), path("m.eml")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(o["type"].toString(), "multipart/related");
    EXPECT_EQ(o["related"].toString(), "application/smil");
    EXPECT_EQ(o["start"].toString(), "<smil>");
    EXPECT_EQ(o["subject"].toString(), subject);
    EXPECT_EQ(o["to"].toString(), "13800138000/TYPE=PLMN");
    EXPECT_EQ(o["defects"].toInt(), 0);
    const QJsonArray parts = o["parts"].toArray();
    ASSERT_EQ(parts.size(), 4);
    // Matches the hashes printed by the script, so the media are compared byte for byte without
    // bringing them back from the other process.
    const auto sha1 = [](const QByteArray& b) {
        return QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex();
    };
    // The text's name isn't ASCII, so it travels as part1.txt, and the document's src has to be
    // changed to match, which is checked after the loop. Names in plain ASCII are kept, and the
    // IDs are the same names in angle brackets.
    const struct {
        const char* type;
        const char* charset;
        const char* id;
        const char* location;
    } want[] = {{"application/smil", "utf-8", "<smil>", "smil.smil"},
                {"text/plain", "utf-8", "<part1.txt>", "part1.txt"},
                {"image/jpeg", nullptr, "<p.jpg>", "p.jpg"},
                {"audio/amr", nullptr, "<s.amr>", "s.amr"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject part = parts[i].toObject();
        EXPECT_EQ(part["type"].toString(), want[i].type);
        // A part without a charset comes back as a JSON null, which reads as an empty string, so
        // absence is compared like any other value.
        EXPECT_EQ(part["charset"].toString(), want[i].charset ? want[i].charset : "");
        EXPECT_EQ(part["id"].toString(), want[i].id);
        EXPECT_EQ(part["location"].toString(), want[i].location);
        EXPECT_EQ(part["defects"].toInt(), 0);
    }
    EXPECT_EQ(parts[1].toObject()["text"].toString(), text) << "the text decodes to the original";
    EXPECT_TRUE(parts[0].toObject()["text"].toString().contains("<text src=\"part1.txt\" region=\"t\""))
        << parts[0].toObject()["text"].toString();
    EXPECT_EQ(parts[2].toObject()["sha1"].toString(), sha1(pic));
    EXPECT_EQ(parts[3].toObject()["sha1"].toString(), sha1(Amr(3)));
}

// Bytes that vary at every position, so that a piece cut in the wrong place shows.
QByteArray Varied(int size, quint32 seed) {
    // Left unset at first because the loop fills each byte.
    QByteArray b(size, Qt::Uninitialized);
    // A simple generator in 32-bit arithmetic that wraps around. The byte is taken from bits 23 to
    // 30, since the low bits of such a generator repeat after a few steps. The same seed gives the
    // same bytes on any machine, which the stored hashes below depend on.
    for (char& c : b) c = char((seed = seed * 1103515245u + 12345u) >> 23);
    return b;
}

// Texts longer than any buffer the export uses, their characters of one to four bytes cut at
// every place a piece may end: GBK, GB18030 (four-byte characters, a lone euro byte, a lead byte
// at the very end), UTF-8 without and with a byte-order mark, UTF-16 both ways; lines ending in
// spaces, "=" signs and lines longer than a quoted-printable line. `line` holds a "%1" for the
// line's number, repeated `count` times; `prefix` starts the files' names; `brief` is a short text
// beside them.
std::vector<std::pair<QString, QByteArray>> ExportTexts(const QString& line, const QString& prefix,
                                                        const QString& brief, int count = 3000) {
    QString lines;
    for (int i = 0; i < count; ++i) lines += line.arg(i);
    lines += QString(200, u'长') + QStringLiteral("\n\tend\t");
    const QByteArray gb = codepage::encodeText(lines);
    QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
    for (QChar c : lines) {
        utf16le += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        utf16be += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xFF));
    }
    return {{prefix + QStringLiteral("长文.txt"), gb + "\x80" + "end\x81"},
            {prefix + "utf8.txt", lines.toUtf8()},
            {prefix + "bom.txt", "\xEF\xBB\xBF" + lines.toUtf8() + "\xE4\xB8"},
            {prefix + "le.txt", utf16le},
            {prefix + "be.txt", utf16be + "\xD8"},
            {prefix + "short.txt", codepage::toAnsi(brief)}};
}

// Texts mostly in Chinese, which the MIME export sends as base64, and mostly in ASCII, which it
// sends as quoted-printable.
std::vector<std::pair<QString, QByteArray>> ChineseTexts() {
    return ExportTexts(QStringLiteral("第%1行：天气 = 晴，风 a=b 𠀀 ☀ 25℃ trailing spaces   \r\n"), QString(),
                       QStringLiteral("你好=\r\n"));
}
std::vector<std::pair<QString, QByteArray>> AsciiTexts() {
    return ExportTexts(
        QStringLiteral(
            "Line %1 of the weather report: fine = sunny all day, 25℃ 𠀀, and trailing spaces   \r\n"),
        QStringLiteral("en"), QStringLiteral("see you at 5 = 好, tonight at the usual place \r\n"));
}

// An export with the digest's text (the transaction ID, the MIME boundary) written over: what
// stays when the bodies' digest changes.
QByteArray WithoutDigest(QByteArray bytes) {
    static const QRegularExpression digested(QStringLiteral("tmstool-[0-9a-f]{16}|=_tmstool_[0-9a-f]{24}"));
    QString text = QString::fromLatin1(bytes);
    text.replace(digested, QStringLiteral("(digest)"));
    return text.toLatin1();
}

// The export's bytes, as the export wrote them before it streamed, for messages of every kind of
// part: a change in how the parts are read or encoded shows here as another hash. The digest's
// text is left out: it is now XXH3's, where it was SHA-1's. The Chinese texts as MIME have their
// own hash: they went as quoted-printable before, and go as base64 since, a third shorter.
TEST_F(Export, SameBytesAsBeforeStreaming) {
    std::vector<std::pair<QString, QByteArray>> files = ChineseTexts();
    files.push_back({"big.jpg", Jpeg(64, 48) + Varied(300001, 7)});
    files.push_back({"p.png", Png(8, 8)});
    files.push_back({"s.amr", Amr(40)});
    files.push_back({"v.3gp", ThreeGpp(5000)});
    // A package whose texts, pictures, clips and videos each get a frame of their own.
    const auto everyKind = [this](const QString& name,
                                  const std::vector<std::pair<QString, QByteArray>>& files) {
        QString pars;
        for (const auto& [file, bytes] : files) {
            const QString kind = ElementFor(file);
            pars += QStringLiteral("<par dur=\"2s\"><%1 src=\"%2\"%3/></par>")
                        .arg(kind, file,
                             kind == "audio"  ? ""
                             : kind == "text" ? " region=\"t\""
                                              : " region=\"p\"");
        }
        return message(name, Document(kTextRegion + kImgRegion, pars), files);
    };
    const QString all = everyKind("all.tms", files);
    const QString ascii = everyKind("ascii.tms", AsciiTexts());
    const QString small = message(
        "small.tms", Document(kTextRegion, "<par dur=\"1s\"><text src=\"a.txt\" region=\"t\"/></par>"),
        {{"a.txt", "hi"}});
    const struct {
        const char* name;
        QStringList args;
        const char* sha256;
    } cases[] = {
        {"every kind of part as a PDU",
         {"export", all, "--mms", path("out"), "--to", "+8613800138000", "--to", "a@b.cn", "--subject",
          QStringLiteral("每日新闻 第1期")},
         "6700e90c638ad84855f8928769e093896b19b3f6302f1796b330f2022807bcb5"},
        {"every kind of part as MIME, the Chinese texts in base64",
         {"export", all, "--mime", path("out"), "--to", "13800138000", "--subject",
          QStringLiteral("今日新闻 — daily news, a long subject that needs more than one encoded word")},
         "314f982ea605438e08952665c508044698841d416d979605f40d4917a316cee2"},
        {"texts mostly in ASCII as MIME, in quoted-printable",
         {"export", ascii, "--mime", path("out")},
         "799b2f37bcebb9c0155bee03b1908dcf9abccc61dc02d57f0ce5b228164664f1"},
        {"one short text as a PDU",
         {"export", small, "--mms", path("out")},
         "a00e9a36a2d50d910d5fb1e0ca68111e8eb3a5f9459fca7f4fd2c51180d27b11"},
        {"one short text as MIME",
         {"export", small, "--mime", path("out")},
         "72406ef474f477937a724ec761206207834ce056b32d499e6152e850eefa892a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Tool(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const QByteArray out = ReadAll(path("out"));
        EXPECT_EQ(QString::fromLatin1(
                      QCryptographicHash::hash(WithoutDigest(out), QCryptographicHash::Sha256).toHex()),
                  QString::fromLatin1(c.sha256));
    }
}

// The transaction ID and the MIME boundary come from the bodies: the same message exports to the
// same bytes, and a message that differs in the last byte of one picture gets other ones, of the
// same length.
TEST_F(Export, DigestFollowsTheBodies) {
    const QByteArray picture = Jpeg(64, 48) + Varied(300001, 3);
    QByteArray changed = picture;
    changed[changed.size() - 1] = char(changed[changed.size() - 1] ^ 1);
    const auto one = [this](const QString& name, const QByteArray& jpeg) {
        return message(name,
                       Document(kTextRegion + kImgRegion,
                                "<par dur=\"1s\"><text src=\"a.txt\" region=\"t\"/><img src=\"p.jpg\" "
                                "region=\"p\"/></par>"),
                       {{"a.txt", codepage::toAnsi(QStringLiteral("今日新闻"))}, {"p.jpg", jpeg}});
    };
    const QString first = one("first.tms", picture), second = one("second.tms", changed);
    static const QRegularExpression digested(QStringLiteral("tmstool-[0-9a-f]{16}|=_tmstool_[0-9a-f]{24}"));
    for (const char* format : {"--mms", "--mime"}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(Tool({"export", first, format, path("a")}).status, 0);
        ASSERT_EQ(Tool({"export", first, format, path("again")}).status, 0);
        ASSERT_EQ(Tool({"export", second, format, path("b")}).status, 0);
        const QByteArray a = ReadAll(path("a")), b = ReadAll(path("b"));
        EXPECT_TRUE(ReadAll(path("again")) == a);
        const QString digestA = digested.match(QString::fromLatin1(a)).captured();
        const QString digestB = digested.match(QString::fromLatin1(b)).captured();
        ASSERT_FALSE(digestA.isEmpty());
        EXPECT_NE(digestA, digestB);
        EXPECT_EQ(a.size(), b.size());
    }
}

// A PDU written onto another filesystem (tmpfs here) has the same bytes, pictures larger than a
// piece included, each whole in its place.
TEST_F(Export, PduOntoAnotherFilesystemIsTheSame) {
    // Two paths are on different filesystems when their device numbers differ. Where they are the
    // same, both exports would be copied in the same way and the comparison would show nothing, so
    // the test is skipped.
    struct stat here {}, shm {};
    if (::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no /dev/shm on another filesystem than " << dir.path().toStdString();
    QTemporaryDir other(QStringLiteral("/dev/shm/tmstool-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    // The large picture has 3145728 bytes after its image data and the small one 1000. The seeds
    // differ, so a piece of one can't be mistaken for a piece of the other.
    const QByteArray big = Jpeg(64, 48) + Varied(3 << 20, 11), small = Jpeg(16, 8) + Varied(1000, 5);
    const QString pkg =
        message("m.tms",
                Document(kImgRegion, "<par dur=\"1s\"><img src=\"big.jpg\" region=\"p\"/></par>"
                                     "<par dur=\"1s\"><img src=\"small.jpg\" region=\"p\"/></par>"),
                {{"big.jpg", big}, {"small.jpg", small}});
    ASSERT_EQ(Tool({"export", pkg, "--mms", path("here.mms")}).status, 0);
    const Result r = Tool({"export", pkg, "--mms", other.filePath("there.mms")});
    ASSERT_EQ(r.status, 0) << r.err;
    const QByteArray pdu = ReadAll(path("here.mms"));
    // Compared inside EXPECT_TRUE, so a difference doesn't print several megabytes. The next check
    // finds the small picture at the very end: nothing may follow the last part.
    EXPECT_TRUE(ReadAll(other.filePath("there.mms")) == pdu);
    EXPECT_TRUE(pdu.endsWith(small));
    // Searching for the small picture starts after the whole large one, so a find means that the
    // two don't overlap and are in order.
    const qsizetype at = pdu.indexOf(big);
    EXPECT_TRUE(at > 0 && pdu.indexOf(small, at + big.size()) > at) << "each picture whole, in frame order";
}

// --- under a memory limit ---

// tmstool's command run in a child process whose address space may grow by no more than `room`
// beyond what it holds when it starts (what a sanitizer reserves stays outside the limit), as
// `ulimit -v` limits a shell's commands; `fileLimit` caps what it writes, SIGXFSZ ignored.
Result ToolUnderMemoryLimit(const QStringList& args, rlim_t room, const QString& resultFile,
                            rlim_t fileLimit = RLIM_INFINITY) {
    // A limit lowered in the test program would stay for the tests after it, so the child takes it
    // on. The child has a copy of the memory, which is why the arguments need no passing and the
    // result has to come back through a file.
    const pid_t child = fork();
    if (child == 0) {
        // The first number in this file is the size of the address space in pages. It stays 0 when
        // the file can't be read, and the child then gives up, since a limit worked out from 0
        // could be smaller than what it already holds.
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t held = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
        // Soft and hard limit are the same, so the command can't raise it again. With 50000 pages
        // of 4096 bytes in use and 1 GiB of room, the limit is 204800000 + 1073741824 bytes.
        rlimit memory{held + room, held + room};
        rlimit files{fileLimit, fileLimit};
        // Going over the file limit normally ends the process with this signal. With the signal
        // ignored, the write fails with EFBIG instead, and the tool can report it and clean up.
        std::signal(SIGXFSZ, SIG_IGN);
        if (pages == 0 || setrlimit(RLIMIT_AS, &memory) != 0 || setrlimit(RLIMIT_FSIZE, &files) != 0)
            _exit(100);
        // Exit codes 100 and 101 tell a limit that couldn't be set from a result that couldn't be
        // saved; the command's own status travels in the file. _exit is used so that the child
        // doesn't run the test program's closing steps or write out its buffered output a second
        // time.
        const Result r = Tool(args);
        QFile out(resultFile);
        if (!out.open(QIODevice::WriteOnly)) _exit(101);
        // The three values are read back in this same order further down. The file limit applies
        // to this file too, so a limit smaller than the command's output would cut it short.
        QDataStream(&out) << r.status << r.out << r.err;
        out.close();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
    // The status starts as -1, which no command here is expected to give, so a result that can't
    // be read fails the caller's comparison.
    Result r{-1, {}, {}};
    QFile in(resultFile);
    if (in.open(QIODevice::ReadOnly)) QDataStream(&in) >> r.status >> r.out >> r.err;
    return r;
}

constexpr rlim_t kGiB = rlim_t(1) << 30;

class MemoryLimit : public Tmstool {
protected:
    // A package of `entries`, each given by its first bytes and its size: the rest of each is a
    // hole, so a package of gigabytes costs no disk. False where the filesystem has no holes.
    bool sparsePackage(const QString& file,
                       const std::vector<std::tuple<QByteArray, QByteArray, qint64>>& entries) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        qint64 at = 0;
        for (const auto& [name, start, size] : entries) {
            const QByteArray head = RawEntryBytes(name, start, quint32(size));
            f.seek(at);
            f.write(head);
            at += head.size() - start.size() + size;
        }
        f.resize(at);
        f.close();
        return holey(file, at);
    }
    // Whether the file of `size` bytes keeps most of them as holes.
    static bool holey(const QString& file, qint64 size) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 &&
               qint64(st.st_blocks) * 512 < size / 16;
    }
};

// A 4 GiB package, two videos of 2 GiB whose bytes are a hole, under a limit of 1 GiB as
// `ulimit -v 1048576` sets it: list and check read only what they need, and export streams (its
// output is stopped by a file-size limit after 64 MiB, where a message held whole would have run
// out of memory before writing anything), leaving the old file whole.
TEST_F(MemoryLimit, FourGibPackageUnderOneGib) {
    const QByteArray doc =
        "<smil><head><layout><root-layout width=\"240\" height=\"320\"/><region id=\"v\" left=\"0\" "
        "top=\"0\" "
        "width=\"240\" height=\"320\"/></layout></head><body><par dur=\"5s\"><video src=\"a.3gp\" "
        "region=\"v\"/>"
        "</par><par dur=\"5s\"><video src=\"b.3gp\" region=\"v\"/></par></body></smil>";
    const qint64 big = (qint64(1) << 31) - 1;
    const QByteArray ftyp(
        "\x00\x00\x00\x18"
        "ftyp3gp4\x00\x00\x00\x00"
        "3gp4isom",
        24);
    const QByteArray mdat = QByteArray("\x7F\xFF\xFF\xE7", 4) + "mdat";  // the rest of the entry
    const QString pkg = path("big.tms");
    if (!sparsePackage(
            pkg, {{"smil.smil", doc, doc.size()}, {"a.3gp", ftyp + mdat, big}, {"b.3gp", ftyp + mdat, big}}))
        GTEST_SKIP() << "the filesystem of " << dir.path().toStdString() << " keeps no holes in files";
    const QString total = QString::number(doc.size() + 2 * big);

    Result r = ToolUnderMemoryLimit({"list", pkg}, kGiB, path("result"));
    EXPECT_EQ(r.status, 0) << r.err;
    const qint64 bytes = QFileInfo(pkg).size();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("%1  total, 3 entries\n%2  package bytes as a phone counts them (%3K)\n")
                                   .arg(total)
                                   .arg(bytes, 12)
                                   .arg((bytes + 1023) / 1024)))
        << r.out;

    r = ToolUnderMemoryLimit({"check", pkg}, kGiB, path("result"));
    EXPECT_EQ(r.status, 2) << r.err;  // far beyond every content class
    EXPECT_TRUE(r.out.contains(QString("size: %1 bytes").arg(bytes))) << r.out << r.err;

    // The PDU: the MIME message is written through the same pieces.
    WriteFile(path("out"), "old");
    r = ToolUnderMemoryLimit({"export", pkg, "--mms", path("out")}, kGiB, path("result"), 64 << 20);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(path("out")) && r.err.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << r.err;
    EXPECT_EQ(ReadAll(path("out")), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"big.tms", "out", "result"}));
}

// Memory that does run out is named as such, with the file: here a document of 400 MB, read
// whole to be parsed, under the same limit.
TEST_F(MemoryLimit, RunningOutIsNamed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process instead of failing an allocation";
#endif
    const QByteArray start = "<smil><body><par dur=\"1s\"><text src=\"a.txt\"/></par></body></smil>";
    const QString pkg = path("doc.tms");
    // The document announces 400 << 20, or 419430400 bytes, of which just the beginning is written
    // and the rest reads as zeros. The small text entry is there so that the src in the document
    // has its file.
    if (!sparsePackage(pkg, {{"smil.smil", start, qint64(400) << 20}, {"a.txt", "hi", 2}}))
        GTEST_SKIP() << "the filesystem of " << dir.path().toStdString() << " keeps no holes in files";
    for (const char* command : {"check", "export"}) {
        SCOPED_TRACE(command);
        QStringList args{command, pkg};
        // Export needs a target to get as far as reading the message, while check takes the
        // package alone. The target must not exist afterwards, for either command.
        if (QString(command) == "export") args << "--mms" << path("out");
        const Result r = ToolUnderMemoryLimit(args, kGiB, path("result"));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.startsWith("tmstool: " + pkg + ": ") && r.err.contains("out of memory")) << r.err;
        EXPECT_FALSE(QFileInfo::exists(path("out")));
    }
}

// A MIME message of 1 GiB, its video sent as binary bytes that are a hole, under 256 MiB more than
// the process holds: the import decodes the video from the file through the package's buffer, so
// it writes until a file-size limit stops it after 64 MiB, leaving the old package whole, where a
// message held whole would have run out of memory before writing anything.
TEST_F(MemoryLimit, MimeImportDecodesItsMediaFromTheFile) {
    const QByteArray head =
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: application/smil\r\n\r\n"
        "<smil><body><par dur=\"1s\"><video src=\"v.3gp\"/></par></body></smil>\r\n"
        "--b\r\nContent-Type: video/3gpp; name=\"v.3gp\"\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    const qint64 video = qint64(1) << 30;
    const QString eml = path("big.eml");
    QFile f(eml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    f.seek(head.size() + video);
    f.write("\r\n--b--\r\n");
    f.close();
    if (!holey(eml, video))
        GTEST_SKIP() << "the filesystem of " << dir.path().toStdString() << " keeps no holes";
    WriteFile(path("out.tms"), "old");
    const Result r =
        ToolUnderMemoryLimit({"import", eml, path("out.tms")}, kGiB / 4, path("result"), 64 << 20);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(path("out.tms")) &&
                r.err.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << r.err;
    EXPECT_EQ(ReadAll(path("out.tms")), "old");
}

// --- import ---

// A package's entries with their names decoded, in package order.
std::vector<std::pair<QString, QByteArray>> DecodedEntries(const QString& pkg) {
    // Kept as a list and not a map, because the order of the entries is part of what the tests
    // compare and two entries could share a name.
    std::vector<std::pair<QString, QByteArray>> out;
    for (const auto& [name, content] : EntriesOf(ReadAll(pkg))) out.emplace_back(codepage::fromAnsi(name), content);
    return out;
}

// Every message the export writes, both ways, comes back: the document as the export made it
// standard, byte for byte (its src were the files' names), every file under its own name, media
// byte for byte and texts with the same characters in the editor's form.
// The document as raw XML once its title, which must be `title`, is taken out.
std::string WithoutTitle(const QByteArray& smil, const QString& title) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(smil.constData(), std::size_t(smil.size())));
    EXPECT_EQ(mms::DocumentTitle(doc), title);
    mms::SetDocumentTitle(doc, QString());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

TEST_F(Export, EveryExportImportsBack) {
    struct Case {
        std::vector<const FrameLayout*> layouts;
        bool audio;
    };
    std::vector<Case> cases;
    for (const FrameLayout& layout : FrameLayouts()) cases.push_back({{&layout}, false});
    cases.push_back({{FindFrameLayout("ImgVideoText"), FindFrameLayout("ImgTextImg")}, true});
    const QString subject = QStringLiteral("每日新闻 第1期");
    for (const Case& c : cases) {
        QDir(path("editor")).removeRecursively();
        const QString pkg = editorMessage(c.layouts, c.audio);
        const mms::MessageSource source = mms::MessageSource::package(pkg);
        const std::vector<tmstool::Part> exported = tmstool::BuildParts(mms::ReadMessage(source), source);
        const auto original = DecodedEntries(pkg);
        for (const char* format : {"--mms", "--mime"}) {
            SCOPED_TRACE(std::string(c.layouts.front()->name) + (c.audio ? " with audio " : " ") + format);
            ASSERT_EQ(Tool({"export", pkg, format, path("sent"), "--subject", subject}).status, 0);
            const Result r = Tool({"import", path("sent"), path("back.tms")});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.out.contains("Subject: " + subject)) << r.out;
            const auto back = DecodedEntries(path("back.tms"));
            ASSERT_EQ(back.size(), original.size());
            EXPECT_EQ(back[0].first, "smil.smil");
            EXPECT_EQ(WithoutTitle(back[0].second, subject), WithoutTitle(exported[0].body, QString()));
            for (std::size_t i = 1; i < original.size(); ++i) {
                const auto& [name, bytes] = original[i];
                EXPECT_EQ(back[i].first, name);
                EXPECT_EQ(back[i].second, name.endsWith(".txt") ? codepage::encodeText(codepage::decodeText(bytes))
                                                                : bytes)
                    << name;
            }
        }
    }
}

// Texts of several pieces, each read and converted a piece ahead of its writing, come back whole
// from either export; a write that fails part-way through one leaves the old file.
TEST_F(Export, LongTextsComeBackWhole) {
    std::vector<std::pair<QString, QByteArray>> texts =
        ExportTexts(QStringLiteral("第%1行：天气 = 晴，风 a=b 𠀀 ☀ 25℃ trailing spaces   \r\n"), QString(),
                    QStringLiteral("短"), 40000);
    QString pars;
    for (const auto& [name, bytes] : texts)
        pars += QStringLiteral("<par dur=\"2s\"><text src=\"%1\" region=\"t\"/></par>").arg(name);
    const QString pkg = message("long.tms", Document(kTextRegion, pars), texts);
    const auto original = DecodedEntries(pkg);
    for (const char* format : {"--mms", "--mime"}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(Tool({"export", pkg, format, path("sent")}).status, 0);
        ASSERT_EQ(Tool({"import", path("sent"), path("back.tms")}).status, 0);
        const auto back = DecodedEntries(path("back.tms"));
        ASSERT_EQ(back.size(), original.size());
        for (std::size_t i = 1; i < original.size(); ++i)
            EXPECT_TRUE(back[i].second == codepage::encodeText(codepage::decodeText(original[i].second)))
                << original[i].first.toStdString();

        WriteFile(path("out"), "old");
        const Result r =
            ToolUnderMemoryLimit({"export", pkg, format, path("out")}, kGiB, path("result"), 1 << 20);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(path("out")) &&
                    r.err.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << r.err;
        EXPECT_EQ(ReadAll(path("out")), "old");
    }
}

// PDUs laid out by hand from the encoding rules, each first read by Wireshark (so the table holds
// what the standard says, not what our decoder expects), then imported.
TEST_F(Export, ImportsPdusBuiltByHand) {
    using namespace pdu;
    ASSERT_FALSE(QStandardPaths::findExecutable("tshark").isEmpty()) << "scripts/deps installs tshark";
    ASSERT_FALSE(QStandardPaths::findExecutable("convert").isEmpty()) << "scripts/deps installs imagemagick";
    int status = 0;
    RunProgram("convert", {"-size", "16x8", "xc:red", path("p.gif")}, status);
    RunProgram("convert", {"-size", "16x8", "xc:black", "wbmp:" + path("p.wbmp")}, status);
    const QByteArray gif = ReadAll(path("p.gif")), wbmp = ReadAll(path("p.wbmp"));
    ASSERT_TRUE(gif.startsWith("GIF8") && wbmp.startsWith(QByteArray(2, '\0'))) << "convert made the pictures";
    const QByteArray jpeg = Jpeg(16, 8);

    const QByteArray longName =
        QByteArray("the_evening_sky_over_the_harbour_seen_from_the_hill_behind_the_old_town_in_early_winter").left(88) +
        ".wbmp";
    const QString hello = QStringLiteral("你好，世界 hello");
    const QString noMark = QStringLiteral("无标记 text");
    QByteArray helloLe("\xFF\xFE"), noMarkBe;
    for (QChar ch : hello) helloLe += char(ch.unicode() & 0xFF) + QByteArray(1, char(ch.unicode() >> 8));
    for (QChar ch : noMark) noMarkBe += char(ch.unicode() >> 8) + QByteArray(1, char(ch.unicode() & 0xFF));
    const QByteArray smil =
        "<smil><head><layout><root-layout width=\"176\" height=\"144\"/>"
        "<region id=\"Image\" left=\"0\" top=\"0\" width=\"176\" height=\"100\"/>"
        "<region id=\"Text\" left=\"0\" top=\"100\" width=\"176\" height=\"44\"/></layout></head><body>"
        "<par dur=\"4000ms\"><img src=\"cid:gif1@phone\" region=\"Image\"/><text src=\"hello.txt\" region=\"Text\"/>"
        "</par><par dur=\"3000ms\"><img src=\"cid:w\" region=\"Image\"/><text src=\"cid:nomark\" region=\"Text\"/>"
        "</par></body></smil>";
    const QString subject = QStringLiteral("收到的彩信");
    const QByteArray smilType = Sized(Text("application/smil") + "\x81\xEA");  // charset utf-8
    const QByteArray utf16Text = Sized(Code(0x03) + "\x81" + Long(1015));     // text/plain, charset utf-16

    const struct Case {
        const char* name;
        QByteArray pdu;
        QStringList shown;        // lines Wireshark shows
        QStringList partTypes;    // the parts' content types as Wireshark reads them
        QStringList files;        // the package's entries
        QStringList sources;      // the document's src values, in order
        std::map<QString, QString> texts;
        std::map<QString, QByteArray> media;
        QStringList printed;      // lines tmstool prints
        QString error;            // or the message it gives
    } cases[] = {
        {"m-retrieve-conf, multipart/related with a start, a decoy document first",
         "\x8C\x84" "\x98" + Text("rc-1") + "\x8D\x93" + "\x85" + Long(1765800000) + "\x89" +
             Sized("\x80" + Text("+8613912345678/TYPE=PLMN")) + "\x96" + Sized("\xEA\x7F" + Text(subject.toUtf8())) +
             "\x84" + Sized(Code(0x33) + "\x89" + Text("application/smil") + "\x8A" + Text("<pres>")) +
             Multipart({Part(smilType + "\xC0" + Text("\"<decoy>") + "\x8E" + Text("decoy.smil"), "<smil><body/></smil>"),
                        Part(smilType + "\xC0" + Text("\"<pres>") + "\x8E" + Text("pres.smil"), smil),
                        Part(Code(0x1D) + "\xC0" + Text("\"<gif1@phone>"), gif),
                        Part(Sized(Code(0x21) + "\x85" + Text(longName)) + "\xC0" + Text("\"<w>"), wbmp),
                        Part(utf16Text + "\x8E" + Text("hello.txt"), helloLe),
                        Part(utf16Text + "\xC0" + Text("\"<nomark>"), noMarkBe)}),
         {"X-Mms-Message-Type: m-retrieve-conf (0x84)", "X-Mms-MMS-Version: 1.3", "From: +8613912345678/TYPE=PLMN",
          "Content-Type: application/vnd.wap.multipart.related; type=application/smil; Start=<pres>",
          QString::fromLatin1(longName), "Content-Location: hello.txt", "Content-Id: \"<gif1@phone>\""},
         {"application/smil", "application/smil", "image/gif", "image/vnd.wap.wbmp", "text/plain", "text/plain"},
         {"pres.smil", "decoy.smil.xml", "gif1@phone.gif", QString::fromLatin1(longName), "hello.txt", "nomark.txt"},
         {"gif1@phone.gif", "hello.txt", QString::fromLatin1(longName), "nomark.txt"},
         {{"hello.txt", hello}, {"nomark.txt", noMark}},
         {{"gif1@phone.gif", gif}, {QString::fromLatin1(longName), wbmp}},
         {"Subject: " + subject, "From: +8613912345678", "Date: 2025-12-15T12:00:00Z"},
         {}},
        {"m-send-req, multipart/mixed with a text and a JPEG and no document",
         "\x8C\x80" "\x98" + Text("sr-1") + "\x8D\x92" + "\x89\x01\x81" + "\x97" + Text("+8613800000000/TYPE=PLMN") +
             "\x84" + Code(0x23) +
             Multipart({Part(Sized(Code(0x03) + "\x81" + Long(2025)) + "\x8E" + Text("../../outside/note.txt"),
                             "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7"),
                        Part(Code(0x1E), jpeg)}),
         {"X-Mms-Message-Type: m-send-req (0x80)", "X-Mms-MMS-Version: 1.2", "To: +8613800000000/TYPE=PLMN",
          "Content-Type: application/vnd.wap.multipart.mixed", "Content-Location: ../../outside/note.txt"},
         {"text/plain", "image/jpeg"},
         {"smil.smil", "note.txt", "part2.jpg"},
         {},
         {{"note.txt", QStringLiteral("你好，世界")}},
         {{"part2.jpg", jpeg}},
         {"No SMIL document: a made presentation is packed first as smil.smil"},
         {}},
        {"m-notification-ind",
         "\x8C\x82" "\x98" + Text("nt-1") + "\x8D\x92" + "\x8A\x80" + "\x8E" + Long(30000) + "\x88" +
             Sized("\x81" + Long(86400)) + "\x83" + Text("http://mmsc.example.com/m/1"),
         {"X-Mms-Message-Type: m-notification-ind (0x82)", "X-Mms-Message-Size: 30000",
          "X-Mms-Content-Location: http://mmsc.example.com/m/1"},
         {},
         {},
         {},
         {},
         {},
         {},
         "an m-notification-ind carries no message, only where to fetch it (X-Mms-Content-Location: "
         "http://mmsc.example.com/m/1)"},
    };
    static const QRegularExpression partLine("Part: \\d+, content-type: (\\S+)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = decodedByWireshark(c.pdu);
        for (const QString& line : c.shown) EXPECT_TRUE(shown.contains(line)) << line << "\n" << shown;
        QStringList partTypes;
        for (auto it = partLine.globalMatch(shown); it.hasNext();) partTypes << it.next().captured(1);
        EXPECT_EQ(partTypes, c.partTypes) << shown;
        for (const char* bad : {"Malformed", "Warns (", "Errors ("}) EXPECT_FALSE(shown.contains(bad)) << bad << "\n" << shown;

        WriteFile(path("received.mms"), c.pdu);
        WriteFile(path("back.tms"), "the package before");
        const Result r = Tool({"import", path("received.mms"), path("back.tms")});
        if (!c.error.isEmpty()) {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "tmstool: " + path("received.mms") + ": " + c.error + "\n");
            EXPECT_EQ(ReadAll(path("back.tms")), "the package before") << "a failed import leaves the target";
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        for (const QString& line : c.printed) EXPECT_TRUE(r.out.split('\n').contains(line)) << line << "\n" << r.out;
        const auto back = DecodedEntries(path("back.tms"));
        QStringList files;
        for (const auto& [name, bytes] : back) files << name;
        EXPECT_EQ(files, c.files);
        if (!c.sources.isEmpty()) {
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_buffer(back[0].second.constData(), back[0].second.size()));
            QStringList sources;
            for (const pugi::xpath_node& n : doc.select_nodes("//*[@src]")) sources << n.node().attribute("src").value();
            EXPECT_EQ(sources, c.sources);
            EXPECT_EQ(doc.select_nodes("//par").size(), 2u);
        }
        for (const auto& [name, bytes] : back) {
            if (const auto t = c.texts.find(name); t != c.texts.end()) {
                EXPECT_EQ(bytes, codepage::encodeText(t->second)) << name;
                EXPECT_EQ(codepage::decodeText(bytes), t->second) << name;
            }
            if (const auto m = c.media.find(name); m != c.media.end()) {
                EXPECT_EQ(bytes, m->second) << name;
            }
        }
    }
}

// The fuzz target of a file given by its path, on the seeds of received messages and packages and
// on every input that ever broke one of its rules.
TEST(MessageFileFuzzCorpus, KeepsItsRules) {
    int inputs = 0;
    for (const char* folder :
         {FUZZ_DIR "/corpus_pdu", FUZZ_DIR "/corpus_mime", FUZZ_DIR "/corpus", TEST_DATA_DIR "/file_fuzz"})
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
            SCOPED_TRACE(f.filePath().toStdString());
            const QByteArray bytes = ReadAll(f.filePath());
            FuzzMessageFile(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    EXPECT_GT(inputs, 10);
}

}  // namespace
