#pragma once
// Tables as spreadsheets save them: CSV as RFC 4180 writes it (quoted fields, commas, quotes and
// line ends inside quotes), the first record naming the columns, read record by record through a
// fixed buffer so that a table of any length costs the memory of one record. The encoding is told
// as a text item's is (common/codepage): a byte-order mark, else UTF-8 when the whole file is, else
// GB18030.

#include "common/codepage/codepage.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace table {

// A table that cannot be opened or read; the text names the file and the reason.
class TableError : public std::runtime_error {
public:
    explicit TableError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

struct Record {
    qint64 number = 0;  // data records from 1; the header is 0
    qint64 line = 0;    // the line it starts on, from 1
    QStringList fields;
    // Why the record cannot be used, naming the column; empty when it can. Set for bytes the
    // encoding does not hold and for a quoted field left open at the end of the table.
    QString fault;
};

class CsvReader {
public:
    // Opens `path`, tells its encoding (reading a table without a byte-order mark through once, up
    // to its first byte that is no UTF-8) and reads its header. Throws TableError for a file that
    // cannot be read, an empty table, and a header that names a column twice.
    explicit CsvReader(const QString& path);

    codepage::TextEncoding encoding() const { return encoding_; }
    const QStringList& columns() const { return header_.fields; }

    // The next data record; false at the end of the table. Empty lines are passed over. A record
    // longer than kMaxRecord bytes (a quote never closed, most likely) comes with a fault and ends
    // the reading. Throws TableError when the file cannot be read.
    bool next(Record& record);

    static constexpr qsizetype kMaxRecord = 64 * 1024 * 1024;

private:
    bool fill();
    bool parse(Record& record);
    void endField();
    QString decode(const QByteArray& field, qsizetype column) const;

    QString path_;
    QFile file_;
    codepage::TextEncoding encoding_ = codepage::TextEncoding::Utf8;
    codepage::TextToUtf8 converter_{codepage::TextEncoding::Utf8};
    QByteArray piece_;  // UTF-8 bytes not yet parsed
    qsizetype at_ = 0;
    bool ended_ = false;    // the file is read to its end
    bool stopped_ = false;  // a runaway record ended the reading
    qint64 line_ = 1;
    qint64 records_ = 0;
    bool afterCr_ = false;  // a CR ended the last record: an LF right after it belongs to it
    char quotedPrev_ = 0;   // the byte before, inside quotes: CR LF there is one line too
    QByteArray field_;
    QList<QByteArray> fields_;
    qsizetype recordBytes_ = 0;
    Record header_;
};

}  // namespace table
