// Any bytes as a package: the walker must tile them from the first byte, and the reader must write
// only whole entries, only under names the package held, and nothing outside the working folder.
// Built as a libFuzzer target and replayed by the tests on every kept input.

#include "common/codepage/codepage.h"
#include "common/package/package_files.h"
#include "common/package/package_format.h"
#include "composer/package/entry_names.h"
#include "composer/package/package_reader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "package reader broke a rule: %s\n", what);
    std::abort();
}

// What the reader must do with the bytes.
struct Expected {
    std::map<QString, std::string_view> files;  // the content each file must hold
    std::size_t written = 0;                    // entries written before the first refused one
    bool clean = true;                          // every entry accepted and the walk reached the end
};

// Each accepted entry's content under its name, the later entry of a name winning, up to the
// first entry the reader must refuse.
Expected WalkAndJudgeNames(std::string_view bytes) {
    Expected out;
    package::Walker walker(bytes);
    package::Entry entry;
    std::size_t next = 0;
    while (walker.next(entry)) {
        check(entry.offset == next, "an entry does not start where the previous one ended");
        check(entry.contentOffset == entry.offset + entry.name.size() + 5,
              "content is not after name, 0 and length");
        check(entry.name.find('\0') == std::string_view::npos, "a name holds a 0 byte");
        check(entry.contentOffset + entry.content.size() <= bytes.size(), "content runs past the end");
        next = entry.contentOffset + entry.content.size();

        const EntryTarget target = EntryFileName(entry.name);
        if (!target.fault.isEmpty()) {
            out.clean = false;
            continue;
        }
        check(!target.name.isEmpty() && target.name != u"." && target.name != u"..",
              "a name that is no file");
        check(package::fileNamePart(target.name) == target.name, "a name with a folder part");
        check(codepage::isRepresentable(target.name), "a name without a code page 936 form");
        if (!out.clean) continue;
        out.files[target.name] = entry.content;
        ++out.written;
    }
    check(walker.position() == next, "the walk stopped somewhere else than after its last entry");
    check(bool(walker.error()) == (next != bytes.size()), "a walk without error did not reach the end");
    if (walker.error()) out.clean = false;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Expected expected = WalkAndJudgeNames(bytes);

    static QTemporaryDir root;
    check(root.isValid(), "no temporary folder");
    const QString folder = root.path() + QStringLiteral("/Editor/");
    const QString packagePath = root.path() + QStringLiteral("/in.tms");
    {
        QFile out(packagePath);
        check(out.open(QIODevice::WriteOnly) && out.write(bytes.data(), qint64(size)) == qint64(size),
              "cannot write the input");
    }
    const UnpackResult result = UnpackPackage(packagePath, folder);
    check(result.error.isEmpty() == expected.clean, "a message for a good package, or none for a broken one");
    check(std::size_t(result.files.size()) == expected.written,
          "not every entry before the first broken one was written");

    // Every file under the root is the package or one of the expected files in the working folder.
    std::size_t found = 0;
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == packagePath || path + u'/' == folder) continue;
        check(QFileInfo(path).absolutePath() + u'/' == folder, "a file outside the working folder");
        const auto want = expected.files.find(path.mid(folder.size()));
        check(want != expected.files.end(), "a file under a name the package did not hold");
        QFile file(path);
        check(file.open(QIODevice::ReadOnly), "a written file cannot be read");
        const QByteArray got = file.readAll();
        check(std::string_view(got.constData(), std::size_t(got.size())) == want->second,
              "a file differs from its entry");
        ++found;
    }
    check(found == expected.files.size(), "an accepted entry was not written");
    return 0;
}
