// tmstool merge: a template package and a table made into one message a row, read back as the
// viewer and gateways read them (the package walker, ImageMagick, Wireshark's MMSE dissector); the
// CSV reader on its own.
#include "tmstool/tool.h"

#include "common/codepage/codepage.h"
#include "common/message/message.h"
#include "common/message/title.h"
#include "common/table/csv_reader.h"
#include "tests/support/media_tools.h"
#include "tests/support/message_fixture.h"
#include "tests/support/signal_run.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"
#include "tests/support/wireshark.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include <sys/stat.h>

// Failure messages carry the command's output.
std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace {

// The texts of a message as the viewer reads them, by src.
std::map<QString, QString> Texts(const QString& path) {
    // One source serves both the frame list and the entries behind the items. The map is keyed by
    // src, so a text shown in two frames appears once. Callers use at(), which throws on a text
    // that is missing and so fails the test.
    const mms::MessageSource source = mms::MessageSource::package(path);
    std::map<QString, QString> texts;
    for (const mms::Frame& f : mms::ReadMessage(source).frames)
        for (const mms::Item& item : f.items)
            if (item.kind == mms::ItemKind::Text)
                texts[item.src] = codepage::decodeText(source.read(item.entry));
    return texts;
}

// ImageMagick's word on a picture: "JPEG 213x160".
QString Identify(const QByteArray& bytes, const QString& folder) {
    // The folder must end with a slash, as path("") does. Each call overwrites identify.bin, so
    // the picture on disk is the one last asked about.
    WriteFile(folder + "identify.bin", bytes);
    int status = 0;
    const QString shown = RunProgram("identify", {"-format", "%m %wx%h", folder + "identify.bin"}, status);
    EXPECT_EQ(status, 0) << shown;
    return shown.trimmed();
}

// The greeting has its placeholder without blanks inside the braces and the code has one with
// blanks, so both spellings must be filled for the tests to pass.
const QString kGreeting = QStringLiteral("亲爱的{{姓名}}，您好！");
const QString kCode = QStringLiteral("您的优惠码: {{ code }}\r\n谢谢");

// Three frames of 240x320: a greeting over a picture, a coupon code, a picture over a fixed text.
class Merge : public ::testing::Test {
protected:
    // The texts are written over those of the frames before pack() makes the package, since what
    // goes into the folder later would not be in template.tms. The tests count on this order and
    // on the file names given here.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        EditorMessage m;
        m.addFrame("ImgTextImg");  // id1_text.txt over id1_img1.jpg, each 240x160
        m.addFrame("ImgText");     // id2_text.txt
        m.addFrame("ImgImgtext");  // id3_img1.jpg over id3_text.txt
        // Both picture entries get this one gray picture, which lets a test compare either of them
        // with the same template bytes.
        m.setPictures(SolidPicture({60, 40}, Qt::gray));
        mms::SetDocumentTitle(m.doc, QStringLiteral("{{ 姓名 }}"));  // the subject
        WriteFile(m.folder() + "id1_text.txt", codepage::encodeText(kGreeting));
        WriteFile(m.folder() + "id2_text.txt", codepage::encodeText(kCode));
        WriteFile(m.folder() + "id3_text.txt", codepage::encodeText(QStringLiteral("欢迎光临")));
        m.pack(path("template.tms"));
        // The three sizes stand for the ways a picture meets its 240x160 region: 640x480 is too
        // large and bound by its height, 100x50 is smaller than the region, and 300x600 is
        // upright. The small one is a PNG, so it also has to change its format.
        WriteFile(path("wide.jpg"), SolidPicture({640, 480}, Qt::red));
        WriteFile(path("small.png"), SolidPicture({100, 50}, Qt::green, "PNG"));
        WriteFile(path("tall.jpg"), SolidPicture({300, 600}, Qt::blue));
    }

    // path("") gives the folder with a closing slash, the form that Identify, DecodedByWireshark
    // and the merge into the template's own folder are given.
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QString out(const QString& name) const { return path("out/" + name); }
    // Hidden files are listed too, so a temporary file left behind breaks a comparison with the
    // expected names. A folder that does not exist gives an empty list.
    QStringList written() const {
        return QDir(path("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A table of five rows: quotes, commas and a line end inside quotes, Chinese, an emoji, empty
    // fields; pictures by paths relative to the table. In UTF-8 after `start`, or in GB18030.
    void writeTable(const QByteArray& start = {}, bool gb18030 = false) {
        // The fourth row ends in a bare LF while the others end in CR LF, so the line ends are
        // mixed within one table. The second row holds two recipients in one field, parted by a
        // semicolon and a blank, and its code spans two lines of the file.
        const QString text = QStringLiteral(
            "姓名,code,id1_img1.jpg,to\r\n"
            "张三,\"A,1\",wide.jpg,+8613800000001\r\n"
            "\"李\"\"四\"\"\",\"line1\r\nline2\",small.png,13900000002; 13900000003\r\n"
            "Ann 😀,,,a@example.com\r\n"
            "王五,X-9,tall.jpg,\n"
            ",Z,wide.jpg,+8613800000005\r\n");
        // `start` goes only before UTF-8 text; with gb18030 set it is not used.
        WriteFile(path("data.csv"), gb18030 ? codepage::encodeText(text) : start + text.toUtf8());
    }

    QTemporaryDir dir;
};

TEST_F(Merge, EveryRowGetsItsTextsPictureAndRecipients) {
    const struct Case {
        const char* name;
        QByteArray start;  // before the header
        bool gb18030;
    } tables[] = {
        {"UTF-8", {}, false}, {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF", false}, {"GB18030", {}, true}};
    for (const Case& table : tables) {
        SCOPED_TRACE(table.name);
        // The three tables write the same five names, so without this a file left from the table
        // before could stand in for one that was not written.
        QDir(path("out")).removeRecursively();
        writeTable(table.start, table.gb18030);
        const Result r = Tool({"merge", path("template.tms"), path("data.csv"), path("out")});
        ASSERT_EQ(r.status, 0) << r.err;
        // The notice must come for the GB18030 table and must be absent for both UTF-8 ones, so a
        // needless fallback fails as well.
        EXPECT_EQ(r.err.contains("not UTF-8 throughout: read as GB18030"), table.gb18030) << r.err;
        EXPECT_EQ(written(), QStringList({"1.tms", "2.tms", "3.tms", "4.tms", "5.tms"}));
        const struct {
            QString name, code;
            QString picture;                          // ImageMagick's word; empty: the template's own
        } rows[] = {{"张三", "A,1", "JPEG 213x160"},  // 640x480 shrunk into 240x160
                    {"李\"四\"", "line1\r\nline2", "JPEG 100x50"},  // smaller than its region: own size
                    {"Ann 😀", "", ""},
                    {"王五", "X-9", "JPEG 80x160"},
                    {"", "Z", "JPEG 213x160"}};
        // This is read by its place in the package, not by its name. The rows without a picture of
        // their own are compared with it, and so is id3_img1.jpg in each row.
        const QByteArray templatePicture = mms::MessageSource::package(path("template.tms")).read(2);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i + 1);
            const QString file = out(QStringLiteral("%1.tms").arg(i + 1));
            const std::map<QString, QString> texts = Texts(file);
            EXPECT_EQ(texts.at("id1_text.txt"), QStringLiteral("亲爱的%1，您好！").arg(rows[i].name));
            EXPECT_EQ(texts.at("id2_text.txt"), QStringLiteral("您的优惠码: %1\r\n谢谢").arg(rows[i].code));
            EXPECT_EQ(texts.at("id3_text.txt"), QStringLiteral("欢迎光临"));
            // The template's title is itself a placeholder, so the subject must equal the bare
            // name, and be empty for the fifth row.
            EXPECT_EQ(mms::ReadTitle(mms::MessageSource::package(file)), rows[i].name) << "the subject";
            const mms::MessageSource message = mms::MessageSource::package(file);
            // A merge changes what the entries hold but not their names or order. Row 2's picture
            // comes from small.png and is still stored as id1_img1.jpg, converted to JPEG to
            // match.
            EXPECT_EQ(message.names(), mms::MessageSource::package(path("template.tms")).names());
            const QByteArray picture = message.read(message.find("id1_img1.jpg"));
            // A picture shrinks by the smaller of the two ratios: 640x480 has 240/640 = 0.375 and
            // 160/480 = 0.333, giving 213x160, and 300x600 is bound by 160/600, giving 80x160. An
            // empty field leaves the template's bytes as they were.
            if (rows[i].picture.isEmpty())
                EXPECT_EQ(picture, templatePicture);
            else
                EXPECT_EQ(Identify(picture, path("")), rows[i].picture);
            EXPECT_EQ(message.read(message.find("id3_img1.jpg")), templatePicture) << "no column: kept";
        }
    }
    // A row's preview, as the viewer plays it: the row's own picture in its region.
    ASSERT_EQ(Tool({"merge", path("template.tms"), path("data.csv"), path("one"), "--row", "1"}).status, 0);
    int status = 0;
    const QString shown =
        RunProgram(LUMARET, {"--render", "0", path("frame.png"), path("one/1.tms")}, status);
    ASSERT_EQ(status, 0) << shown;
    // The first frame has its text in the upper 160 lines and its picture in the lower 160, so
    // (120, 240) is the middle of the picture region. The red picture is 213 wide there and covers
    // it; the template's own would show gray.
    EXPECT_TRUE(Near(QImage(path("frame.png")).pixelColor(120, 240), Qt::red));
}

// What an MM7 request says, read by Python's email and xml.etree: "Subject", and "To" with the
// recipients' texts joined by spaces.
QJsonObject Mm7Fields(const QString& file) {
    int status = 0;
    const QString shown = RunProgram("python3", {TEST_DATA_DIR "/../support/read_mm7.py", file}, status);
    EXPECT_EQ(status, 0) << shown;
    // "To" starts out empty so that a request without recipients compares equal to an empty list
    // joined. A missing "Subject" reads as an empty string in the same way.
    QJsonObject fields{{"To", ""}};
    // The walk is a std::function because it calls itself, which a lambda held in `auto` could not
    // do by its own name. `up` carries the name of the parent element, since recipients are known
    // by standing directly under To.
    std::function<void(const QJsonObject&, const QString&)> walk = [&](const QJsonObject& e,
                                                                       const QString& up) {
        const QString name = e["name"].toString();
        if (name == "Subject") fields["Subject"] = e["text"];
        // The trim takes off the blank that the first recipient gets in front of it, when the text
        // so far is still empty.
        if (up == "To") fields["To"] = (fields["To"].toString() + " " + e["text"].toString()).trimmed();
        for (const QJsonValue& c : e["children"].toArray()) walk(c.toObject(), name);
    };
    walk(QJsonDocument::fromJson(shown.toUtf8()).object()["envelope"].toObject(), {});
    return fields;
}

TEST_F(Merge, GatewayFormatsCarryEachRowsSubjectAndRecipients) {
    // A missing tshark fails the test instead of skipping it, so the format cannot go unchecked
    // without notice.
    ASSERT_FALSE(QStandardPaths::findExecutable("tshark").isEmpty()) << "scripts/deps installs tshark";
    writeTable();
    const Result r = Tool({"merge", path("template.tms"), path("data.csv"), path("out"), "--format", "mms"});
    ASSERT_EQ(r.status, 0) << r.err;
    // These are the table's `to` fields taken apart: row 2 gives two recipients and row 4 none.
    // The same lists serve the mms and the mm7 checks below.
    const QStringList to[] = {
        {"+8613800000001"}, {"13900000002", "13900000003"}, {"a@example.com"}, {}, {"+8613800000005"}};
    const QString names[] = {"张三", "李\"四\"", "Ann 😀", "王五", ""};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        const QString shown = DecodedByWireshark(ReadAll(out(QStringLiteral("%1.mms").arg(i + 1))), path(""));
        QStringList recipients;
        static const QRegularExpression toLine("\\bTo: (\\S+)");
        for (auto it = toLine.globalMatch(shown); it.hasNext();) recipients << it.next().captured(1);
        QStringList want;
        for (const QString& t : to[i]) want << (t.contains('@') ? t : t + "/TYPE=PLMN");
        EXPECT_EQ(recipients, want) << shown;
        QStringList parts;
        static const QRegularExpression partLine("Part: \\d+, content-type: (\\S+)");
        for (auto it = partLine.globalMatch(shown); it.hasNext();) parts << it.next().captured(1);
        // The SMIL comes first, then the parts in the order of the frames: text and picture, text,
        // picture and text.
        EXPECT_EQ(parts, QStringList({"application/smil", "text/plain", "image/jpeg", "text/plain",
                                      "image/jpeg", "text/plain"}));
        for (const char* bad : {"Malformed", "Warns (", "Errors ("})
            EXPECT_FALSE(shown.contains(bad)) << bad << shown;
        // Wireshark shows a subject beyond ASCII by its bytes: an Encoded-string-value tagged UTF-8,
        // its text quoted when it starts above 127.
        const QByteArray subject = names[i].toUtf8();
        // An empty name must leave the subject header out altogether, not send it empty.
        EXPECT_EQ(shown.contains("Subject: "), !subject.isEmpty()) << shown;
        if (!subject.isEmpty()) {
            // The text ends in a zero byte that counts towards its length. For 张三 it is the quote,
            // six bytes of UTF-8 and the zero, 8 bytes; "Ann 😀" starts with an ASCII letter, so it
            // has no quote and takes 9.
            const QByteArray text = (quint8(subject[0]) >= 0x80 ? "\x7F" : "") + subject + '\0';
            // The length byte covers the charset byte and the text, so 张三 gives 9 for its 8 bytes
            // of text. One byte is enough because these names are short.
            EXPECT_TRUE(ReadAll(out(QStringLiteral("%1.mms").arg(i + 1)))
                            .contains("\x96" + QByteArray(1, char(text.size() + 1)) + "\xEA" + text));
        }
    }
    const Result mm7 = Tool({"merge", path("template.tms"), path("data.csv"), path("mm7"), "--format", "mm7",
                             "--vasp-id", "vasp", "--vas-id", "news"});
    ASSERT_EQ(mm7.status, 0) << mm7.err;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        const QJsonObject fields = Mm7Fields(path(QStringLiteral("mm7/%1.xml").arg(i + 1)));
        EXPECT_EQ(fields["To"].toString(), to[i].join(' '));
        EXPECT_EQ(fields["Subject"].toString(), names[i]);
    }
    // The table is sound but for a recipient that is neither a number nor an address. That is a
    // failed row with status 1, reported by its row, line and column, not a run that could not
    // start.
    WriteFile(path("bad.csv"), "姓名,code,to\n甲,1,hello\n");
    const Result bad = Tool({"merge", path("template.tms"), path("bad.csv"), path("bad"), "--format", "mm7"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains("row 1 (line 2): column “to”: \"hello\" is no phone number")) << bad.err;
    // The eml writer takes the same recipients.
    ASSERT_EQ(
        Tool({"merge", path("template.tms"), path("data.csv"), path("eml"), "--format", "eml", "--row", "2"})
            .status,
        0);
    // The two numbers stand in one To header parted by a comma, though the table parts them by a
    // semicolon.
    EXPECT_TRUE(
        ReadAll(path("eml/2.eml")).contains("\r\nTo: 13900000002/TYPE=PLMN, 13900000003/TYPE=PLMN\r\n"));
}

TEST_F(Merge, BadRowsAreReportedWhileTheGoodOnesAreWritten) {
    WriteFile(path("notpicture.jpg"), "just text");
    // The byte-order mark settles the encoding as UTF-8, so the 0xFF in row 5 is a fault of that
    // row. Without the mark, the table could be taken for GB18030 as a whole, as in the first
    // test. Rows 2 and 6 have a field too few and one too many; row 7 has an empty picture field,
    // which is no fault.
    WriteFile(path("data.csv"),
              "\xEF\xBB\xBF"
              "姓名,code,id1_img1.jpg\n"
              "好,1,wide.jpg\n"
              "少,2\n"
              "无,3,missing.jpg\n"
              "假,4,notpicture.jpg\n"
              "坏\xFF,5,\n"
              "多,6,,extra\n"
              "也好,7,\n"
              "管,8,pipe.jpg\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.jpg")).constData(), 0600), 0);  // would block an open
    const Result r = Tool({"merge", path("template.tms"), path("data.csv"), path("out")});
    EXPECT_EQ(r.status, 1);
    // Files are named by the row's number in the table and not by a count of those written, so the
    // failed rows leave gaps.
    EXPECT_EQ(written(), QStringList({"1.tms", "7.tms"}));
    const QString table = path("data.csv");
    for (const QString& line :
         {table + ": row 2 (line 3): 2 fields where the header names 3 columns",
          table + ": row 3 (line 4): column “id1_img1.jpg”: " + path("missing.jpg") + ": no such file",
          table + ": row 4 (line 5): column “id1_img1.jpg”: " + path("notpicture.jpg") +
              ": not a picture that can be read",
          table + ": row 5 (line 6): column “姓名”: a byte that is not UTF-8",
          table + ": row 6 (line 7): 4 fields where the header names 3 columns",
          table + ": row 8 (line 9): column “id1_img1.jpg”: " + path("pipe.jpg") + ": not a regular file"})
        EXPECT_TRUE(r.err.contains(line)) << line << "\n" << r.err;
    // One report for each failed row and none besides: the lines above would still be found if a
    // good row were reported too.
    EXPECT_EQ(r.err.count(": row "), 6) << r.err;
    EXPECT_TRUE(r.out.contains("2 rows written, 6 failed")) << r.out;
}

TEST_F(Merge, PlaceholderNamingNoColumnFailsEveryRowUnlessKept) {
    WriteFile(path("data.csv"), "姓名,id1_img1.jpg\n甲,\n乙,\n");  // no column "code"
    const Result r = Tool({"merge", path("template.tms"), path("data.csv"), path("out")});
    EXPECT_EQ(r.status, 1);
    // No row may be written with a placeholder left in it unless the option asks for that.
    EXPECT_TRUE(written().isEmpty());
    for (const char* row : {"row 1 (line 2)", "row 2 (line 3)"})
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1: {{ code }} names no column of the table").arg(row)))
            << r.err;

    const Result kept =
        Tool({"merge", path("template.tms"), path("data.csv"), path("out"), "--keep-unknown"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    // The text must come back byte for byte as in the template, blanks within the braces included,
    // while the greeting of the same row is filled as usual.
    EXPECT_EQ(Texts(out("2.tms")).at("id2_text.txt"), kCode);
    EXPECT_EQ(Texts(out("2.tms")).at("id1_text.txt"), QStringLiteral("亲爱的乙，您好！"));
}

TEST_F(Merge, NothingStartsWithoutTemplateTableOrWritableFolder) {
    writeTable();
    // A plain file where a parent folder is needed: file/out cannot be made below it.
    WriteFile(path("file"), "a file, not a folder");
    WriteFile(path("empty.csv"), "");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.csv")).constData(), 0600), 0);  // would block an open
    // The package is written by hand to get a text part in HTML. Its placeholder names a column
    // that the table has, so the refusal is about the kind of text and not the name.
    WriteRawPackage(path("html.tms"),
                    "<smil><head><layout><root-layout width=\"240\" height=\"320\"/><region id=\"t\" "
                    "width=\"240\" height=\"320\"/></layout></head><body><par><text src=\"a.html\" "
                    "region=\"t\"/></par></body></smil>",
                    {{"a.html", "<p>{{姓名}}</p>"}});
    WriteFile(path("twice.csv"), "a,b,a\n1,2,3\n");
    // Each case spoils one thing and leaves the others good, so the message can be laid to that
    // one. The text expected is a part of the whole message.
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{path("none.tms"), path("data.csv"), path("out")}, "none.tms: no such file"},
        {{path("template.tms"), path("none.csv"), path("out")}, "none.csv: No such file or directory"},
        {{path("template.tms"), path("empty.csv"), path("out")}, "empty.csv: the table is empty"},
        {{path("template.tms"), path("pipe.csv"), path("out")}, "pipe.csv: not a regular file"},
        {{path("html.tms"), path("data.csv"), path("out")},
         "a.html is an HTML text; placeholders are filled in plain"},
        {{path("template.tms"), path("twice.csv"), path("out")}, "the header names the column “a” twice"},
        {{path("template.tms"), path("data.csv"), path("file/out")}, "file/out: cannot make the folder"},
        {{path("template.tms"), path("data.csv"), path("out"), "--name", "nope"},
         "--name nope: the table has no such column"},
        {{path("template.tms"), path("data.csv"), path("out"), "--format", "pdf"},
         "--format pdf: give tms, mms, eml or mm7"},
        {{path("template.tms"), path("data.csv"), path("out"), "--rows", "5-2"}, "the range is empty"},
    };
    for (const auto& c : cases) {
        const Result r = Tool(QStringList{"merge"} + c.args);
        // Status 2 says that the run did not start, while failed rows give 1 in the other tests.
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_TRUE(r.err.contains(c.said)) << r.err;
    }
    // Most of the cases name this folder as their output, so it shows that the checks come before
    // the folder is made, even for a wrong option.
    EXPECT_FALSE(QFileInfo::exists(path("out")));
}

TEST_F(Merge, NamesAreSafeUniqueAndTheSameForAnyRangeOrNumberOfJobs) {
    // Row 2 repeats x and becomes x-2; row 3 asks for x-2, finds it taken and becomes x-2-2. The
    // slash in a/b turns into an underscore, the first dot of .. does too, and the empty field
    // falls back to the row's number, 6.
    WriteFile(path("data.csv"),
              "姓名,code,file\n"
              "a,1,x\n"
              "b,2,x\n"
              "c,3,x-2\n"
              "d,4,a/b\n"
              "e,5,..\n"
              "f,6,\n"
              "g,7,template\n");
    // The template lies in the output folder: the row named after it fails, the template stays.
    const QByteArray templateBytes = ReadAll(path("template.tms"));
    // The output folder is the one holding the template and the table, so a row named template
    // would land on the file the merge reads from.
    const Result all =
        Tool({"merge", path("template.tms"), path("data.csv"), path(""), "--name", "file", "--jobs", "1"});
    EXPECT_EQ(all.status, 1);
    EXPECT_TRUE(all.err.contains("row 7 (line 8): " + path("template.tms") + " is the template or the table"))
        << all.err;
    EXPECT_EQ(ReadAll(path("template.tms")), templateBytes);
    // In the order of rows 1 to 6; the seventh has failed.
    const QStringList names{"x.tms", "x-2.tms", "x-2-2.tms", "a_b.tms", "_..tms", "6.tms"};
    std::map<QString, QByteArray> whole;
    for (const QString& n : names) {
        whole[n] = ReadAll(path(n));
        EXPECT_FALSE(whole[n].isEmpty()) << n;
    }
    // The row that repeated x owns x-2.tms, and not the later row whose field says x-2: names are
    // given in the order of the table.
    EXPECT_EQ(Texts(path("x-2.tms")).at("id2_text.txt"), QStringLiteral("您的优惠码: 2\r\n谢谢"));

    // A range, run with other jobs, writes the same files under the same names.
    const Result range = Tool({"merge", path("template.tms"), path("data.csv"), path("out"), "--name", "file",
                               "--rows", "2-4", "--jobs", "3"});
    EXPECT_EQ(range.status, 0) << range.err;
    // Row 1 is outside the range and x.tms is not written here, yet row 2 is still x-2: the names
    // before the range count. The list is sorted by name, and "-" comes before ".", which puts
    // x-2-2 ahead of x-2.
    EXPECT_EQ(written(), QStringList({"a_b.tms", "x-2-2.tms", "x-2.tms"}));
    // The bytes are compared as well, so nothing in a message may depend on the range or on which
    // job made it.
    for (const QString& n : written()) EXPECT_EQ(ReadAll(out(n)), whole[n]) << n;
    EXPECT_EQ(Tool({"merge", path("template.tms"), path("data.csv"), path("six"), "--row", "6"}).status, 0);
    EXPECT_EQ(QDir(path("six")).entryList(QDir::Files), QStringList{"6.tms"});
    // A row past the end is found missing and gives 1, unlike the range 5-2, which is refused as
    // an option with 2.
    const Result beyond = Tool({"merge", path("template.tms"), path("data.csv"), path("none"), "--row", "9"});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_TRUE(beyond.err.contains("data.csv: no row 9: the table has 7 rows")) << beyond.err;
}

TEST_F(Merge, BudgetFitsEachMessageAndReportsARowStillOver) {
    // The pattern changes from pixel to pixel, so its JPEG stays large even after shrinking to the
    // region. A plain picture would leave the budget little to save.
    WriteFile(path("noise.jpg"), [] {
        QImage image(1200, 900, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 100);
        return bytes;
    }());
    WriteFile(path("data.csv"), "姓名,code,id1_img1.jpg\n大,1,noise.jpg\n");
    ASSERT_EQ(
        Tool({"merge", path("template.tms"), path("data.csv"), path("free"), "--quality", "100"}).status, 0);
    const qint64 unfitted = QFileInfo(path("free/1.tms")).size();
    // The budget is taken from a size just measured, so it lies a quarter below what this build's
    // JPEG writer makes and the message has to be fitted. A fixed number could end up above the
    // size and test nothing.
    const qint64 budget = unfitted * 3 / 4;
    const Result r = Tool({"merge", path("template.tms"), path("data.csv"), path("out"), "--quality", "100",
                           "--budget", QString::number(budget)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LE(QFileInfo(out("1.tms")).size(), budget);
    EXPECT_EQ(Texts(out("1.tms")).at("id1_text.txt"), QStringLiteral("亲爱的大，您好！"));

    // 1K is read as 1024 bytes, too little for this message whatever is done to its picture. The
    // row must then fail and leave no file, not be written over its budget.
    const Result over =
        Tool({"merge", path("template.tms"), path("data.csv"), path("over"), "--budget", "1K"});
    EXPECT_EQ(over.status, 1);
    EXPECT_TRUE(over.err.contains("row 1 (line 2): ") && over.err.contains("over the budget of 1024 bytes"))
        << over.err;
    EXPECT_TRUE(QDir(path("over")).entryList(QDir::Files).isEmpty());
}

// A column named as a clip of the template gives each row its own clip, converted as the fit
// converts clips for the budget's class: read back by ffprobe and tmstool check. A row whose clip
// is missing is reported while the others are written.
TEST_F(Merge, ClipColumnsGiveEachRowItsClipConverted) {
    // GTEST_SKIP returns from the test, so the first tool missing ends it before anything is made.
    for (const char* tool : {"ffmpeg", "ffprobe", "sox"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is missing";
    EditorMessage m;
    pugi::xml_node par = m.addFrame("ImgVideoText");  // id1_video.3gp over id1_text.txt, each 240x160
    // The frame has no sound of its own, so an audio element is added by hand. Its file must be
    // there before pack(), and its name is the one the second column is headed with.
    SetAttrText(par.append_child("audio"), "src", QStringLiteral("id1_video_audio.amr"));
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-t", "amr-nb",
                              m.folder() + "id1_video_audio.amr", "synth", "1", "sine", "300"})
                  .status,
              0);
    m.pack(path("clips.tms"));
    const QStringList picture = {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25"};
    const QStringList tone = {"-f", "lavfi", "-i", "sine=frequency=440"};
    // This clip has sound and the AVI below has none. That is why the first row expects two codecs
    // in its video and the second row one.
    Ffmpeg(picture + tone +
           QStringList{"-t", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                       path("a.mp4")});
    Ffmpeg(tone + QStringList{"-t", "2", "-c:a", "libmp3lame", path("a.mp3")});
    Ffmpeg(picture + QStringList{"-t", "2", "-c:v", "mpeg4", path("b.avi")});
    // The lengths of the sounds, 2 and 4 seconds, differ from the template's 1 second, so a clip
    // left unreplaced shows up in the duration.
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "22050", path("b.wav"), "synth", "4", "sine", "500"}).status, 0);
    WriteFile(path("clips.csv"),
              "id1_video.3gp,id1_video_audio.amr\n"
              "a.mp4,a.mp3\n"
              "b.avi,b.wav\n"
              "none.mp4,\n");
    const Result r = Tool({"merge", path("clips.tms"), path("clips.csv"), path("out"), "--budget", "100K"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(
        r.err.contains("row 3 (line 4): column “id1_video.3gp”: " + path("none.mp4") + ": no such file"))
        << r.err;
    EXPECT_EQ(written(), QStringList({"1.tms", "2.tms"}));

    const struct {
        const char* row;
        const char *video, *audio;  // the row's sources
        QStringList videoCodecs;
    } rows[] = {{"1.tms", "a.mp4", "a.mp3", {"h263", "amr_nb"}}, {"2.tms", "b.avi", "b.wav", {"h263"}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        const mms::MessageSource source = mms::MessageSource::package(out(row.row));
        // The entry is written out as a file for ProbeClip to read. Both clips use the same file
        // in turn, so a probe has to be done before the next one begins.
        const auto probe = [&](const QString& entry) {
            WriteFile(path("entry.bin"), source.read(source.find(entry)));
            return ProbeClip(path("entry.bin"));
        };
        const ClipFacts video = probe("id1_video.3gp"), audio = probe("id1_video_audio.amr");
        EXPECT_EQ(video.codecs, row.videoCodecs);
        // Both sources are 640x360 and must come out at this one size, with h263 and amr_nb in
        // place of the codecs they had.
        EXPECT_EQ(video.size, QSize(176, 144));
        // Durations are compared with the source's own to a tenth of a second, since frames and
        // sound blocks do not end exactly where the source does.
        EXPECT_NEAR(video.duration, ProbeClip(path(row.video)).duration, 0.1);
        EXPECT_EQ(audio.codecs, QStringList{"amr_nb"});
        EXPECT_EQ(audio.sampleRate, 8000);
        EXPECT_NEAR(audio.duration, ProbeClip(path(row.audio)).duration, 0.1);
        EXPECT_LE(QFileInfo(out(row.row)).size(), 100 * 1024);
        const Result check = Tool({"check", out(row.row)});
        EXPECT_TRUE(check.out.contains("class: Video Basic ")) << check.out;
    }
}

// A merge ended part-way, by a kill that nothing can catch or by Ctrl+C: every file in the folder is
// a whole message of its row, and Ctrl+C leaves no temporary folder of the fit. A file killed
// between its last byte and its rename may stay under its hidden temporary name.
TEST_F(Merge, EndedPartWayLeavesOnlyWholeFiles) {
    WriteFile(path("photo.jpg"), SolidPicture({2000, 1500}, Qt::darkCyan));
    QByteArray table = "姓名,code,id1_img1.jpg\n";
    // 3000 rows, each with a large picture to shrink, keep the merge busy long after its first
    // files, so the signal finds it at work. The name holds the row's number, which ties a file's
    // text to its file name below.
    for (int i = 1; i <= 3000; ++i) table += "名" + QByteArray::number(i) + ",c,photo.jpg\n";
    WriteFile(path("data.csv"), table);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The temporary folder is moved into the test's own, where nothing else writes, so what is
    // found there afterwards comes from the merge.
    env.insert("TMPDIR", path("tmp"));
    for (const int signal : {SIGKILL, SIGINT}) {
        SCOPED_TRACE(signal);
        QDir(path("out")).removeRecursively();
        QDir(path("tmp")).removeRecursively();
        QDir().mkpath(path("tmp"));
        // The condition holds as soon as five files are in the folder, hidden ones counted, so
        // there is something to check once the merge has ended.
        ASSERT_TRUE(EndedBySignalPartWay(
            TMSTOOL,
            {"merge", path("template.tms"), path("data.csv"), path("out"), "--budget", "1M", "--jobs", "2"},
            env, [&] { return written().size() >= 5; }, signal));
        const QStringList files = written();
        // Fewer files than rows shows that the merge was ended before it was done.
        ASSERT_LT(files.size(), 3000);
        // The first group is the leading dot, the second the row, the third the ending of a
        // temporary name. Dot and ending must come together: 12.tms and .12.tms.save-77-aB3dE9
        // pass, .12.tms does not.
        static const QRegularExpression name(R"(^(\.?)(\d+)\.tms(\.save-\d+-\w{6})?$)");
        for (const QString& file : files) {
            const QRegularExpressionMatch m = name.match(file);
            ASSERT_TRUE(m.hasMatch() && m.captured(1).isEmpty() == m.captured(3).isEmpty()) << file;
            // A file under its temporary name is read as well, and must be a whole message with
            // its row's text.
            EXPECT_EQ(Texts(out(file)).at("id1_text.txt"),
                      QStringLiteral("亲爱的名%1，您好！").arg(m.captured(2)));
        }
        // Nothing can clean up after SIGKILL, so the temporary folder is looked at for SIGINT
        // only.
        if (signal != SIGKILL)
            EXPECT_TRUE(QDir(path("tmp")).isEmpty()) << QDir(path("tmp")).entryList().join(' ');
    }
}

// --- the CSV reader ---

struct Table {
    QStringList columns;
    std::vector<table::Record> records;
};

// The folder must end with a slash. The header is known once the reader is made, so the columns
// can be taken before the first record; next() then ends the loop by returning false.
Table ReadTable(const QByteArray& bytes, const QString& folder) {
    WriteFile(folder + "t.csv", bytes);
    table::CsvReader reader(folder + "t.csv");
    Table t{reader.columns(), {}};
    for (table::Record r; reader.next(r);) t.records.push_back(r);
    return t;
}

TEST(CsvReader, ReadsRfc4180InEveryEncodingAsTextsAreTold) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QByteArray gb = codepage::encodeText(QStringLiteral("名,值\r\n张三,\"一,二\"\r\n"));
    QByteArray utf16 = "\xFF\xFE";
    const QString utf16Text = QStringLiteral("名,值\r\n张三,\"一,二\"\r\n");
    // The code units are copied in the machine's own byte order, which matches the FF FE mark on a
    // little-endian machine. Each takes two bytes, hence the doubled size.
    utf16 += QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    const struct Case {
        const char* what;
        QByteArray bytes;
        QStringList columns;
        std::vector<std::pair<qint64, QStringList>> records;  // line, fields
    } cases[] = {
        {"plain, LF", "a,b\n1,2\n3,4", {"a", "b"}, {{2, {"1", "2"}}, {3, {"3", "4"}}}},
        {"quotes, commas, doubled quotes, CR LF inside",
         "a,b\r\n\"x,y\",\"say \"\"hi\"\"\"\r\n\"l1\r\nl2\",z\r\n",
         {"a", "b"},
         {{2, {"x,y", "say \"hi\""}}, {3, {"l1\r\nl2", "z"}}}},
        {"lone CR line ends, empty lines passed over, empty fields kept",
         "a,b\r\r1,\r,\r\n\n",
         {"a", "b"},
         {{3, {"1", ""}}, {4, {"", ""}}}},
        {"text after a closing quote joins the field, a quote inside a plain field stays",
         "a,b\n\"x\"y,a\"b\n",
         {"a", "b"},
         {{2, {"xy", "a\"b"}}}},
        {"header names trimmed", " a , b \n1,2\n", {"a", "b"}, {{2, {"1", "2"}}}},
        {"UTF-8 without a mark", "名,值\n张三,😀\n", {"名", "值"}, {{2, {"张三", "😀"}}}},
        {"GB18030", gb, {"名", "值"}, {{2, {"张三", "一,二"}}}},
        {"UTF-16 LE with a mark", utf16, {"名", "值"}, {{2, {"张三", "一,二"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Table t = ReadTable(c.bytes, folder);
        EXPECT_EQ(t.columns, c.columns);
        // This must stop the case if it fails, because the loop below reads both lists by the same
        // index.
        ASSERT_EQ(t.records.size(), c.records.size());
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            // Numbers run on without gaps although empty lines are passed over, while the line
            // counts those too.
            EXPECT_EQ(t.records[i].number, qint64(i + 1));
            EXPECT_EQ(t.records[i].line, c.records[i].first);
            EXPECT_EQ(t.records[i].fields, c.records[i].second);
            EXPECT_TRUE(t.records[i].fault.isEmpty()) << t.records[i].fault;
        }
    }
}

TEST(CsvReader, FaultsNameTheirColumnAndTheReadingGoesOn) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // 0xFF is no byte of GB18030.
    const QByteArray gb = codepage::encodeText(QStringLiteral("名,值\n甲,1\n")) + "\xFF,2\n" +
                          codepage::encodeText(QStringLiteral("乙,3\n"));
    const Table t = ReadTable(gb, folder);
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[1].fault, QStringLiteral("column “名”: bytes that are not GB18030"));
    // The bad byte spoils its own record and no more: the one after it is read whole.
    EXPECT_EQ(t.records[2].fields, QStringList({"乙", "3"}));

    // The open quote takes in the rest of the file, line ends and "4,5" included, so there are two
    // records and not three. The last one is still handed over, with the fault.
    const Table open = ReadTable("a,b\n1,2\n3,\"never closed\n4,5\n", folder);
    ASSERT_EQ(open.records.size(), 2u);
    EXPECT_EQ(open.records[1].fault,
              QStringLiteral("a quoted field is not closed before the end of the table"));
}

// Fields and line ends across the reader's pieces of 1 MiB: CR LF split by a piece's end, and a
// quoted field of 3 MiB holding line ends.
TEST(CsvReader, RecordsSpanThePiecesItReads) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // Each round adds 10 bytes: two characters of 3 bytes, a comma, a quote and CR LF. The field
    // thus holds everything that would end it if it were not quoted.
    QByteArray big;
    while (big.size() < 3 * 1024 * 1024) big += "中文,\"\r\n";
    QByteArray bytes = "a,b\n";
    // The 3 bytes kept back are for ",y" and the CR. With the 4 bytes of the header, 4 + 1048569 +
    // 3 makes 1048576, exactly 1 MiB; a change to the header's length is taken up by bytes.size().
    const QByteArray first(int((1 << 20) - bytes.size() - 3), 'x');
    bytes += first + ",y\r";  // the CR is the first piece's last byte
    // The LF is the first byte of the second piece and has to be joined to the CR before it. The
    // quotes in the field are doubled, so the bytes written are more than `big` itself.
    bytes += "\n\"" + QByteArray(big).replace("\"", "\"\"") + "\",end\nlast,1\n";
    const Table t = ReadTable(bytes, folder);
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[0].fields, QStringList({QString::fromLatin1(first), "y"}));
    EXPECT_EQ(t.records[1].line, 3);
    EXPECT_EQ(t.records[1].fields, QStringList({QString::fromUtf8(big), "end"}));
    EXPECT_EQ(t.records[2].line, 4 + big.count("\r\n"));
    EXPECT_EQ(t.records[2].fields, QStringList({"last", "1"}));
}

// Any fields written as RFC 4180 writes them come back as they were, wherever the reader's pieces
// of 1 MiB cut them: quotes, commas, CR, LF and CR LF, Chinese and emoji, empty fields.
TEST(CsvReader, ReadsBackWhatAWriterQuoted) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // It has 12 entries, the number the draw below is made from; the two must change together.
    // Blank and tab are there because a field keeps them, while header names are trimmed.
    const QStringList alphabet{"a", "Z", " ", ",", "\"", "\r", "\n", "\r\n", "中", "😀", "{{", "\t"};
    quint32 seed = 12345;
    // A generator with a fixed seed gives the same rows in each run, so a failure can be repeated.
    // The product wraps at 32 bits, which is defined for unsigned numbers, and the shift drops the
    // low bits, which repeat after few steps.
    const auto random = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<QStringList> rows;
    QByteArray bytes = "a,b,c\r\n";
    while (bytes.size() < 3 * (1 << 20)) {
        QStringList row;
        for (int f = 0; f < 3; ++f) {
            QString field;
            // The count is drawn once, at the start of the loop. The first two fields get 0 to 11
            // entries and the third 0 to 399, so that long fields often lie across the end of a
            // piece.
            for (quint32 n = random(f == 2 ? 400 : 12); n > 0; --n) field += alphabet[qsizetype(random(12))];
            row << field;
        }
        if (row.join(QString()).isEmpty()) continue;  // an empty line is no record
        QStringList quoted;
        // Quotes go around a field that holds a comma, a quote, a CR or an LF. Others are written
        // bare, so blanks at their edges must come back without quotes to guard them.
        for (const QString& field : row)
            quoted << (field.contains(QRegularExpression("[,\"\r\n]"))
                           ? "\"" + QString(field).replace("\"", "\"\"") + "\""
                           : field);
        // CR LF and LF are mixed at random, so a record's end may be of either kind at a cut.
        bytes += quoted.join(',').toUtf8() + (random(2) ? "\r\n" : "\n");
        rows.push_back(row);
    }
    const Table t = ReadTable(bytes, folder);
    ASSERT_EQ(t.records.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(t.records[i].fields, rows[i]) << "record " << i + 1;
}

}  // namespace

// Declared outside the unnamed namespace, because a function declared inside it would be local to
// this file and could not be linked to a definition elsewhere.
int FuzzCsvTable(const uint8_t* data, size_t size);

// The CSV reader's fuzz target on its seeds and on every input that ever broke one of its rules.
TEST(CsvReaderFuzzCorpus, KeepsItsRules) {
    int inputs = 0;
    for (const QFileInfo& f : QDir(FUZZ_DIR "/corpus_csv").entryInfoList(QDir::Files)) {
        // The trace names the input file, so a failure inside the target can be laid to its input.
        SCOPED_TRACE(f.filePath().toStdString());
        const QByteArray bytes = ReadAll(f.filePath());
        FuzzCsvTable(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        ++inputs;
    }
    // A folder that is missing or empty gives no entries, and the loop would then pass without
    // having checked anything.
    EXPECT_GT(inputs, 0);
}
