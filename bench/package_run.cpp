// One package operation as a whole process, for timing from outside against plain tools:
//   bench_package_run make <root>              a 200-file, 50 MB message in <root>/Editor/ and its
//                                              package <root>/message.tms
//   bench_package_run save <folder/> <out.tms> Save of the message held in <folder/>
//   bench_package_run unpack <in.tms> <folder/> unpacking, as Open does
// bench/package_whole_process.sh runs these alternately with `cat` + `sync` and `cp`.

#include "common/codepage/codepage.h"
#include "composer/document/smil_document.h"
#include "composer/package/package_reader.h"
#include "composer/package/package_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

constexpr int kFiles = 200;
constexpr qint64 kTotal = 50LL * 1024 * 1024;

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::exit(3);
    return f.readAll();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::exit(3);
}

void make(const QString& root) {
    const QString folder = root + QStringLiteral("/Editor/");
    QDir().mkpath(folder);
    QString pars;
    for (int i = 0; i < kFiles; ++i) {
        // Sizes from a half to one and a half of the average, as pictures and clips vary.
        const qint64 size = kTotal / kFiles / 2 + (kTotal / kFiles) * (i % 11) / 10;
        const QString name = QStringLiteral("id%1_%2.jpg")
                                 .arg(i / 2 + 1)
                                 .arg(i % 2 ? QStringLiteral("img2") : QStringLiteral("img1"));
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 j = 0; j < size; ++j) bytes[j] = char((j * 31 + i) & 0xFF);
        put(folder + name, bytes);
        if (i % 2 == 0) pars += QStringLiteral("<par dur=\"5s\">");
        pars += QStringLiteral("<img src=\"%1\" region=\"%2\"/>").arg(name, name.chopped(4));
        if (i % 2 == 1) pars += QStringLiteral("</par>");
    }
    SmilDocument doc;
    LoadDocumentText(
        doc,
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><smil><head><layout><root-layout/>"
                       "</layout></head><body>%1</body></smil>")
            .arg(pars),
        QStringLiteral("bench"));
    put(folder + QLatin1String(kDocumentFile), codepage::toAnsi(SerializeDocument(doc)));
    WriteMessagePackage(doc, folder, root + QStringLiteral("/message.tms"));
}

void save(const QString& folder, const QString& out) {
    SmilDocument doc;
    LoadDocumentText(doc, codepage::fromAnsi(readAll(folder + QLatin1String(kDocumentFile))),
                     QStringLiteral("bench"));
    WriteMessagePackage(doc, folder, out);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    try {
        if (a.size() == 3 && a[1] == u"make") {
            make(a[2]);
        } else if (a.size() == 4 && a[1] == u"save") {
            save(a[2], a[3]);
        } else if (a.size() == 4 && a[1] == u"unpack") {
            const UnpackResult r = UnpackPackage(a[2], a[3]);
            if (!r) {
                std::fprintf(stderr, "%s\n", qPrintable(r.error));
                return 1;
            }
        } else {
            std::fprintf(
                stderr,
                "usage: bench_package_run make <root> | save <folder/> <out> | unpack <in> <folder/>\n");
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
