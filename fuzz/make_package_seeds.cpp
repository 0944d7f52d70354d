// Packs a few small messages with the editor's writer, as seeds for the package fuzz target.

#include "common/codepage/codepage.h"
#include "composer/document/smil_document.h"
#include "composer/package/package_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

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
    put(folder + QStringLiteral("图.jpg"), QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 12));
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
    for (const auto& m : messages) {
        SmilDocument doc;
        LoadDocumentText(
            doc,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><smil><head><layout><root-layout/>"
                           "</layout></head><body>%1</body></smil>")
                .arg(QString::fromUtf8(m.pars)),
            QStringLiteral("seed"));
        put(folder + QLatin1String(kDocumentFile), codepage::toAnsi(SerializeDocument(doc)));
        const package::Buffer bytes = BuildMessagePackage(doc, folder);
        put(out + QLatin1String(m.name) + QStringLiteral(".tms"),
            QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    return 0;
}
