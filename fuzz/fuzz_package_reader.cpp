// Any bytes as a package: the walker must tile them from the first byte, and the reader must write
// only whole entries, only under names the package held, and nothing outside the working folder.
// Names are judged here by a rule table of its own, not by the code under test. Built as a
// libFuzzer target and replayed by the tests on every kept input.

#include "common/package/file_io.h"
#include "common/package/package_format.h"
#include "common/package/package_reader.h"
#include "fuzz/scratch_folder.h"
#include "tests/support/failing_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "package reader broke a rule: %s\n", what);
    std::abort();
}

// The working folder holds these before every run: a link to a folder outside and a subfolder.
// Neither may be written through or replaced.
constexpr char kPlantedLink[] = "link";
constexpr char kSubfolder[] = "sub";

// The name bytes decoded from code page 936 as UTF-8; false when they are not valid code page 936
// or do not come back to the same bytes.
bool DecodeCp936(std::string_view bytes, std::string& utf8) {
    // ASCII is the same in both.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        utf8.assign(bytes);
        return true;
    }
    static const iconv_t in = iconv_open("UTF-8", "CP936");
    static const iconv_t out = iconv_open("CP936", "UTF-8");
    auto convert = [](iconv_t cd, std::string_view from, std::string& to) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        to.assign(from.size() * 4 + 4, '\0');
        char* src = const_cast<char*>(from.data());
        std::size_t srcLeft = from.size();
        char* dst = to.data();
        std::size_t dstLeft = to.size();
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == std::size_t(-1)) return false;
        to.resize(to.size() - dstLeft);
        return true;
    };
    std::string back;
    return convert(in, bytes, utf8) && convert(out, utf8, back) && back == bytes;
}

// Whether a UTF-8 text holds a control character: C0, DEL or C1.
bool HasControl(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) return true;
    }
    return false;
}

// The file an entry name stands for in the working folder; empty when the reader must refuse it.
// Each row is one reason to refuse.
std::string JudgeName(std::string_view bytes) {
    std::string decoded;
    if (bytes.size() > package::kMaxStreamName || !DecodeCp936(bytes, decoded)) return {};
    const std::size_t cut = decoded.find_last_of("/\\:");
    const std::string part = cut == std::string::npos ? decoded : decoded.substr(cut + 1);
    const bool refused[] = {
        part.empty(),     part == ".",          part == "..",       part.size() > 255,
        HasControl(part), part == kPlantedLink, part == kSubfolder,
    };
    for (bool r : refused)
        if (r) return {};
    return part;
}

// What the reader must do with the bytes.
struct Expected {
    std::map<std::string, std::string_view> files;  // the content each file must hold
    std::size_t written = 0;                        // entries written before the first refused one
    bool clean = true;                              // every entry accepted and the walk reached the end
    std::size_t largest = 0;                        // the largest content of those entries
    // Every content the entries of a name hold: a write stopped part-way leaves one of these or none.
    std::map<std::string, std::vector<std::string_view>> any;
};

Expected Predict(std::string_view bytes) {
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
        if (!out.clean) continue;
        const std::string name = JudgeName(entry.name);
        if (name.empty()) {
            out.clean = false;
            continue;
        }
        out.files[name] = entry.content;
        out.any[name].push_back(entry.content);
        out.largest = std::max(out.largest, entry.content.size());
        ++out.written;
    }
    check(walker.position() == next, "the walk stopped somewhere else than after its last entry");
    check(bool(walker.error()) == (next != bytes.size()), "a walk without error did not reach the end");
    if (walker.error()) out.clean = false;
    return out;
}

// Calls `visit(name, type)` for every entry of `folder` but "." and "..", with its type (DT_REG,
// DT_DIR, DT_LNK...) as the listing gives it, else as lstat does; false when it cannot be listed.
// Read into a buffer on the stack: opendir's own would be a fresh block under ASan at every one of
// the several listings of each input.
template <class Visit>
bool ForEachEntry(const std::string& folder, Visit visit) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(dirent64) char buffer[8192];
    for (ssize_t got; (got = ::getdents64(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            unsigned char type = e->d_type;
            struct stat st {};
            if (type == DT_UNKNOWN && ::lstat((folder + '/' + e->d_name).c_str(), &st) == 0)
                type = static_cast<unsigned char>(IFTODT(st.st_mode));
            visit(e->d_name, type);
        }
    }
    ::close(fd);
    return true;
}

// Every entry under `dir` (recursively, links not followed) with its type, size, time and inode.
using Stat = std::tuple<unsigned, long long, long long, unsigned long long>;
using Snapshot = std::map<std::string, Stat>;
Stat StatOf(const struct stat& st) {
    return {st.st_mode, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_ino};
}
void Take(const std::string& dir, bool recurse, const std::string& skip, Snapshot& into) {
    ForEachEntry(dir, [&](const char* name, unsigned char) {
        const std::string path = dir + '/' + name;
        if (path == skip) return;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return;
        into[path] = StatOf(st);
        if (recurse && S_ISDIR(st.st_mode)) Take(path, true, skip, into);
    });
}

// Everything the reader could reach beside the working folder: the package, the folder the planted
// link leads to, the root they lie in. Nothing there may change. (The current folder is the
// fuzzer's, which writes its logs there.)
Snapshot Around(const std::string& root, const std::string& folder) {
    Snapshot s;
    Take(root, true, folder, s);
    return s;
}

// The bytes of the file at `path`, read without Qt's extra calls: most inputs make a few files.
std::string Read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "a written file cannot be read");
    std::string bytes;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, std::size_t(got));
    ::close(fd);
    check(got == 0, "a written file cannot be read");
    return bytes;
}

// The names of the regular files directly in `folder`.
std::vector<std::string> RegularFiles(const std::string& folder) {
    std::vector<std::string> out;
    check(ForEachEntry(folder,
                       [&](const char* name, unsigned char type) {
                           if (type == DT_REG) out.emplace_back(name);
                       }),
          "the working folder is gone");
    return out;
}

// The regular files directly in `folder`, with their bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const std::string& name : RegularFiles(folder)) out[name] = Read(folder + '/' + name);
    return out;
}

// The input as a package that cannot be read to its end: after `good` bytes a read error, or the
// end of the file as if it shrank while read.
class BrokenSource : public package::Source {
public:
    BrokenSource(std::string_view bytes, std::size_t good, bool readError)
        : bytes_(bytes), good_(good), readError_(readError) {}
    std::size_t read(char* to, std::size_t max) override {
        if (pos_ == good_ && readError_)
            throw package::FileError("读取文件“in.tms”失败: " + std::string(std::strerror(EIO)));
        const std::size_t n = std::min(max, good_ - pos_);
        std::memcpy(to, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::string_view bytes_;
    std::size_t good_, pos_ = 0;
    bool readError_;
};

// Every regular file left in `folder` holds the whole content of an entry of its name.
void CheckNoCutOffFile(const std::string& folder, const Expected& expected) {
    for (const auto& [name, content] : Files(folder)) {
        const auto want = expected.any.find(name);
        check(want != expected.any.end(), "a file under a name the package did not hold");
        bool whole = false;
        for (std::string_view c : want->second) whole = whole || c == content;
        check(whole, "a cut-off file was left");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Expected expected = Predict(bytes);

    static QTemporaryDir& base = ScratchFolder("fuzz_package_reader");
    check(base.isValid(), "no temporary folder");
    const std::string root = QFile::encodeName(base.path()).toStdString();
    const std::string folder = root + "/Editor";
    const std::string outside = root + "/outside";
    const std::string packagePath = root + "/in.tms";
    const std::string pipe = root + "/pipe.tms";
    // Made once: every input is checked to have left them as they were.
    static const bool planted = [&] {
        FILE* victim = (::mkdir(outside.c_str(), 0755), std::fopen((outside + "/victim.txt").c_str(), "wb"));
        return victim && std::fputs("untouched", victim) >= 0 && std::fclose(victim) == 0 &&
               ::mkfifo(pipe.c_str(), 0644) == 0 && ::mkdir(folder.c_str(), 0755) == 0 &&
               ::mkdir((folder + '/' + kSubfolder).c_str(), 0755) == 0 &&
               ::symlink(outside.c_str(), (folder + '/' + kPlantedLink).c_str()) == 0;
    }();
    check(planted, "cannot plant the working folder's fixtures");
    // What lies around the working folder is the same for every input but the package itself.
    static const Snapshot plantedAround = Around(root, folder);
    {
        FILE* out = std::fopen(packagePath.c_str(), "wb");
        check(out && std::fwrite(bytes.data(), 1, size, out) == size && std::fclose(out) == 0,
              "cannot write the input");
    }
    Snapshot before = plantedAround;
    {
        struct stat st {};
        check(::lstat(packagePath.c_str(), &st) == 0, "the input is gone");
        before[packagePath] = StatOf(st);
    }
    // Each input also takes one of the runs with a fault, chosen by its size: all of them for every
    // input would cost four times the executions.
    const std::size_t fault = size % 4;

    // A package that is not there leaves the working folder alone.
    if (fault == 2) {
        const QString missing = QFile::decodeName(QByteArray::fromStdString(root + "/missing.tms"));
        Snapshot inside, still;
        Take(folder, true, {}, inside);
        check(UnpackPackage(missing, QFile::decodeName(QByteArray::fromStdString(folder + '/'))).error ==
                  QStringLiteral("文件不存在") + missing,
              "a missing package was not reported as missing");
        Take(folder, true, {}, still);
        check(still == inside, "a missing package changed the working folder");

        // A pipe is no package: refused with the reason, never read (it might never end).
        const QString pipeName = QFile::decodeName(QByteArray::fromStdString(pipe));
        check(UnpackPackage(pipeName, QFile::decodeName(QByteArray::fromStdString(folder + '/'))).error ==
                  QStringLiteral("Tms文件格式错误:无法读取“%1”: 不是普通文件").arg(pipeName),
              "a pipe was not refused as no file");
    }

    const QString packageName = QFile::decodeName(QByteArray::fromStdString(packagePath));
    const QString folderName = QFile::decodeName(QByteArray::fromStdString(folder + '/'));
    const UnpackResult result = UnpackPackage(packageName, folderName);
    check(result.error.isEmpty() == expected.clean, "a message for a good package, or none for a broken one");
    check(std::size_t(result.files.size()) == expected.written,
          "not every entry before the first broken one was written");

    // The working folder holds the planted link, the subfolder and exactly the expected files.
    std::size_t found = 0;
    const bool walked = ForEachEntry(folder, [&](const std::string& name, unsigned char type) {
        check(type != DT_UNKNOWN, "an entry vanished");
        if (name == kPlantedLink) {
            check(type == DT_LNK, "the planted link was replaced");
            return;
        }
        if (name == kSubfolder) {
            check(type == DT_DIR, "the subfolder was replaced");
            return;
        }
        check(type == DT_REG, "something that is not a file was made");
        const auto want = expected.files.find(name);
        check(want != expected.files.end(), "a file under a name the package did not hold");
        check(Read(folder + '/' + name) == want->second, "a file differs from its entry");
        ++found;
    });
    check(walked, "the working folder is gone");
    check(found == expected.files.size(), "an accepted entry was not written");
    // The editor's list of its working files: those written, not the planted link or subfolder.
    QStringList listed = package::fileNames(folderName), written;
    for (const auto& [name, content] : expected.files) written << QString::fromStdString(name);
    listed.sort();
    written.sort();
    check(listed == written, "the working files listed are not those written");
    check(Read(outside + "/victim.txt") == "untouched", "the file outside was written");

    // Again with writes that stop part-way through the largest entry: the reader says why, and
    // leaves no cut-off file.
    if (fault == 0 && expected.largest >= 2) {
        UnpackResult stopped;
        {
            const FileSizeLimit limit(expected.largest / 2);
            stopped = UnpackPackage(packageName, folderName);
        }
        check(stopped.error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
              "a write stopped part-way was not reported with its reason");
        check(std::size_t(stopped.files.size()) < expected.written, "an entry that did not fit was counted");
        CheckNoCutOffFile(folder, expected);
    }

    // Again from a package that cannot be read past half-way: a read error, or a file that shrank.
    // A package read whole before says why; no cut-off file.
    if ((fault == 1 || fault == 3) && size >= 2) {
        for (const std::string& name : RegularFiles(folder)) ::unlink((folder + '/' + name).c_str());
        const bool readError = fault == 1;
        BrokenSource source(bytes, size / 2, readError);
        const UnpackResult broken = UnpackEntries(source, size, packageName, folderName);
        check(!broken.error.isEmpty(), "a package that could not be read to its end was taken whole");
        if (expected.clean)
            check(broken.error.contains(readError ? QString::fromLocal8Bit(std::strerror(EIO))
                                                  : QString::fromUtf8(package::SourceEnded().what())),
                  "a package that could not be read to its end was not reported with its reason");
        CheckNoCutOffFile(folder, expected);
    }

    // A working folder held as the editor holds it, swapped for a link to the folder outside: the
    // reader says so and writes nothing anywhere.
    if (fault == 2) {
        const package::HeldFolder held(folderName);
        const std::string moved = root + "/Editor.moved";
        check(::rename(folder.c_str(), moved.c_str()) == 0 && ::symlink(outside.c_str(), folder.c_str()) == 0,
              "cannot swap the working folder");
        const UnpackResult swapped = UnpackPackage(packageName, folderName);
        check(swapped.error.contains(QStringLiteral("已被删除或替换")) && swapped.files.isEmpty(),
              "a swapped working folder was not reported");
        bool listed = true;
        try {
            package::fileNames(folderName);
        } catch (const package::FileError&) {
            listed = false;
        }
        check(!listed, "a swapped working folder was listed");
        check(::unlink(folder.c_str()) == 0 && ::rename(moved.c_str(), folder.c_str()) == 0,
              "cannot put the working folder back");
    }
    // Once for all the runs: what any of them wrote outside stays there.
    check(Around(root, folder) == before, "something outside the working folder changed");
    return 0;
}
