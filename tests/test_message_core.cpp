// One table of messages, each read as the viewer plays it, as tmstool checks and exports it, as
// the editor converts it on Open and as the editor's window then shows it: every program must give
// the same answer.
#include "common/codepage/codepage.h"
#include "common/message/check.h"
#include "common/message/document.h"
#include "common/message/message.h"
#include "common/package/package_reader.h"
#include "common/ui/modal.h"
#include "composer/document/conversion.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/message_fixture.h"
#include "tests/support/wireshark.h"
#include "tmstool/export.h"
#include "viewer/package_source.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

// The fuzz target, replayed at the end.
int FuzzSmilReader(const uint8_t* data, size_t size);

namespace {

using Files = std::vector<std::pair<QByteArray, QByteArray>>;

// A package whose entries are written as given: the document is only one of them.
void WriteEntries(const QString& path, const Files& entries) {
    package::Writer writer;
    // Names and contents go in with explicit lengths, as raw bytes in the order given. A name in
    // GBK or a content holding zero bytes therefore arrives unchanged, and the shape about the
    // first .smil entry can rely on package order.
    for (const auto& [name, bytes] : entries)
        writer.add({name.constData(), std::size_t(name.size())}, {bytes.constData(), std::size_t(bytes.size())});
    package::writePackageFile(path, writer.bytes());
}

// Gives a file name the bytes of the ANSI code page, so a shape can store an entry under a name
// whose bytes differ from the UTF-8 ones in its document.
QByteArray Gbk(const QString& text) { return codepage::toAnsi(text); }

// Fixes the format to PNG; the shape that needs a JPEG calls SolidPicture without a format
// instead.
QByteArray Png(QSize size, QColor color) { return SolidPicture(size, color, "PNG"); }

// An unset colour reads as "none", which keeps a region without a ground distinct from one painted
// white.
QString Hex(const mms::Color& c) { return c ? mms::ColorHex(c) : QStringLiteral("none"); }

// An exported part's body as sent, whole.
QByteArray Body(const tmstool::Part& part, const mms::MessageSource& source) {
    // SendBody hands the body over in pieces, so they are joined here before anything compares
    // them. The flag that comes with each piece is not needed for that.
    QByteArray body;
    tmstool::SendBody(part, source, [&body](const QByteArray& piece, bool) { body += piece; });
    return body;
}

// What a person sees and hears of a message, told without file names (an export renames them):
// its size and ground, then a line per frame with its duration and each item's kind, place, fit,
// ground, content type and, for a text, its characters. `source` is the one it was read from.
QString Describe(const mms::Message& m, const mms::MessageSource& source) {
    QStringList lines{QStringLiteral("%1x%2 %3").arg(m.size.width()).arg(m.size.height()).arg(Hex(m.background))};
    for (const mms::Frame& f : m.frames) {
        QStringList items;
        for (const mms::Item& item : f.items) {
            QString text = QLatin1String(mms::KindName(item.kind));
            // Sound has no place on the screen, so an audio item goes straight from its kind to
            // its content type, as in "audio audio/wav".
            if (item.kind != mms::ItemKind::Audio) {
                const QRect& r = item.region.rect;
                text += QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            }
            // Fit and ground are told only for kinds that are scaled into their region; a text
            // line goes from its place to its content type.
            if (item.kind == mms::ItemKind::Picture || item.kind == mms::ItemKind::Video)
                text += QStringLiteral(" %1 %2").arg(QLatin1String(mms::FitName(item.region.fit)),
                                                     Hex(item.region.background));
            // A negative entry means the reference matched no file. The item still gets its place
            // in the line, marked "missing", so a lost file shows up as a difference instead of a
            // shorter list.
            text += u' ' + (item.entry < 0 ? QStringLiteral("missing") : mms::ContentType(item.media.type));
            // Characters are compared after decoding, so the same text stored in UTF-8 and in
            // UTF-16 gives the same line. The entry test comes first because a negative entry is
            // no index to read from; an item that carries its own file is read from there instead
            // of from the source.
            if (item.kind == mms::ItemKind::Text && item.entry >= 0)
                text += QStringLiteral(" \"%1\"").arg(codepage::decodeText(
                    item.file.isEmpty() ? source.read(item.entry) : ReadAll(item.file)));
            items << text;
        }
        lines << QStringLiteral("%1ms: %2").arg(f.durationMs).arg(items.join(QStringLiteral("; ")));
    }
    return lines.join(u'\n');
}

// What the editor's canvas can show of a message: its size and ground, then a line per frame with
// its duration and each text, picture and video item's kind and place and a text's characters, in
// the order of their text. The audio, the fit, the grounds and the content types are not on the
// canvas.
QString DescribeCanvas(const mms::Message& m, const mms::MessageSource& source) {
    // Must stay in step with the text that edited() builds, since the two strings are compared
    // whole: the same size line, the same item format and the same separators.
    QStringList lines{
        QStringLiteral("%1x%2 %3").arg(m.size.width()).arg(m.size.height()).arg(Hex(m.background))};
    for (const mms::Frame& f : m.frames) {
        QStringList items;
        for (const mms::Item& item : f.items) {
            // Audio is left out here because edited() reads the editor's panels and can report
            // only what has a place on the canvas.
            if (item.kind == mms::ItemKind::Audio) continue;
            const QRect& r = item.region.rect;
            QString text =
                QLatin1String(mms::KindName(item.kind)) +
                QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            // Only a text whose file was found gets quoted characters; one without a file is told
            // by its place alone.
            if (item.kind == mms::ItemKind::Text && item.entry >= 0)
                text += QStringLiteral(" \"%1\"").arg(
                    codepage::decodeText(item.file.isEmpty() ? source.read(item.entry) : ReadAll(item.file)));
            items << text;
        }
        // The editor lists its panels in its own order, which need not be the document's. Sorting
        // here and in edited() removes that difference, so order within a frame is not tested by
        // this pair, while the order of the frames still is.
        items.sort();
        lines << QStringLiteral("%1ms: %2").arg(f.durationMs).arg(items.join(QStringLiteral("; ")));
    }
    return lines.join(u'\n');
}

// Opens whatever the editor is given, answers No to the save question, and keeps what it says.
class OpenAnswers : public ui::Modal {
public:
    explicit OpenAnswers(QString path) : path_(std::move(path)) {}
    QStringList said;
    void information(QWidget*, const QString&, const QString& text) override { said << text; }
    // Several shapes are opened in one editor, so a message may still be open when the next
    // arrives. The answer No lets it go without a save.
    int question(QWidget*, const QString&, const QString&) override { return ui::No; }
    void error(QWidget*, const QString& text) override { said << text; }
    // Title and filter are ignored: whichever open dialog is asked for, the answer is the package
    // under test.
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override { return path_; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<ui::FontChoice> font(QWidget*, const ui::FontChoice&) override { return std::nullopt; }
    std::optional<QColor> color(QWidget*, const QColor&) override { return std::nullopt; }

private:
    QString path_;
};

// One row of the table: a package's entries and the single answer that the viewer, tmstool, the
// export and the converted editor document must all give for it.
struct Shape {
    const char* name;
    // Order counts: entries are written to the package as listed.
    Files entries;
    QString expected;  // Describe's text
    int checkStatus;   // tmstool check: 0 conforms, 1 warnings, 2 errors
};

// Two regions of 200x50, one above the other, fill the 200x100 root. Only "Image" names a fit, and
// neither names a ground, so pictures placed there read "meet none". Shapes() spells these numbers
// out in its expected texts, so a change here has to be made there too.
const QByteArray kRootAndRegions =
    "<head><layout><root-layout width=\"200\" height=\"100\" background-color=\"#00FF00\"/>"
    "<region id=\"Image\" left=\"0\" top=\"0\" width=\"200\" height=\"50\" fit=\"meet\"/>"
    "<region id=\"Text\" left=\"0\" top=\"50\" width=\"200\" height=\"50\"/></layout></head>";

// A shape that tests the layout itself passes its own head; the others share the default one and
// differ only in their body.
QByteArray Smil(const QByteArray& body, const QByteArray& head = kRootAndRegions) {
    return "<smil>" + head + "<body>" + body + "</body></smil>";
}

// Builds the table anew on each call and returns it by value. A loop over Shapes() keeps that
// temporary alive until it ends, so references to a shape are good only inside the loop.
std::vector<Shape> Shapes() {
    const QByteArray red = Png({20, 10}, Qt::red), blue = Png({20, 10}, Qt::blue);
    const QString hello = QStringLiteral("你好，世界");
    // The mark FF FE announces little-endian units, and utf16() gives units in the machine's own
    // order, so the two agree on a little-endian machine. Five characters of two bytes each make
    // ten bytes after the mark.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) +
                             QByteArray(reinterpret_cast<const char*>(hello.utf16()), hello.size() * 2);
    // How any found PNG in the region "Image" of the default head reads; the shapes below join it
    // to a duration.
    const QString pic = QStringLiteral("img 0,0 200x50 meet none image/png");
    // Only the place and type of a text in the default region "Text"; each shape appends the
    // quoted characters itself.
    const QString text = QStringLiteral("text 0,50 200x50 text/plain");
    const QString head = QStringLiteral("200x100 #00FF00\n");
    // Defaults traced through the expected texts: a region without left, top or fit sits at 0,0
    // and reads "hidden", and a root without a colour reads #FFFFFF. A width of 50% in a root 200
    // wide gives 100, a left of "0x10" counts as 0, and "10PX" is 10. Among the durations ".5s" is
    // 500 ms and "2.5e3ms" is 2500 ms, while "1:75" and "$10s" fall back to 5000 ms. Without a
    // document, files of one base name share a frame of 240x320, picture above text.
    return {
        {"a comment, a seq of two frames, a loose text and a frame",
         {{"smil.smil", Smil("<!-- made by hand --><seq><par dur=\"2s\"><img src=\"a.png\" region=\"Image\"/></par>"
                             "<par dur=\"3s\"><img src=\"b.png\" region=\"Image\"/></par></seq>"
                             "<text src=\"t.txt\" region=\"Text\" dur=\"4s\"/>"
                             "<par dur=\"1s\"><text src=\"t.txt\" region=\"Text\"/></par>")},
          {"a.png", red}, {"b.png", blue}, {"t.txt", "hi"}},
         head + "2000ms: " + pic + "\n3000ms: " + pic + "\n4000ms: " + text + " \"hi\"\n1000ms: " + text + " \"hi\"",
         1},
        {"a region's ground in a document made elsewhere is red, green, blue",
         {{"smil.smil", Smil("<par dur=\"5s\"><img src=\"a.png\" region=\"R\"/></par>",
                             "<head><layout><root-layout width=\"200\" height=\"100\"/>"
                             "<region id=\"R\" width=\"100\" height=\"100\" background-color=\"#FF0000\"/>"
                             "</layout></head>")},
          {"a.png", red}},
         "200x100 #FFFFFF\n5000ms: img 0,0 100x100 hidden #FF0000 image/png", 0},
        {"durations every program reads alike",
         {{"smil.smil", Smil("<par dur=\"5S\"><img src=\"a.png\" region=\"Image\"/></par>"
                             "<par dur=\".5s\"><img src=\"a.png\" region=\"Image\"/></par>"
                             "<par dur=\"1:75\"><img src=\"a.png\" region=\"Image\"/></par>"
                             "<par dur=\"2.5e3ms\"><img src=\"a.png\" region=\"Image\"/></par>"
                             "<par dur=\" 5 s \"><img src=\"a.png\" region=\"Image\"/></par>"
                             "<par dur=\"$10s\"><img src=\"a.png\" region=\"Image\"/></par>")},
          {"a.png", red}},
         head + "5000ms: " + pic + "\n500ms: " + pic + "\n5000ms: " + pic + "\n2500ms: " + pic + "\n5000ms: " +
             pic + "\n5000ms: " + pic,
         1},
        {"lengths in any case, a number that is none",
         {{"smil.smil", Smil("<par dur=\"5s\"><img src=\"a.png\" region=\"R\"/></par>",
                             "<head><layout><root-layout width=\"200\" height=\"100\"/>"
                             "<region id=\"R\" left=\"0x10\" top=\"10PX\" width=\"50%\" height=\"40Px\"/>"
                             "</layout></head>")},
          {"a.png", red}},
         "200x100 #FFFFFF\n5000ms: img 0,10 100x40 hidden none image/png", 1},
        {"a UTF-8 document naming a Chinese file",
         {{"smil.smil", Smil("<par dur=\"5s\"><img src=\"图片.png\" region=\"Image\"/></par>")},
          {Gbk(QStringLiteral("图片.png")), red}},
         head + "5000ms: " + pic, 0},
        {"the first .smil entry in package order is the document",
         {{"b.smil", Smil("<par dur=\"2s\"><img src=\"a.png\" region=\"Image\"/></par>")},
          {"a.SMIL", Smil("<par dur=\"7s\"><text src=\"t.txt\" region=\"Text\"/></par>")},
          {"a.png", red}, {"t.txt", "hi"}},
         head + "2000ms: " + pic, 1},
        {"media straight in the body, as phones send them",
         {{"smil.smil", Smil("<img src=\"a.png\" region=\"Image\"/><text src=\"t.txt\" region=\"Text\"/>")},
          {"a.png", red}, {"t.txt", "hi"}},
         head + "5000ms: " + pic + "; " + text + " \"hi\"", 1},
        {"Content-ID and Content-Location references",
         {{"smil.smil", Smil("<par dur=\"5s\"><img src=\"cid:Image1\" region=\"Image\"/>"
                             "<text src=\"cid:Generic_Text.txt\" region=\"Text\"/></par>"
                             "<par dur=\"5s\"><img src=\"http://gw/x/IMAGE1.PNG\" region=\"Image\"/></par>")},
          {"Image1.png", red}, {"Generic_Text.txt", "hi"}},
         head + "5000ms: " + pic + "; " + text + " \"hi\"\n5000ms: " + pic, 0},
        {"texts in UTF-8 without a mark and UTF-16 with one",
         {{"smil.smil", Smil("<par dur=\"5s\"><text src=\"u8.txt\" region=\"Text\"/></par>"
                             "<par dur=\"5s\"><text src=\"u16.txt\" region=\"Text\"/></par>")},
          {"u8.txt", hello.toUtf8()}, {"u16.txt", utf16}},
         head + "5000ms: " + text + " \"" + hello + "\"\n5000ms: " + text + " \"" + hello + "\"", 0},
        {"a root-layout in pixels with its unit",
         {{"smil.smil", Smil("<par dur=\"5s\"><img src=\"a.png\" region=\"R\"/></par>",
                             "<head><layout><root-layout width=\"320px\" height=\"480px\"/>"
                             "<region id=\"R\" width=\"160\" height=\"240\"/></layout></head>")},
          {"a.png", red}},
         "320x480 #FFFFFF\n5000ms: img 0,0 160x240 hidden none image/png", 0},
        {"a frame without dur lasts as long as its clip",
         {{"smil.smil", Smil("<par><img src=\"a.png\" region=\"Image\"/><audio src=\"s.wav\"/></par>")},
          {"a.png", red}, {"s.wav", SilentWav(8000)}},
         head + "8000ms: " + pic + "; audio audio/wav", 1},
        {"texts and pictures without a document",
         {{"a.jpg", SolidPicture({30, 40}, Qt::red)}, {"a.txt", "one"}, {"b.png", blue}, {"b.txt", "two"}},
         "240x320 #FFFFFF\n5000ms: img 0,0 240x160 meet none image/jpeg; text 0,160 240x160 text/plain \"one\"\n"
         "5000ms: img 0,0 240x160 meet none image/png; text 0,160 240x160 text/plain \"two\"",
         1},
    };
}

// Each reader method below takes a package's path and returns Describe's text for it, except
// edited(), which returns the shorter canvas form. They share one temporary folder, and two of
// them empty a subfolder of it before each use.
class MessageCore : public EditorTest {
protected:
    // The base fixture goes first, since the editor tests build on it. A failed assertion here is
    // fatal, so no test body runs without a usable folder.
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(temp.isValid());
    }
    QString path(const QString& name) const { return temp.filePath(name); }

    // As the viewer reads it: through the source it opened.
    QString viewer(const QString& pkg) {
        // The opened package holds both the message and the source it was read from. It has to
        // live until Describe returns, because texts are read through that source.
        const OpenedPackage opened = OpenPackage(pkg, temp.path());
        return Describe(opened.message, *opened.source);
    }
    // As tmstool reads it: straight from the package.
    QString tool(const QString& pkg, int& checkStatus) {
        // One source serves the reading, the check and the description, so the entry numbers in
        // the message mean the same files in all three. The exit status goes back through the
        // reference beside the text.
        const mms::MessageSource source = mms::MessageSource::package(pkg);
        const mms::Message message = mms::ReadMessage(source);
        checkStatus = mms::CheckMessage(message, source).exitStatus();
        return Describe(message, source);
    }
    // As a gateway gets it: the exported parts, their standard document read again.
    QString exported(const QString& pkg) {
        const mms::MessageSource source = mms::MessageSource::package(pkg);
        const std::vector<tmstool::Part> parts = tmstool::BuildParts(mms::ReadMessage(source), source);
        const QString folder = path(QStringLiteral("export/"));
        // Parts left over from an earlier shape would be read as files of this one, so the folder
        // is emptied before the new parts are written.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // Each part is stored under its location, the name by which the exported document refers
        // to it; under another name it would read as missing.
        for (const tmstool::Part& p : parts) WriteFile(folder + p.location, Body(p, source));
        // The source is made after the parts are written, so that it finds them.
        const mms::MessageSource files = mms::MessageSource::folder(folder);
        return Describe(mms::ReadMessage(files), files);
    }
    // As the editor opens it: unpacked into its folder, then converted to its own form.
    QString converted(const QString& pkg) {
        const QString folder = path(QStringLiteral("editor/"));
        // A file left from the shape before could stand in for one that this package lacks.
        QDir(folder).removeRecursively();
        const UnpackResult unpacked = UnpackPackage(pkg, folder);
        EXPECT_TRUE(unpacked) << unpacked.error.toStdString();
        // The list from unpacking is handed over as it is, and DocumentEntry searches the same
        // list. The index it gives is therefore valid for files.read.
        const mms::MessageSource files = mms::MessageSource::folder(folder, unpacked.files);
        const int entry = mms::DocumentEntry(unpacked.files);
        pugi::xml_document doc;
        // A negative index means the package has no .smil entry. A document is then made from the
        // files themselves, so both cases go through the same conversion.
        const QByteArray text = entry >= 0 ? files.read(entry) : mms::MakePresentation(files);
        // ParseDocument returns its error as a text, so an empty one means success.
        EXPECT_TRUE(mms::ParseDocument(text, doc).isEmpty());
        // Changes the parsed tree in place. The description afterwards is taken from that tree and
        // not from the bytes on disk, so it shows whether the conversion kept the message's
        // meaning.
        ConvertToEditorForm(doc, folder);
        EXPECT_TRUE(IsInEditorForm(doc));
        return Describe(mms::ReadMessage(doc, files), files);
    }

    // As a person sees it in the editor: opened through "打开", each tile clicked in turn, the
    // message size and ground the window takes, the places and texts of the canvas's editors, the
    // seconds of the duration field.
    QString edited(const QString& pkg) {
        // The editor is started once per test and then reused, so later shapes are opened over the
        // one before, as a person would do.
        if (!form) StartEditor();
        OpenAnswers answers(pkg);
        // The dialogs are answered by a local object, so the fixture's own modal must be put back
        // before this method returns; otherwise the pointer would outlive the object.
        ui::setModal(&answers);
        form->BtnOpen->click();
        // The swatch's colour value holds blue, green, red.
        const qint32 ground = form->ECOLOR->Color();
        const QColor shown(ground & 0xFF, (ground >> 8) & 0xFF, (ground >> 16) & 0xFF);
        // The name of a QColor is in lower case, while the expected texts write colours in
        // capitals, hence toUpper.
        QStringList lines{
            QStringLiteral("%1x%2 %3").arg(form->TW).arg(form->TH).arg(shown.name(QColor::HexRgb).toUpper())};
        for (QGroupBox* tile : form->FrameX) {
            // Selecting the tile brings its frame onto the canvas; the editors and the duration
            // field read below belong to the tile clicked last.
            form->GroupXClick(tile);
            QStringList items;
            for (const ElementEditor& e : form->Editors()) {
                // Asks whether the panel would show if the form did, so the answer does not depend
                // on the window being on the screen. Panels not in use by this frame are passed
                // over.
                if (!e.panel->isVisibleTo(form.get())) continue;
                const QRect r = e.panel->geometry();
                QString text =
                    QLatin1String(e.element) +
                    QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
                // Only a text's control is a memo. For the other kinds the cast gives null and the
                // line ends with the place, as in DescribeCanvas.
                if (auto* memo = qobject_cast<TMemo*>(e.control))
                    text += QStringLiteral(" \"%1\"").arg(memo->Text());
                items << text;
            }
            // The same sort as in DescribeCanvas; dropping either one would make equal frames
            // compare as different.
            items.sort();
            // The field's text goes through the message reader's own clock parser, so both sides
            // of the comparison are in milliseconds.
            const mms::Clock dur = mms::ParseClock(form->EDURX->text());
            lines << QStringLiteral("%1ms: %2").arg(dur.ms).arg(items.join(QStringLiteral("; ")));
        }
        // Ends the use of the local answers before they are destroyed.
        ui::setModal(modal.get());
        return lines.join(u'\n');
    }

    // Holds the packages and the unpacked and exported folders, and removes them with the fixture.
    QTemporaryDir temp;
};

TEST_F(MessageCore, EveryProgramReadsEveryShapeAlike) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        // One file name serves the whole table; each shape is written there before any program
        // reads it.
        const QString pkg = path(QStringLiteral("shape.tms"));
        WriteEntries(pkg, shape.entries);
        // A value that is none of the documented statuses 0, 1 and 2, so a status that was never
        // set cannot pass for a result.
        int status = -1;
        EXPECT_EQ(tool(pkg, status), shape.expected);
        EXPECT_EQ(status, shape.checkStatus);
        EXPECT_EQ(viewer(pkg), shape.expected);
        EXPECT_EQ(exported(pkg), shape.expected);
        EXPECT_EQ(converted(pkg), shape.expected);
        // The canvas shows less than the table tells, so the editor is held to a canvas
        // description of the same package and not to the shape's expected text.
        const mms::MessageSource source = mms::MessageSource::package(pkg);
        EXPECT_EQ(edited(pkg), DescribeCanvas(mms::ReadMessage(source), source));
    }
}

TEST_F(MessageCore, TheEditorsTenLayoutsReadAlike) {
    EditorMessage m;
    for (const FrameLayout& layout : FrameLayouts()) m.addFrame(layout.name);
    // The frames have to exist before pictures are set on them, and the packing comes last so that
    // it takes in both.
    m.setPictures(Png({40, 30}, Qt::red));
    const QString pkg = path(QStringLiteral("layouts.tms"));
    m.pack(pkg);
    int status = -1;
    // There is no written table here: tmstool's reading is the measure for the other programs, so
    // this test shows that they agree and not that the places are right.
    const QString expected = tool(pkg, status);
    // The size line and ten frames make eleven lines, hence ten breaks. This also catches a
    // reading that lost frames, which the comparisons below would miss if each program lost the
    // same ones.
    EXPECT_EQ(expected.count(u'\n'), 10);
    EXPECT_EQ(viewer(pkg), expected);
    EXPECT_EQ(converted(pkg), expected);
    const mms::MessageSource source = mms::MessageSource::package(pkg);
    EXPECT_EQ(edited(pkg), DescribeCanvas(mms::ReadMessage(source), source));
}

// What a phone or gateway cannot use is one finding naming the file and the thing, and the rest of
// the message still opens.
TEST_F(MessageCore, BadInputIsNamedAndTheRestOpens) {
    // Each row gives one finding that must appear in the report and the number of frames that must
    // still open. In the layout row, left 60 and width 60 reach to 120 in a root of 100. Byte
    // strings with zeros inside carry explicit lengths, since a plain literal would end at the
    // first zero.
    const struct {
        const char* name;
        Files entries;
        const char* finding;
        int frames;
    } cases[] = {
        {"a document that is no XML", {{"smil.smil", "<smil><body><par>"}, {"a.png", Png({4, 4}, Qt::red)}},
         "error: entry smil.smil: the document is no XML", 1},
        {"a src naming nothing",
         {{"smil.smil", Smil("<par dur=\"5s\"><img src=\"gone.png\" region=\"Image\"/>"
                             "<text src=\"t.txt\" region=\"Text\"/></par>")},
          {"t.txt", "hi"}},
         "error: frame 1, img gone.png: file \"gone.png\" is not among the message's files", 1},
        {"a frame with nothing to show", {{"smil.smil", Smil("<par dur=\"5s\"/>")}},
         "error: frame 1: the frame has nothing to show", 1},
        {"a region outside the root layout",
         {{"smil.smil", Smil("<par dur=\"5s\"><img src=\"a.png\" region=\"R\"/></par>",
                             "<head><layout><root-layout width=\"100\" height=\"100\"/>"
                             "<region id=\"R\" left=\"60\" width=\"60\" height=\"10\"/></layout></head>")},
          {"a.png", Png({4, 4}, Qt::red)}},
         "error: frame 1, img a.png: region \"R\" (60,0 60x10) lies outside the root layout (100x100)", 1},
        {"a duration that is no clock value",
         {{"smil.smil", Smil("<par dur=\"1:75\"><img src=\"a.png\" region=\"Image\"/></par>")},
          {"a.png", Png({4, 4}, Qt::red)}},
         "warning: frame 1: duration \"1:75\" is no usable clock value; the frame lasts 5s", 1},
        {"what phones send is a warning at most",
         {{"smil.smil", Smil("<par dur=\"indefinite\"><img src=\"a.png\" region=\"R\"/><audio src=\"s.mp3\"/></par>",
                             "<head><layout><root-layout width=\"100%\" height=\"100%\"/>"
                             "<region id=\"R\" width=\"100%\" height=\"100%\"/></layout></head>")},
          {"a.png", Png({4, 4}, Qt::red)}, {"s.mp3", QByteArray("ID3\x03\0\0\0\0\0\0", 10) + QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, '\0')}},
         "warning: frame 1, audio s.mp3: MP3 audio is not among the OMA MMS core formats", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pkg = path(QStringLiteral("bad.tms"));
        WriteEntries(pkg, c.entries);
        const mms::MessageSource source = mms::MessageSource::package(pkg);
        const mms::Message message = mms::ReadMessage(source);
        // Reading must not give up on bad input: the message keeps its frames and the fault is
        // told by the check alone.
        EXPECT_EQ(message.frames.size(), c.frames);
        const mms::CheckReport report = mms::CheckMessage(message, source);
        // A search within the report, so a row may cause further findings without failing; the
        // failure message prints the whole report.
        EXPECT_TRUE(mms::FormatReport(report).contains(QString::fromUtf8(c.finding))) << mms::FormatReport(report).toStdString();
        // Rows whose finding starts with "warning" must end in status 1, which shows that nothing
        // in them was counted as an error. The error rows are held only to their text.
        if (QString::fromUtf8(c.finding).startsWith(u'w')) {
            EXPECT_EQ(report.exitStatus(), 1);
        }
        // The viewer has to open the same number of frames as the direct reading.
        EXPECT_EQ(OpenPackage(pkg, temp.path()).message.frames.size(), c.frames);
    }
}

// Gateways read every shape's export as Wireshark does, with every file byte for byte and the
// texts as UTF-8.
TEST_F(MessageCore, ExportOfEveryShapeDecodesInWireshark) {
    // Without the decoder there is nothing to compare with, so the test is skipped and not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty()) GTEST_SKIP() << "tshark is missing";
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const QString pkg = path(QStringLiteral("shape.tms"));
        WriteEntries(pkg, shape.entries);
        const mms::MessageSource source = mms::MessageSource::package(pkg);
        const std::vector<tmstool::Part> parts = tmstool::BuildParts(mms::ReadMessage(source), source);
        QByteArray pdu;
        // The encoder delivers the message in pieces, in the order they are sent; joined, they
        // form the complete message for the decoder.
        tmstool::EncodeMms({{QStringLiteral("13900139000")}, QStringLiteral("shape"), QStringLiteral("t1")},
                           parts, source, [&pdu](const QByteArray& bytes) { pdu += bytes; });
        const QString shown = DecodedByWireshark(pdu, temp.path() + u'/');
        // The last three are group titles of the decoder's own summary, such as "Warns (2)", so
        // even a note about the message fails the shape.
        for (const char* bad : {"Malformed", "Warns (", "Errors (", "Notes ("})
            EXPECT_FALSE(shown.contains(QLatin1String(bad))) << bad << "\n" << shown.toStdString();
        // One location per part: a part that was lost, or one sent without its location, changes
        // the count.
        EXPECT_EQ(shown.count(QStringLiteral("Content-Location: ")), int(parts.size()));
        for (const tmstool::Part& part : parts) {
            // The document is written anew by the export, so no entry of the shape has the same
            // bytes to compare with.
            if (part.contentType == u"application/smil") continue;
            // Each media file travels whole: its bytes, or for a text its characters as UTF-8.
            const QByteArray body = Body(part, source);
            EXPECT_TRUE(pdu.contains(body)) << part.location.toStdString();
            // Looked up by content because the export renames files. A picture or clip matches an
            // entry's bytes directly; a text stored in UTF-16 matches only after it is decoded and
            // written as UTF-8.
            const auto original =
                std::find_if(shape.entries.begin(), shape.entries.end(), [&](const auto& e) {
                    return body == e.second || body == codepage::decodeText(e.second).toUtf8();
                });
            EXPECT_NE(original, shape.entries.end()) << part.location.toStdString();
        }
    }
}

}  // namespace

namespace {

// Media made by Debian's tools; empty when the tool is missing.
QByteArray Made(const QString& folder, const QString& program, const QStringList& args, const QString& out) {
    // The empty result is the caller's sign that the tool is absent; a tool that runs and fails is
    // reported by the status check below instead.
    if (QStandardPaths::findExecutable(program).isEmpty()) return {};
    int status = 0;
    const QString said = RunProgram(program, args, status);
    EXPECT_EQ(status, 0) << said.toStdString();
    // The two names are simply joined, so the folder has to end with a slash, and the arguments
    // must have told the program to write to that same path.
    return ReadAll(folder + out);
}

// A MIDI file of one track: 480 ticks a quarter, a tempo of 250,000 us a quarter after the first
// quarter, the end of the track after two more.
QByteArray Midi() {
    // Times are written seven bits a byte, with the high bit set on all but the last: 83 60 is
    // 3*128+96 = 480 and 87 40 is 7*128+64 = 960. The first quarter runs at the default 500 ms and
    // the next two at 250 ms, so the clip lasts 1000 ms. The lengths are explicit because of the
    // zero bytes.
    QByteArray track = QByteArray("\x00\x90\x3C\x40", 4) +                  // note on at 0
                       QByteArray("\x83\x60\xFF\x51\x03\x03\xD0\x90", 8) +  // after 480: tempo 250000
                       QByteArray("\x87\x40\x80\x3C\x40", 5) +              // after 960: note off
                       QByteArray("\x00\xFF\x2F\x00", 4);
    QByteArray b = QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) + "MTrk";
    // The track's length goes in four bytes, highest first: its 21 bytes give 00 00 00 15. It is
    // counted from the track itself, so an added event needs no change here.
    for (int shift : {24, 16, 8, 0}) b += char(track.size() >> shift);
    return b + track;
}

// The core's fuzz target replayed on its seeds and on every input it ever crashed on.
TEST(MessageCoreFuzzCorpus, SmilReaderKeepsItsRules) {
    int inputs = 0;
    for (const QFileInfo& f : QDir(QStringLiteral(FUZZ_DIR "/corpus_smil")).entryInfoList(QDir::Files)) {
        SCOPED_TRACE(f.filePath().toStdString());
        const QByteArray bytes = ReadAll(f.filePath());
        // The return value is not looked at; a broken rule has to show itself inside the target
        // while it runs on these bytes.
        FuzzSmilReader(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        ++inputs;
    }
    // A folder that is empty or not found yields no files, and the loop would then pass without
    // having tested anything.
    EXPECT_GT(inputs, 0);
}

}  // namespace

// A frame without a duration lasts as long as its clip, told from the clip's own headers and frames
// the same way in every program.
TEST_F(MessageCore, ClipLengthsFromTheClipsThemselves) {
    // Ends with a slash because Made joins it directly to the file's name.
    const QString dir = temp.path() + u'/';
    // Each clip has its expected length and the deviation allowed, both in milliseconds. The 20 ms
    // for AMR is one of its frames; the WAV and MIDI clips are made here byte by byte and must be
    // exact.
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 ms;
        qint64 tolerance;
    } clips[] = {
        {"s.amr", Made(dir, "sox", {"-n", "-r", "8000", "-c", "1", "-t", "amr-nb", dir + "s.amr", "synth", "3", "sine", "440"}, "s.amr"),
         3000, 20},
        {"s.mp3", Made(dir, "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=4", "-y", dir + "s.mp3"}, "s.mp3"),
         4000, 120},  // the encoder's priming and padding frames
        {"v.3gp", Made(dir, "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=6:size=176x144:rate=10",
                                       "-c:v", "h263", "-y", dir + "v.3gp"}, "v.3gp"),
         6000, 100},
        {"s.wav", SilentWav(2500), 2500, 0},
        {"s.mid", Midi(), 1000, 0},  // a quarter at 120 a minute, two at 240
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        // A missing tool counts as a failure here, not a skip, and the loop goes on so that the
        // other clips are still tested.
        if (c.bytes.isEmpty()) {
            ADD_FAILURE() << "scripts/deps installs sox and ffmpeg";
            continue;
        }
        const QByteArray element = QByteArray(c.name).endsWith("3gp") ? "video" : "audio";
        const QString pkg = path(QStringLiteral("clip.tms"));
        // The par has no dur, so the frame's length can come only from the clip.
        WriteEntries(pkg, {{"smil.smil", Smil("<par><" + element + " src=\"" + c.name + "\"/></par>")},
                           {c.name, c.bytes}});
        int status = 0;
        const QString read = tool(pkg, status);
        const qint64 ms = read.section(u'\n', 1, 1).section(QStringLiteral("ms"), 0, 0).toLongLong();
        EXPECT_NEAR(ms, c.ms, c.tolerance) << read.toStdString();
        // Compared as whole texts, so the viewer must find the same length to the millisecond,
        // even for clips whose length has a tolerance above.
        EXPECT_EQ(viewer(pkg), read);
        // What the editor takes as an audio or a video clip.
        const mms::MediaType type = mms::SniffMedia(c.bytes.left(mms::kSniffBytes), c.name, false).type;
        // Both questions are asked of each clip, so a type accepted as sound and as video at once
        // would fail.
        EXPECT_EQ(mms::IsPlayableAudio(type), element == "audio");
        EXPECT_EQ(mms::IsPlayableVideo(type), element == "video");
    }
    // A file's content decides, not its name: a picture or a text named as a clip is neither.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
    for (const auto& [name, bytes] : {std::pair<QString, QByteArray>{"p.amr", jpeg}, {"t.3gp", "hello"}}) {
        const mms::MediaType type = mms::SniffMedia(bytes, name, false).type;
        EXPECT_FALSE(mms::IsPlayableAudio(type)) << name.toStdString();
        EXPECT_FALSE(mms::IsPlayableVideo(type)) << name.toStdString();
    }
}

// A file's type and picture size come from its first few KB when they settle them, and from the
// longer head otherwise: the answer is always the one the longer head gives.
TEST(MessageCoreSniff, FirstBytesGiveTheLongHeadsAnswer) {
    // The length field counts its own two bytes but not the marker's two, so a segment of 60000
    // takes 60002 bytes in the file and has 59998 bytes of filler.
    const auto segment = [](char marker, int length) {  // a JPEG marker segment of `length` bytes
        return QByteArray("\xFF", 1) + marker + char(length >> 8) + char(length & 0xFF) +
               QByteArray(length - 2, 'x');
    };
    // Height stands before width: 00 78 is 120 and 00 A0 is 160.
    const QByteArray frame("\xFF\xC0\x00\x11\x08\x00\x78\x00\xA0", 9);  // 160x120
    const QByteArray jpegStart("\xFF\xD8", 2);
    QByteArray wbmp("\0\0", 2);
    // The width takes two bytes of seven bits each: 3*128+32 = 416. With five bytes of header and
    // 5200 of picture the file has 5205 bytes, more than a first read of 4096.
    wbmp += char(0x83) + QByteArray("\x20", 1) + char(100);  // 416 wide (52 bytes a row), 100 high
    wbmp += QByteArray(52 * 100, '\xAA');
    // Both texts are alike for their first 10000 bytes, so 4096 bytes cannot tell them apart; only
    // the longer read meets the control character.
    const QByteArray text = QByteArray(10000, 'a'),
                     controlLate = QByteArray(10000, 'a') + '\x01' + QByteArray(100, 'a');
    // A row with 4096 must be settled by the first read, and one with kSniffBytes must need the
    // longer one. In the second JPEG the frame header starts at 2+60002+60002 = 120006, far beyond
    // 4096. The JPEG cut short has 5002 bytes, so the longer read happens but finds no size.
    const struct {
        const char* label;
        QString name;
        QByteArray bytes;
        qint64 mostRead;  // the longest read asked for
        mms::MediaType type;
        QSize picture;
    } cases[] = {
        {"a JPEG's size in its first bytes",
         "a.jpg",
         jpegStart + segment('\xE0', 16) + frame + QByteArray(300000, 'z'),
         4096,
         mms::MediaType::Jpeg,
         {160, 120}},
        {"a JPEG's size after 120 KB of metadata",
         "b.jpg",
         jpegStart + segment('\xE1', 60000) + segment('\xE2', 60000) + frame + QByteArray(1000, 'z'),
         mms::kSniffBytes,
         mms::MediaType::Jpeg,
         {160, 120}},
        {"a JPEG cut in its metadata",
         "c.jpg",
         jpegStart + segment('\xE1', 60000).left(5000),
         mms::kSniffBytes,
         mms::MediaType::Jpeg,
         {}},
        {"a PNG",
         "p.png",
         Png({300, 200}, Qt::red) + QByteArray(10000, '\0'),
         4096,
         mms::MediaType::Png,
         {300, 200}},
        {"an AMR clip",
         "s.amr",
         QByteArray("#!AMR\n") + QByteArray(20000, '\x3C'),
         4096,
         mms::MediaType::Amr,
         {}},
        {"a WBMP of 5 KB", "w.wbmp", wbmp, mms::kSniffBytes, mms::MediaType::Wbmp, {416, 100}},
        {"a text of 10 KB", "t.txt", text, mms::kSniffBytes, mms::MediaType::Text, {}},
        {"a control character after 10 KB",
         "t.txt",
         controlLate,
         mms::kSniffBytes,
         mms::MediaType::Unknown,
         {}},
        {"a short file", "s.txt", "hello", 4096, mms::MediaType::Text, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        qint64 mostRead = 0;
        // The reader stands in for a file and notes the greatest length asked for, not the bytes
        // returned. The five bytes of "hello" therefore still count as 4096, and they are enough
        // because a short answer shows the end of the file.
        const mms::MediaInfo quick = mms::SniffFile(
            [&](qint64 offset, qint64 length) {
                mostRead = std::max(mostRead, length);
                return c.bytes.mid(offset, length);
            },
            c.name, false);
        // The measure for the quick answer: the same bytes judged in one go from the long head.
        const mms::MediaInfo whole = mms::SniffMedia(c.bytes.left(mms::kSniffBytes), c.name, false);
        EXPECT_EQ(quick.type, whole.type);
        EXPECT_EQ(quick.picture, whole.picture);
        // Agreement alone would also hold if both answers were wrong, so the type and size are
        // checked against the table as well.
        EXPECT_EQ(quick.type, c.type);
        EXPECT_EQ(quick.picture, c.picture);
        // An exact match in both directions: reading more than needed fails the row, and so does
        // settling too early on a file whose first bytes are not enough.
        EXPECT_EQ(mostRead, c.mostRead);
    }
}
