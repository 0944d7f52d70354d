// Any bytes as a table for the merge: the CSV reader either refuses the file, naming it, or gives
// distinct trimmed column names (or none) and records numbered from 1 on lines that only grow, within the
// lines the file has, holding whole UTF-16 and no more characters than the file has bytes; read
// again, the same records. Built as a libFuzzer target; test_merge replays its seeds.

#include "common/table/csv_reader.h"
#include "fuzz/scratch_folder.h"

#include <QSet>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "CSV reader broke a rule: %s\n", what);
    std::abort();
}

struct Table {
    QStringList columns;
    std::vector<table::Record> records;
    QString error;
};

Table Read(const QString& path) {
    Table t;
    try {
        table::CsvReader reader(path);
        t.columns = reader.columns();
        table::Record r;
        while (reader.next(r)) t.records.push_back(r);
    } catch (const table::TableError& e) {
        t.error = e.text();
    }
    return t;
}

}  // namespace

int FuzzCsvTable(const uint8_t* data, size_t size) {
    static QTemporaryDir& root = ScratchFolder("fuzz_csv_table");
    check(root.isValid(), "no temporary folder");
    const QString path = root.path() + QStringLiteral("/t.csv");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
              "cannot write the input");
    }
    const Table t = Read(path);
    if (!t.error.isEmpty()) {
        check(t.error.contains(path), "a refusal that does not name the file");
        return 0;
    }
    QSet<QString> seen;
    for (const QString& c : t.columns) {
        check(c == c.trimmed() && c.isValidUtf16(), "a column name untrimmed or not whole UTF-16");
        // Empty ones are columns without a name (a spreadsheet's trailing commas), not a name twice.
        check(c.isEmpty() || !seen.contains(c), "a column named twice");
        seen.insert(c);
    }
    const qint64 lines = bytes.count('\n') + bytes.count('\r') + 1;
    qint64 previous = 1, characters = 0;
    for (std::size_t i = 0; i < t.records.size(); ++i) {
        const table::Record& r = t.records[i];
        check(r.number == qint64(i + 1), "records not numbered from 1");
        check(r.line > previous && r.line <= lines, "a record on a line before the last or after the file");
        previous = r.line;
        for (const QString& f : r.fields) {
            check(f.isValidUtf16(), "a field that is not whole UTF-16");
            characters += f.size();
        }
    }
    check(characters <= qint64(size), "more characters than the file has bytes");
    const Table again = Read(path);
    check(again.columns == t.columns && again.records.size() == t.records.size(),
          "read again, another table");
    for (std::size_t i = 0; i < t.records.size(); ++i)
        check(again.records[i].fields == t.records[i].fields && again.records[i].fault == t.records[i].fault,
              "read again, another record");
    return 0;
}

#ifndef FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzCsvTable(data, size); }
#endif
