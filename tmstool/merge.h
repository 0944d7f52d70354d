#pragma once
// Personalised messages: one message for every row of a table, made from a template package whose
// texts hold placeholders and whose pictures a column may replace.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tmstool {

// What "tmstool merge --help" prints.
QString MergeHelp();

// Runs the merge of TEMPLATE.tms, DATA.csv and OUTDIR (`positional`) with `options` (option ->
// values; a flag has one empty value). Failed rows are reported on `err` with their numbers,
// progress too; the summary goes to `out`. Returns 0 when every row was written and 1 when some
// failed; throws ToolError when nothing can start (no template, no table, OUTDIR not writable,
// a bad option).
int Merge(const QStringList& positional, const QHash<QString, QStringList>& options, QTextStream& out,
          QTextStream& err);

// The preview of `--row row`: that row of the table at `tablePath` merged into the template package
// `templatePath`, written as a package into `outDir`, whose path it returns. Throws ToolError with
// what the merge reported when the row could not be made.
QString MergeRow(const QString& templatePath, const QString& tablePath, qint64 row, const QString& outDir);

}  // namespace tmstool
