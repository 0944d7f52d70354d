// Any bytes as a package for the viewer: it either presents them or says why not, naming the
// package, and never leaves a file outside its private folder, which is gone once it is closed.
// Built as a libFuzzer target and replayed by the tests on every kept input.

#include "common/presentation/renderer.h"
#include "viewer/package_source.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "viewer broke a rule: %s\n", what);
    std::abort();
}

// Fonts and painting need an application; the tests that replay the inputs have one already.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "fuzz_viewer_package";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
}

// Everything under `folder`, recursively.
QStringList Contents(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
}

}  // namespace

// Fontconfig keeps its caches for the life of the process, by design: no leak of the viewer's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureApplication();
    static QTemporaryDir root;
    check(root.isValid(), "no temporary folder");
    const QString packagePath = root.path() + QStringLiteral("/in.tms");
    const QString temp = root.path() + QStringLiteral("/tmp");
    QDir().mkpath(temp);
    {
        QFile out(packagePath);
        check(out.open(QIODevice::WriteOnly) &&
                  out.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
              "cannot write the input");
    }
    try {
        const OpenedPackage opened = OpenPackage(packagePath, temp);
        check(opened.mediaFolder().startsWith(temp + u'/'), "the private folder is elsewhere");
        const mms::Message& m = opened.message;
        check(m.size.width() >= 1 && m.size.height() >= 1 && m.size.width() <= mms::kMaxSide &&
                  m.size.height() <= mms::kMaxSide,
              "a message size out of bounds");
        presentation::MediaCache media(opened.source);
        for (int i = 0; i < m.frames.size(); ++i) {
            check(m.frames[i].durationMs > 0, "a frame without time");
            check(!mms::DescribeFrame(m, i).isEmpty(), "a frame without description");
            // Painting is the slow part: a few frames of a message of modest size.
            if (i < 3 && qint64(m.size.width()) * m.size.height() <= 512 * 512)
                check(presentation::RenderFrame(m, i, media).size() == m.size, "a frame of another size");
        }
    } catch (const ViewerError& e) {
        check(QString::fromUtf8(e.what()).contains(packagePath), "a message that does not name the package");
    }
    const QStringList left = Contents(root.path());
    check(left == QStringList({packagePath, temp}) || left == QStringList({temp, packagePath}),
          "a file left outside the package or after closing");
    return 0;
}
