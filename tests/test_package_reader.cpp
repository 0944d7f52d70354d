#include "common/package/entry_names.h"
#include "common/package/file_io.h"
#include "common/package/package_reader.h"
#include "common/ui/guard.h"
#include "composer/package/package_writer.h"
#include "tests/support/failing_disk.h"
#include "tests/support/package_fixture.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDirIterator>
#include <QGroupBox>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

// The fuzz target's entry; replayed here on every kept input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Some failures give exactly this text, others this text with a colon and a detail after it. The
// tests rely on that difference, so exact comparison and startsWith are not interchangeable here.
const QString kFormatError = QStringLiteral("Tms文件格式错误");

// A package file beside a working folder, with a folder outside that no entry may reach.
class Unpack : public ::testing::Test {
protected:
    // Both folders are siblings under one temporary root, so an entry that climbed one level out
    // of the working folder would land where strays() can see it. The victim file has known bytes,
    // so an overwrite shows as well as a new file.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(QDir().mkpath(outside()));
        WriteFile(outside() + QStringLiteral("victim.txt"), "untouched");
    }
    // The folder paths built from this end in a slash, so file names are appended directly. Paths
    // from the directory iterator have no such slash, which is why strays() adds one before
    // comparing.
    QString root() const { return root_.path() + QStringLiteral("/"); }
    QString folder() const { return root() + QStringLiteral("Editor/"); }
    QString outside() const { return root() + QStringLiteral("outside/"); }
    QString package() const { return root() + QStringLiteral("in.tms"); }

    // Writes the bytes as the package and unpacks it into the same folder each time. A test can
    // call it in a loop because files left by the previous round are removed when a readable
    // package is unpacked.
    UnpackResult unpack(const QByteArray& bytes) {
        WriteFile(package(), bytes);
        return UnpackPackage(package(), folder());
    }
    // The working folder's files and their bytes.
    std::map<QString, QByteArray> files() const {
        std::map<QString, QByteArray> out;
        // Hidden and System are asked for so that a dot file or a dangling link left behind also
        // appears. Subfolders are not listed; strays() reports those.
        for (const QString& name : QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            out[name] = ReadAll(folder() + name);
        return out;
    }
    // Every path under the root besides the package, the two folders, the file outside and the
    // files directly in the working folder.
    QStringList strays() const {
        QStringList out;
        // Without the FollowSymlinks flag, a link to a folder is reported once as itself and not
        // walked into, so the files behind it do not count as strays.
        QDirIterator it(root_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            if (path == package() || path + u'/' == folder() || path + u'/' == outside() ||
                path == outside() + QStringLiteral("victim.txt"))
                continue;
            // Plain files directly in the working folder are left to files(). A folder there, or a
            // link to one, counts as a stray because isDir() looks through the link.
            if (info.absolutePath() + u'/' == folder() && !info.isDir()) continue;
            // Cuts off the root with its slash, so a result reads like "Editor/link" and does not
            // depend on the temporary path.
            out << path.mid(root().size());
        }
        return out;
    }

private:
    QTemporaryDir root_;
};

// Three entries, each laid out as name, zero byte, four length bytes and content. The last name is
// in GBK bytes and its content is empty, so the example also covers name decoding and a file of no
// bytes. PackageCutAtEveryOffset holds offsets into these bytes and must change with them.
const QByteArray kExample =
    RawEntryBytes("smil.smil", "<smil/>") + RawEntryBytes("a.txt", "Hi") + RawEntryBytes("\xCD\xBC.jpg", {});

TEST_F(Unpack, WritesEveryEntryUnderItsDecodedName) {
    // Emptying must remove both the ordinary and the hidden file, yet leave the subfolder in
    // place. strays() is not used in this test because it would report that subfolder.
    WriteFile(folder() + QStringLiteral("old.txt"), "from before");
    WriteFile(folder() + QStringLiteral(".hidden"), "from before");
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("sub")));
    const UnpackResult r = unpack(kExample);
    EXPECT_TRUE(r) << r.error.toStdString();
    const std::map<QString, QByteArray> expected = {{QStringLiteral("smil.smil"), "<smil/>"},
                                                    {QStringLiteral("a.txt"), "Hi"},
                                                    {QStringLiteral("图.jpg"), {}}};
    EXPECT_EQ(files(), expected);
    // The map above sorts by name, so the order of entries can be checked only here, against the
    // list in the result.
    EXPECT_EQ(r.files,
              (QStringList{QStringLiteral("smil.smil"), QStringLiteral("a.txt"), QStringLiteral("图.jpg")}));
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("sub")).isDir());
}

// The cases a package from elsewhere brings: each gives exactly these files and this message.
TEST_F(Unpack, PackagesFromElsewhere) {
    const QByteArray big = Binary(5 * 1024 * 1024, 3);
    // An empty error means success, and errors are compared whole, so the two cut names must give
    // the bare message with no detail. In the second of them the count of 6 takes in the zero byte
    // that ends the literal "b.txt": the name is complete but no length field follows. In the
    // first, "b.tx" has no zero byte at all. In both, a.txt stays written.
    const struct {
        const char* name;
        QByteArray bytes;
        std::map<QString, QByteArray> files;
        QString error;
    } cases[] = {
        {"empty package", {}, {}, {}},
        {"last name without terminator",
         RawEntryBytes("a.txt", "Hi") + "b.tx",
         {{"a.txt", "Hi"}},
         kFormatError},
        {"terminator is the last byte",
         RawEntryBytes("a.txt", "Hi") + QByteArray("b.txt", 6),
         {{"a.txt", "Hi"}},
         kFormatError},
        {"later entry of a name wins",
         RawEntryBytes("a.txt", "one") + RawEntryBytes("a.txt", "two"),
         {{"a.txt", "two"}},
         {}},
        {"folder parts are dropped",
         RawEntryBytes("..\\up.txt", "1") + RawEntryBytes("../../up2.txt", "2") +
             RawEntryBytes("C:x.txt", "3") + RawEntryBytes("a/b\\c.txt", "4"),
         {{"up.txt", "1"}, {"up2.txt", "2"}, {"x.txt", "3"}, {"c.txt", "4"}},
         {}},
        {"an entry far over 102,401 bytes", RawEntryBytes("video.3gp", big), {{"video.3gp", big}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UnpackResult r = unpack(c.bytes);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(files(), c.files);
        EXPECT_TRUE(strays().isEmpty()) << strays().join(u' ').toStdString();
    }
}

// A name given again replaces the file written for it, whatever came between and whatever the
// sizes; a folder part does not make it another name. Every entry is listed in package order.
TEST_F(Unpack, LastEntryOfARepeatedNameWins) {
    QByteArray bytes;
    QStringList listed;
    // Contents shrink from 301 bytes at i = 0 to 4 bytes at i = 299, so a rewrite that did not
    // truncate the file would leave an old tail visible. Every third name has a folder part that
    // must fall away.
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = i % 3 == 1 ? "dir/a.txt" : "a.txt";
        bytes += RawEntryBytes(name, QByteArray(300 - i, 'x') + QByteArray::number(i));
        listed << QStringLiteral("a.txt");
        // Happens at i = 0, 100 and 200, so b.txt ends up holding "200" and the list gets 303
        // names before the last entry is added.
        if (i % 100 == 0) {
            bytes += RawEntryBytes("b.txt", QByteArray::number(i));
            listed << QStringLiteral("b.txt");
        }
    }
    // The entry before these has 4 bytes, so the three cases replace it with fewer bytes, none,
    // and many more.
    const struct {
        const char* name;
        QByteArray last;  // the entry after the 300 above
        QByteArray a;     // a.txt once unpacked
    } cases[] = {
        {"a shorter last entry", RawEntryBytes("a.txt", "end"), "end"},
        {"an empty last entry", RawEntryBytes("a.txt", {}), {}},
        {"a longer last entry", RawEntryBytes("a.txt", Binary(4096)), Binary(4096)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UnpackResult r = unpack(bytes + c.last);
        EXPECT_TRUE(r) << r.error.toStdString();
        EXPECT_EQ(files(), (std::map<QString, QByteArray>{{QStringLiteral("a.txt"), c.a},
                                                          {QStringLiteral("b.txt"), "200"}}));
        EXPECT_EQ(r.files, listed + QStringList{QStringLiteral("a.txt")});
        EXPECT_TRUE(strays().isEmpty()) << strays().join(u' ').toStdString();
    }
}

// The package's bytes, read as a file is; `between` runs once, at the first read from `at` on.
class SteppedSource : public package::Source {
public:
    SteppedSource(QByteArray bytes, std::size_t at, std::function<void()> between)
        : bytes_(std::move(bytes)), at_(at), between_(std::move(between)) {}
    std::size_t read(char* to, std::size_t max) override {
        if (pos_ >= at_ && between_) std::exchange(between_, nullptr)();
        const std::size_t n = std::min(max, std::size_t(bytes_.size()) - pos_);
        std::memcpy(to, bytes_.constData() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    QByteArray bytes_;
    std::size_t at_, pos_ = 0;
    std::function<void()> between_;
};

// A file written for a name and put aside before the name comes again: the later entry makes a
// file of its own and writes nothing through what now stands there.
TEST_F(Unpack, RepeatedNameNeverWritesThroughWhatReplacedItsFile) {
    const QString victim = outside() + QStringLiteral("victim.txt");
    const QString written = folder() + QStringLiteral("a.txt");
    const QByteArray encoded = QFile::encodeName(written);
    // Longer than the reader's buffer, so that its last bytes are read, written and closed before
    // the next entry is read.
    const QByteArray first = RawEntryBytes("a.txt", Binary(100 * 1024, 7));
    const struct {
        const char* name;
        std::function<bool()> swap;
    } cases[] = {
        {"a second name of the file outside",
         [&] {
             return QFile::remove(written) &&
                    ::link(QFile::encodeName(victim).constData(), encoded.constData()) == 0;
         }},
        {"a link to the file outside",
         [&] { return QFile::remove(written) && QFile::link(victim, written); }},
        {"a pipe", [&] { return QFile::remove(written) && ::mkfifo(encoded.constData(), 0644) == 0; }},
        {"nothing", [&] { return QFile::remove(written); }},
        {"the file itself, untouched", [] { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package::emptyFolder(folder());
        const QByteArray bytes = first + RawEntryBytes("a.txt", "two");
        bool swapped = false;
        SteppedSource source(bytes, std::size_t(first.size()), [&] { swapped = c.swap(); });
        const UnpackResult r = UnpackEntries(source, std::uint64_t(bytes.size()), package(), folder());
        EXPECT_TRUE(swapped);
        EXPECT_TRUE(r) << r.error.toStdString();
        EXPECT_EQ(files(), (std::map<QString, QByteArray>{{QStringLiteral("a.txt"), "two"}}));
        EXPECT_FALSE(QFileInfo(written).isSymLink());
        EXPECT_EQ(ReadAll(victim), QByteArray("untouched"));
        EXPECT_EQ(QDir(outside()).entryList(QDir::Files), QStringList{QStringLiteral("victim.txt")});
    }
}

TEST_F(Unpack, MissingPackageLeavesTheFolderAlone) {
    // The file must survive: the package has to be found before the folder is emptied, or a
    // mistyped path would cost the user the current message.
    WriteFile(folder() + QStringLiteral("smil.smil"), "current");
    const QString path = root() + QStringLiteral("没有 这个.tms");
    const UnpackResult r = UnpackPackage(path, folder());
    EXPECT_EQ(r.error, QStringLiteral("文件不存在") + path);
    EXPECT_EQ(files(), (std::map<QString, QByteArray>{{QStringLiteral("smil.smil"), "current"}}));
}

TEST_F(Unpack, MissingWorkingFolderIsMade) {
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    EXPECT_TRUE(unpack(kExample));
    EXPECT_EQ(files().size(), 3u);
}

TEST_F(Unpack, PackageInsideTheWorkingFolderIsReadBeforeTheFolderIsEmptied) {
    // Emptying the folder deletes the package itself, so its bytes must be read first. The count
    // of 3 below also shows that tmp.tms is gone, since it is not one of its own entries.
    const QString inside = folder() + QStringLiteral("tmp.tms");
    WriteFile(inside, kExample);
    const UnpackResult r = UnpackPackage(inside, folder());
    EXPECT_TRUE(r) << r.error.toStdString();
    EXPECT_EQ(files().size(), 3u);
    EXPECT_EQ(files()[QStringLiteral("a.txt")], QByteArray("Hi"));
}

TEST_F(Unpack, FolderInPlaceOfThePackageIsNoFileAndLeavesTheFolderAlone) {
    WriteFile(folder() + QStringLiteral("old.txt"), "x");
    // A folder exists at the path, so a plain existence check would accept it. It must get the
    // same message as a missing file, before anything is removed.
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("dir.tms")));
    const UnpackResult r = UnpackPackage(root() + QStringLiteral("dir.tms"), folder());
    EXPECT_EQ(r.error, QStringLiteral("文件不存在") + root() + QStringLiteral("dir.tms"));
    EXPECT_EQ(files().size(), 1u);
}

// Every prefix of a valid package: entries that are whole come out whole, the rest is a message.
TEST_F(Unpack, PackageCutAtEveryOffset) {
    // Offsets into kExample: the first byte of the name, its zero byte, and one past the content.
    // For the first entry the name takes bytes 0 to 8, the zero byte is at 9, then come 4 length
    // bytes and 7 of content, which gives 21.
    struct Span {
        int start, terminator, end;
    };
    const Span spans[] = {{0, 9, 21}, {21, 26, 33}, {33, 39, 44}};
    const QString names[] = {QStringLiteral("smil.smil"), QStringLiteral("a.txt"), QStringLiteral("图.jpg")};
    const QByteArray contents[] = {"<smil/>", "Hi", {}};
    // Stops the test if kExample has changed, because the offsets above would then be wrong.
    ASSERT_EQ(kExample.size(), 44);
    // Runs from the empty package to the uncut one, both of which must succeed.
    for (int cut = 0; cut <= kExample.size(); ++cut) {
        SCOPED_TRACE(cut);
        const UnpackResult r = unpack(kExample.left(cut));
        std::map<QString, QByteArray> whole;
        QString expected;
        for (int i = 0; i < 3; ++i) {
            // At most one entry is cut at a given offset. With cut = 27, a.txt has its name and
            // zero byte but nothing more, which gives the bare message; with cut = 28 one length
            // byte is there, which gives a message with detail. With cut = 33 it is whole and the
            // next entry has not begun, so there is no error.
            if (spans[i].end <= cut) {
                whole[names[i]] = contents[i];
            } else if (spans[i].start < cut) {
                // Cut inside the name or right after its terminator: the name runs to the end.
                expected = cut <= spans[i].terminator + 1 ? kFormatError : kFormatError + u':';
            }
        }
        EXPECT_EQ(files(), whole);
        if (expected == kFormatError)
            EXPECT_EQ(r.error, kFormatError);
        else if (expected.isEmpty())
            EXPECT_TRUE(r) << r.error.toStdString();
        else
            EXPECT_TRUE(r.error.startsWith(expected) && r.error.size() > expected.size())
                << r.error.toStdString();
        EXPECT_TRUE(strays().isEmpty());
    }
}

// Hostile entries between two good ones: refused with a message naming them, nothing written for
// them or after them, nothing outside the working folder.
TEST_F(Unpack, HostileEntriesAreRefused) {
    ASSERT_TRUE(QFile::link(outside(), folder() + QStringLiteral("link")));
    ASSERT_TRUE(QDir().mkdir(folder() + QStringLiteral("sub")));
    const struct {
        const char* name;
        QByteArray entry;
        QString said;       // the message holds this
        bool last = false;  // the package ends with this entry
    } cases[] = {
        {"huge length", RawEntryBytes("big.bin", "abc", 0x7FFFFFFF), QStringLiteral("2147483647")},
        {"length past the end", RawEntryBytes("big.bin", "abc", 4), QStringLiteral("超出"), true},
        {"negative length", RawEntryBytes("neg.bin", "abc", 0xFFFFFFFF), QStringLiteral("-1")},
        {"most negative length", RawEntryBytes("neg.bin", "abc", 0x80000000), QStringLiteral("-2147483648")},
        {"length field cut off", QByteArray("cut.bin\0\x01\x00", 10), QStringLiteral("长度字段"), true},
        {"empty name", RawEntryBytes({}, "x"), QStringLiteral("文件名为空")},
        {"name ends in a slash", RawEntryBytes("a/", "x"), QStringLiteral("文件名为空")},
        {"name is a backslash", RawEntryBytes("\\", "x"), QStringLiteral("文件名为空")},
        {"dot dot", RawEntryBytes("..", "x"), QStringLiteral("“..”")},
        {"dot dot after a folder", RawEntryBytes("a\\..", "x"), QStringLiteral("“..”")},
        {"dot", RawEntryBytes(".", "x"), QStringLiteral("“.”")},
        {"control byte",
         RawEntryBytes("a\x01"
                       "b.txt",
                       "x"),
         QStringLiteral("控制字符")},
        {"newline", RawEntryBytes("a\nb.txt", "x"), QStringLiteral("a\\x0ab.txt")},
        {"delete byte", RawEntryBytes("\x7F", "x"), QStringLiteral("控制字符")},
        {"lone lead byte", RawEntryBytes("a\x81", "x"), QStringLiteral("GBK")},
        {"bytes no code page 936 has", RawEntryBytes("\xFF\xFF.txt", "x"), QStringLiteral("GBK")},
        {"bad trail byte", RawEntryBytes("\x81\x7F.txt", "x"), QStringLiteral("GBK")},
        {"a link to a folder outside", RawEntryBytes("link", "x"), QStringLiteral("link")},
        {"a subfolder of the name", RawEntryBytes("sub", "x"), QStringLiteral("/Editor/sub”")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray after = c.last ? QByteArray() : RawEntryBytes("after.txt", "late");
        const UnpackResult r = unpack(RawEntryBytes("ok.txt", "fine") + c.entry + after);
        EXPECT_TRUE(r.error.startsWith(kFormatError + u':')) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.said)) << r.error.toStdString();
        EXPECT_EQ(files(), (std::map<QString, QByteArray>{{QStringLiteral("ok.txt"), "fine"}}));
        EXPECT_EQ(r.files, QStringList{QStringLiteral("ok.txt")});
        EXPECT_EQ(QDir(outside()).entryList(QDir::Files), QStringList{QStringLiteral("victim.txt")});
        EXPECT_EQ(ReadAll(outside() + QStringLiteral("victim.txt")), QByteArray("untouched"));
        // The link and the subfolder are the only entries of the working folder that are not files.
        EXPECT_EQ(strays(), (QStringList{QStringLiteral("Editor/link"), QStringLiteral("Editor/sub")}));
    }
}

// An entry whose write stops part-way gives the system's reason and the file's name, and leaves
// no cut-off file; the entries before it stay written.
TEST_F(Unpack, EntryWriteStoppingPartWayGivesTheReason) {
    const QByteArray big = Binary(200 * 1024, 5);
    // The package is written once, before any limit applies and outside the working folder, so
    // only the unpacked files can run out of room.
    WriteFile(package(), RawEntryBytes("ok.txt", "fine") + RawEntryBytes("big.bin", big) +
                             RawEntryBytes("after.txt", "late"));
    for (Stop stop : {Stop::FileSizeLimit, Stop::FullDisk}) {
        SCOPED_TRACE(StopName(stop));
        // Made anew for each round and kept until its end, because files() has to read the folder
        // while the disk is still in place.
        SmallDisk disk(folder());
        if (stop == Stop::FullDisk && !disk.mounted()) continue;  // not allowed here: the limit alone
        UnpackResult r;
        {
            // The inner scope lifts the size limit as soon as unpacking returns, so it does not
            // affect the checks that follow. 16 KB lets ok.txt through and stops big.bin, which
            // has 200 KB.
            std::optional<FileSizeLimit> limit;
            if (stop == Stop::FileSizeLimit) limit.emplace(16 * 1024);
            r = UnpackPackage(package(), folder());
        }
        EXPECT_TRUE(r.error.startsWith(kFormatError + u':')) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(folder() + QStringLiteral("big.bin"))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(StopReason(stop))) << r.error.toStdString();
        EXPECT_EQ(files(), (std::map<QString, QByteArray>{{QStringLiteral("ok.txt"), "fine"}}));
    }
}

TEST_F(Unpack, NamesPointingOutsideLandInsideTheWorkingFolder) {
    // Names in a package are code page bytes, so the path is encoded before it becomes an entry
    // name. Both names reduce to victim.txt, and the second entry therefore replaces the first.
    const QByteArray absolute = codepage::toAnsi(outside() + QStringLiteral("victim.txt"));
    const UnpackResult r =
        unpack(RawEntryBytes(absolute, "written") + RawEntryBytes("..\\..\\victim.txt", "again"));
    EXPECT_TRUE(r) << r.error.toStdString();
    EXPECT_EQ(files(), (std::map<QString, QByteArray>{{QStringLiteral("victim.txt"), "again"}}));
    EXPECT_EQ(ReadAll(outside() + QStringLiteral("victim.txt")), QByteArray("untouched"));
}

TEST(EntryNames, LinuxTakesNamesUpTo255Bytes) {
    // The limit counts UTF-8 bytes and not characters: 251 letters and ".jpg" make 255 and fit,
    // one letter more makes 256 and does not. An empty result from BareNameFault means the name is
    // accepted.
    const struct {
        QString name;
        bool fits;
    } cases[] = {
        {QString(251, u'a') + QStringLiteral(".jpg"), true},
        {QString(252, u'a') + QStringLiteral(".jpg"), false},
        // Three UTF-8 bytes a character: 85 fit, 86 do not.
        {QString(85, QChar(0x56FE)), true},
        {QString(86, QChar(0x56FE)), false},
    };
    for (const auto& c : cases) EXPECT_EQ(BareNameFault(c.name).isEmpty(), c.fits) << c.name.size();
}

TEST(FuzzInputs, EveryKeptInputReplaysCleanly) {
    int replayed = 0;
    for (const char* dir : {TEST_DATA_DIR "/package_fuzz", FUZZ_CORPUS_DIR}) {
        for (const QFileInfo& f : QDir(QString::fromUtf8(dir)).entryInfoList(QDir::Files)) {
            SCOPED_TRACE(f.fileName().toStdString());
            const QByteArray bytes = ReadAll(f.absoluteFilePath());
            // The return value is not checked; an input passes if the call comes back without
            // crashing or recording a failure.
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++replayed;
        }
    }
    // A wrong or missing folder lists no files, and the loop would then pass without testing
    // anything.
    EXPECT_GT(replayed, 0);
}

// Open, through the window.
class OpenTest : public PackageTest {
protected:
    // Saves a message with Chinese names, an empty file, binary content and a file used twice.
    QString SaveMessage() {
        UseDocument(
            // The first frame, shown on opening, has no picture: the binary content is none.
            QStringLiteral("<par dur=\"5s\"><text src=\"id2_text.txt\" region=\"id2_text\"/><audio "
                           "src=\"图.jpg\"/></par>\r\n"
                           "<par dur=\"5s\"><text src=\"文本.txt\" region=\"id1_text\"/><img src=\"图.jpg\" "
                           "region=\"id1_img1\"/></par>"),
            QStringLiteral(
                "<region left=\"0%\" top=\"0%\" width=\"100%\" height=\"50%\" id=\"id1_text\"/>"
                "<region left=\"0%\" top=\"50%\" width=\"100%\" height=\"50%\" id=\"id1_img1\"/>"
                "<region left=\"0%\" top=\"0%\" width=\"100%\" height=\"100%\" id=\"id2_text\"/>"));
        form->btnUpdLayOutClick();
        putWorkFile(QStringLiteral("文本.txt"), gbk(QStringLiteral("替换此处内容")));
        putWorkFile(QStringLiteral("图.jpg"), Binary(70000));
        putWorkFile(QStringLiteral("id2_text.txt"), {});
        const QString path = outPath(QStringLiteral("消息.tms"));
        EXPECT_TRUE(form->SavePackage(path, false));
        return path;
    }
    // Every file of the working folder with its bytes.
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> out;
        for (const QString& name : workFiles()) out[name] = workFile(name);
        return out;
    }
    void open() {
        ui::runGuarded(
            form.get(), [](void* f) { static_cast<TFrmMain*>(f)->BtnOpenClick(); }, form.get());
    }
};

TEST_F(OpenTest, SavedMessageComesBackWithItsOwnGlobalProperties) {
    StartEditor();
    const QString path = SaveMessage();
    const std::map<QString, QByteArray> saved = snapshot();
    const QString text = form->Memo1->Text();

    // New leaves only smil.smil, so every other file found after opening must have come from the
    // package.
    form->BtnNew->click();
    ASSERT_EQ(workFiles(), QStringList{QStringLiteral("smil.smil")});
    // Puts a width in the field that differs from the saved 240. If opening applied the fields to
    // the document, instead of the reverse, 300 would turn up in the checks below.
    form->EWIDTH->setText(QStringLiteral("300"));
    form->MediaPlayer1->show();
    modal->expectOpenFile(path);
    open();

    EXPECT_EQ(modal->shown[0].text, QStringLiteral("彩信 (*.tms *.mms *.eml)|*.tms;*.mms;*.eml"));
    // The file dialog is the only thing shown, so no message box appeared.
    EXPECT_EQ(modal->shown.size(), 1u);
    EXPECT_EQ(Global().TmsFileName, path);
    EXPECT_EQ(snapshot().size(), saved.size());
    for (const auto& [name, bytes] : saved)
        if (name != QStringLiteral("smil.smil")) {
            EXPECT_EQ(workFile(name), bytes) << name.toStdString();
        }
    // The document is the saved one: the fields now show its size instead of changing it.
    EXPECT_EQ(form->Memo1->Text(), text);
    EXPECT_EQ(SerializeDocument(form->xdoc), text);
    EXPECT_EQ(workFile(QStringLiteral("smil.smil")), gbk(text));
    EXPECT_EQ(form->EWIDTH->text(), QStringLiteral("240"));
    EXPECT_EQ(form->TW, 240);
    EXPECT_TRUE(form->HasSave());
    EXPECT_EQ(form->FrameX.size(), 2);
    // The first frame is shown, its audio playing.
    EXPECT_FALSE(form->MediaPlayer1->isHidden());
    EXPECT_EQ(media->calls.filter(QStringLiteral("open ")).last(),
              QStringLiteral("open ") + workPath() + QStringLiteral("图.jpg"));
}

TEST_F(OpenTest, PreviewPackageInTheWorkingFolderOpens) {
    StartEditor();
    SaveMessage();
    // Taken before the preview package is saved, so the equal count after opening shows that
    // tmp.tms is no longer there.
    const std::map<QString, QByteArray> before = snapshot();
    ASSERT_TRUE(form->SavePackage(workPath() + QStringLiteral("tmp.tms"), false));
    modal->expectOpenFile(workPath() + QStringLiteral("tmp.tms"));
    open();
    EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join(u'\n').toStdString();
    // The preview package is no entry of itself, so emptying the folder removed it.
    EXPECT_EQ(snapshot().size(), before.size());
    EXPECT_EQ(workFile(QStringLiteral("图.jpg")), before.at(QStringLiteral("图.jpg")));
}

TEST_F(OpenTest, DocumentUnderAnotherNameIsFoundAndCommittedAsSmilSmil) {
    StartEditor();
    const QByteArray doc =
        "<smil><head><layout><root-layout/></layout></head><body><par><text "
        "src=\"a.txt\"/></par></body></smil>";
    const QString path = outPath(QStringLiteral("packer.tms"));
    // The document comes second and under a name in capitals, so neither its position nor its
    // exact name can be what finds it. Its original file stays beside the new smil.smil.
    WriteFile(path, RawEntryBytes("a.txt", "Hi") + RawEntryBytes("MSG.SMIL", doc));
    modal->expectOpenFile(path);
    modal->expectInformation();  // made elsewhere: converted
    open();
    EXPECT_TRUE(modal->messages().value(0).startsWith(QStringLiteral("这个彩信由其他程序制作")));
    EXPECT_TRUE(GetParNode(form->xdoc, 0));
    EXPECT_EQ(workFiles(), (QStringList{QStringLiteral("MSG.SMIL"), QStringLiteral("a.txt"),
                                        QStringLiteral("smil.smil")}));
}

// What Open says for packages it cannot use, and what it leaves.
TEST_F(OpenTest, PackagesWithoutAUsableDocument) {
    const QByteArray emptyBody = "<smil><head><layout><root-layout/></layout></head><body/></smil>";
    const struct {
        const char* name;
        QByteArray bytes;  // written at the package path unless `missing`
        bool missing;
        QStringList messages;  // what the boxes say; %P stands for the package path
        QStringList files;     // the working folder afterwards
        bool committed;        // a document was loaded and committed to the SMIL tab
    } cases[] = {
        {"empty package", {}, false, {QStringLiteral("smil文件未找到")}, {}, false},
        {"missing package", {}, true, {QStringLiteral("文件不存在%P")}, {QStringLiteral("smil.smil")}, true},
        // Texts and pictures without a document, as phones send them, get a presentation made of them.
        {"only media",
         RawEntryBytes("a.txt", "Hi"),
         false,
         {},
         {QStringLiteral("a.txt"), QStringLiteral("smil.smil")},
         true},
        {"broken document",
         RawEntryBytes("smil.smil", "<smil><body>"),
         false,
         {QStringLiteral("smil.smil")},
         {QStringLiteral("smil.smil")},
         false},
        {"document then a cut name",
         RawEntryBytes("smil.smil", emptyBody) + "x.t",
         false,
         {kFormatError},
         {QStringLiteral("smil.smil")},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartEditor();
        const QString path = outPath(QStringLiteral("坏.tms"));
        // An earlier round may have left a package at this path, and the missing case needs it
        // gone.
        QFile::remove(path);
        if (!c.missing) WriteFile(path, c.bytes);
        const QString before = form->Memo1->Text();
        modal->expectOpenFile(path);
        // One box is expected for each message, and for "only media" none, so that package must
        // open silently.
        for (int i = 0; i < c.messages.size(); ++i) modal->expectInformation();
        open();
        ASSERT_EQ(modal->messages().size(), c.messages.size());
        for (int i = 0; i < c.messages.size(); ++i) {
            QString want = c.messages[i];
            want.replace(QStringLiteral("%P"), path);
            // The bare format message is compared whole, because contains() would also accept the
            // form with a detail after it. The other texts are only parts of what the box says.
            EXPECT_TRUE(want == kFormatError ? modal->messages()[i] == want
                                             : modal->messages()[i].contains(want))
                << modal->messages()[i].toStdString();
        }
        EXPECT_EQ(workFiles(), c.files);
        // For the missing package this checks that the document the editor started with is still
        // there and still agrees with the SMIL tab.
        if (c.committed) {
            EXPECT_EQ(workFile(QStringLiteral("smil.smil")), gbk(form->Memo1->Text()));
        } else if (c.files.contains(QStringLiteral("smil.smil"))) {
            // A document that does not load is committed empty: the SMIL tab and the file agree.
            EXPECT_EQ(form->Memo1->Text(), QString());
            EXPECT_EQ(workFile(QStringLiteral("smil.smil")), QByteArray());
        } else {
            // With the empty package the folder has been emptied but no document was found to
            // load, so the tab keeps its earlier text.
            EXPECT_EQ(form->Memo1->Text(), before);
        }
        // The next round counts its messages from zero.
        modal->shown.clear();
    }
}

}  // namespace
