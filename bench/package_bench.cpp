// Package writer and reader on a message of 200 media files (about 50 MB), each against its floor
// measured in the same run: the writer against concatenating the same files into one file, the
// reader against copying the same files with one `cp` into an emptied folder (the removal is not
// timed, so the floor does not wait for the disk to catch up with earlier runs). Real and process
// CPU time are both reported. Prints the ratios after the figures. Whole processes:
// package_whole_process.sh.

#include "bench/bench_message.h"
#include "common/codepage/codepage.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "common/package/package_reader.h"
#include "composer/package/package_writer.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

// The message in a working folder, its document, and the package the editor makes of it.
struct Message {
    QTemporaryDir root;
    QString folder;     // working folder holding smil.smil and the media files
    QString package;    // the message's package, outside the folder
    QStringList files;  // every file of the folder, document first
    SmilDocument doc;

    Message() {
        folder = root.path() + QStringLiteral("/Editor/");
        package = root.path() + QStringLiteral("/message.tms");
        files = WriteBenchMessage(folder, doc);
        WriteMessagePackage(doc, folder, package);
    }
};

Message& message() {
    static Message m;
    return m;
}

QString scratch(const char* name) {
    const QString path = message().root.path() + u'/' + QLatin1String(name);
    QDir().mkpath(path);
    return path;
}

void BM_WritePackage(benchmark::State& state) {
    Message& m = message();
    const QString out = scratch("out") + QStringLiteral("/saved.tms");
    for (auto _ : state) {
        WriteMessagePackage(m.doc, m.folder, out);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(out).size());
}

// The floor: the same files read and appended to one file, nothing else. With `sync`, the file is
// also flushed to the disk before it counts as written, as the writer's replacement does.
void Concatenate(benchmark::State& state, bool sync) {
    Message& m = message();
    const QByteArray out = QFile::encodeName(scratch("out") + QStringLiteral("/concatenated.bin"));
    std::vector<QByteArray> paths;
    for (const QString& f : m.files) paths.push_back(QFile::encodeName(m.folder + f));
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const QByteArray& p : paths) {
            const int in = ::open(p.constData(), O_RDONLY);
            for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;)
                if (::write(fd, buffer.data(), std::size_t(got)) != got) std::abort();
            ::close(in);
        }
        if (sync) ::fdatasync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(QFile::decodeName(out)).size());
}
void BM_ConcatenateFiles(benchmark::State& state) { Concatenate(state, false); }
void BM_ConcatenateFilesAndSync(benchmark::State& state) { Concatenate(state, true); }

void BM_ReadPackage(benchmark::State& state) {
    Message& m = message();
    const QString folder = scratch("unpacked") + u'/';
    for (auto _ : state) {
        // Into an emptied folder, as the floor copies.
        state.PauseTiming();
        EmptyFolder(folder);
        state.ResumeTiming();
        if (!UnpackPackage(m.package, folder)) std::abort();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(m.package).size());
}

// The floor: one `cp` of the same files into an emptied folder.
void BM_CopyFilesWithCp(benchmark::State& state) {
    Message& m = message();
    const QString copied = scratch("copied");
    const QByteArray command =
        "cp -f -- '" + QFile::encodeName(m.folder) + "'* '" + QFile::encodeName(copied) + "/'";
    for (auto _ : state) {
        state.PauseTiming();
        QDir(copied).removeRecursively();
        QDir().mkpath(copied);
        state.ResumeTiming();
        if (std::system(command.constData()) != 0) std::abort();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(m.package).size());
}

BENCHMARK(BM_WritePackage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ConcatenateFiles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ConcatenateFilesAndSync)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadPackage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CopyFilesWithCp)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Keeps each benchmark's real time per iteration so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Ratios() const {
        const struct {
            const char* subject;
            const char* floor;
        } pairs[] = {{"BM_WritePackage", "BM_ConcatenateFiles"},
                     {"BM_WritePackage", "BM_ConcatenateFilesAndSync"},
                     {"BM_ReadPackage", "BM_CopyFilesWithCp"}};
        for (const auto& p : pairs) {
            const auto s = times_.find(p.subject), f = times_.find(p.floor);
            if (s != times_.end() && f != times_.end() && f->second > 0)
                std::printf("%s / %s = %.2fx\n", p.subject, p.floor, s->second / f->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    message();  // made before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Ratios();
    benchmark::Shutdown();
    return 0;
}
