// Packs a few small messages with the editor's writer, as seeds for the package fuzz target.

#include "common/codepage/codepage.h"
#include "composer/document/smil_document.h"
#include "composer/package/package_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Ends the program with status 1 when the file cannot be opened or takes fewer bytes than given,
// so callers need no checks. Opening with WriteOnly empties an existing file, which lets main
// write the document file anew for each message.
void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_package_seeds <corpus folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + u'/';
    QDir().mkpath(out);
    QTemporaryDir work;
    const QString folder = work.path() + u'/';

    put(folder + QStringLiteral("id1_text.txt"), codepage::toAnsi(QStringLiteral("替换此处内容")));
    // The length is explicit because the literal holds zero bytes: without it the array would stop
    // after the first four. The 12 bytes are the 11 spelled out plus the literal's own terminator.
    put(folder + QStringLiteral("图.jpg"), QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 12));
    // Only the second frame of the second message names this file, so a text without any content
    // is among the inputs.
    put(folder + QStringLiteral("id2_text.txt"), {});
    const struct {
        const char* name;
        const char* pars;
    } messages[] = {
        {"one_frame", "<par dur=\"5s\"><text src=\"id1_text.txt\" region=\"id1_text\"/></par>"},
        {"chinese_and_twice",
         "<par dur=\"5s\"><text src=\"id1_text.txt\" region=\"id1_text\"/><img src=\"图.jpg\" "
         "region=\"id1_img1\"/></par>"
         "<par dur=\"5s\"><text src=\"id2_text.txt\" region=\"id2_text\"/><audio src=\"图.jpg\"/></par>"},
    };
    // Both messages share one media folder; the second names the same picture file twice, once as
    // an image and once as audio.
    for (const auto& m : messages) {
        SmilDocument doc;
        LoadDocumentText(
            doc,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><smil><head><layout><root-layout/>"
                           "</layout></head><body>%1</body></smil>")
                .arg(QString::fromUtf8(m.pars)),
            QStringLiteral("seed"));
        // Replaces the document the previous pass left in the folder, and must precede the packing
        // call, which is handed that folder.
        put(folder + QLatin1String(kDocumentFile), codepage::toAnsi(SerializeDocument(doc)));
        const package::Buffer bytes = BuildMessagePackage(doc, folder);
        put(out + QLatin1String(m.name) + QStringLiteral(".tms"),
            QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    // A document made elsewhere, for the viewer: free region names, sizes in pixels and percent,
    // standard colours, durations in milliseconds, media outside any par.
    const QByteArray elsewhere =
        "<smil><head><layout><root-layout width=\"176\" height=\"50%\" background-color=\"#000080\"/>"
        "<region id=\"Image\" width=\"176\" height=\"60%\" fit=\"slice\" z-index=\"1\"/>"
        "<region id=\"Text\" top=\"100\" height=\"60\" background-color=\"red\" font-size=\"large\"/>"
        "</layout></head><body><par dur=\"2000ms\"><img src=\"cid:p.png\" region=\"Image\"/>"
        "<text src=\"t.txt\" region=\"Text\"/><audio src=\"a.amr\"/></par>"
        "<seq><text src=\"t.txt\" region=\"Text\" dur=\"1:05\"/></seq></body></smil>";
    package::Writer writer;
    // This message goes straight to the writer, past LoadDocumentText and SerializeDocument, so
    // its markup is not reshaped on the way. The a.amr it names gets no entry.
    writer.add("smil.smil", {elsewhere.constData(), std::size_t(elsewhere.size())});
    writer.add("t.txt", "\xEF\xBB\xBFHi");
    // Just the eight-byte PNG signature, with no image behind it. The document refers to this
    // entry as cid:p.png.
    writer.add("p.png", "\x89PNG\r\n\x1A\n");
    put(out + QStringLiteral("elsewhere.tms"), QByteArray(writer.bytes().data(), qsizetype(writer.size())));
    return 0;
}
