// Any bytes as a package for the viewer: it either presents them or says why not, naming the
// package, and never leaves a file outside its private folder, which is gone once it is closed.
// Built as a libFuzzer target and replayed by the tests on every kept input.

#include "common/presentation/renderer.h"
#include "fuzz/import_checks.h"
#include "fuzz/scratch_folder.h"
#include "viewer/package_source.h"

#include <dirent.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Everything under `folder`, recursively, links not followed; without Qt's file engine, which
// would cost more calls than the viewer makes.
void Contents(const std::string& folder, QStringList& out) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        const std::string path = folder + '/' + e->d_name;
        out << QFile::decodeName(QByteArray::fromStdString(path));
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Contents(path, out);
    }
    ::closedir(d);
}

}  // namespace

// Fontconfig keeps its caches for the life of the process, by design: no leak of the viewer's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Called by libFuzzer before the first input: received messages are played too, MIME ones through
// the module.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    import_fuzz::requireMimeModule("fuzz_viewer_package");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureApplication();
    static QTemporaryDir& root = ScratchFolder("fuzz_viewer_package");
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
        OpenedPackage opened = OpenPackage(packagePath, temp);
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
            if (i < 3 && qint64(m.size.width()) * m.size.height() <= 512 * 512) {
                // As the render does: its pictures decoded ahead, then drawn, onto a frame of the
                // message's size. One image kept for every input: a new one each time would be
                // mapped and unmapped again by the sanitizer's allocator, a sixth of the time.
                media.decodeAhead(m.frames[i]);
                static QImage frame;
                if (frame.size() != m.size) frame = QImage(m.size, QImage::Format_ARGB32_Premultiplied);
                frame.fill(Qt::transparent);
                QPainter painter(&frame);
                presentation::PaintFrame(painter, m, i, media);
            }
        }
    } catch (const ViewerError& e) {
        check(QString::fromUtf8(e.what()).contains(packagePath), "a message that does not name the package");
    }
    QStringList left;
    Contents(QFile::encodeName(root.path()).toStdString(), left);
    check(left == QStringList({packagePath, temp}) || left == QStringList({temp, packagePath}),
          "a file left outside the package or after closing");
    return 0;
}
