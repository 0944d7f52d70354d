// One package operation as a whole process, for timing from outside against plain tools:
//   bench_package_run make <root>              a 200-file, 50 MB message in <root>/Editor/ and its
//                                              package <root>/message.tms
//   bench_package_run save <folder/> <out.tms> Save of the message held in <folder/>
//   bench_package_run unpack <in.tms> <folder/> unpacking, as Open does
// bench/package_whole_process.sh runs these alternately with `cat` + `sync` and `cp`.

#include "bench/bench_message.h"
#include "common/codepage/codepage.h"
#include "composer/document/smil_document.h"
#include "common/package/package_reader.h"
#include "composer/package/package_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::exit(3);
    return f.readAll();
}

void make(const QString& root) {
    const QString folder = root + QStringLiteral("/Editor/");
    SmilDocument doc;
    WriteBenchMessage(folder, doc);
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
