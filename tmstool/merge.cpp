/*
 * Makes one output file per table row from a template package, with one thread reading the table
 * and several making the files. Merge checks the options, reads the template once into a Template
 * that the workers only read, and loads the modules the run needs. It then names the rows in table
 * order and hands them through a bounded queue to the workers. Each worker's RowMaker collects the
 * entries that differ from the template, fits them to the budget if there is one, and writes the
 * file last. A problem before the workers start ends the run with ToolError, while a row's own
 * failure is only reported and counted.
 */
#include "tmstool/merge.h"

#include "common/codepage/codepage.h"
#include "common/codepage/html_text.h"
#include "common/message/check.h"
#include "common/message/document.h"
#include "common/message/import/smil_references.h"
#include "common/message/message.h"
#include "common/message/title.h"
#include "common/package/entry_names.h"
#include "common/package/file_io.h"
#include "common/package/package_files.h"
#include "common/picture/fit.h"
#include "common/program/modules.h"
#include "common/program/removed_on_signal.h"
#include "common/table/csv_reader.h"
#include "tmstool/export.h"
#include "tmstool/mm7.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tmstool {

namespace {

// QT_TRANSLATE_NOOP only marks the text for the translation tools. MergeHelp translates it when
// called, as no translator can be installed yet while statics are initialised.
const char* const kMergeHelp = QT_TRANSLATE_NOOP(
    "tmstool",
    "usage: tmstool merge TEMPLATE.tms DATA.csv OUTDIR [OPTION]...\n"
    "Writes one message for every row of the table DATA.csv into OUTDIR, made from TEMPLATE.tms:\n"
    "{{COLUMN}} in any text of the template and in its subject (the title its SMIL document keeps)\n"
    "becomes the row's value of that column. A column named as a picture file of the template\n"
    "(id2_img1.jpg) gives the path of a picture (relative to the table's folder) that replaces that\n"
    "file, shrunk to its region as the editor shrinks it and stored as JPEG; an empty value keeps\n"
    "the template's picture. A column named as a video or audio file of the template gives the path\n"
    "of a clip that replaces that file, converted as tmstool fit converts clips: to 3GP (H.263 or\n"
    "MPEG-4 video sized to its region, AMR-NB sound) or to AMR, for the content class of --budget\n"
    "(Megapixel without it) and alone within it; the file keeps its name. A column \"to\" gives the\n"
    "recipients (separated by \",\" or \";\") of mms, eml and mm7 messages.\n"
    "The table is CSV (RFC 4180) in UTF-8, with or without a byte-order mark, or GB18030; its first\n"
    "row names the columns; rows are numbered from 1 after it.\n"
    "  --format F      tms (a package, the default), mms (an m-send-req PDU), eml (MIME) or mm7 (an\n"
    "                  MM7 SubmitReq)\n"
    "  --vasp-id ID    mm7: the provider's ID\n"
    "  --vas-id ID     mm7: the service's ID\n"
    "  --name COLUMN   each file named by the row's value of COLUMN, made safe; a name taken by an\n"
    "                  earlier row gets -2, -3, ...; without it, by the row's number\n"
    "  --budget SIZE   each message fitted under SIZE bytes as a phone counts the package (300K)\n"
    "  --row N         only row N, a preview\n"
    "  --rows FROM-TO  only those rows, under the names a whole run gives them\n"
    "  --keep-unknown  a placeholder that names no column stays as written, instead of failing\n"
    "  --jobs N        rows made at once (all cores)\n"
    "  --quality Q     the JPEG quality of the rows' pictures, 1 to 100 (70)\n"
    "Each file is written whole or not at all. A row that cannot be made is reported with its number\n"
    "and the reason, and the other rows go on.\n"
    "Exit status: 0 every row written, 1 some rows failed, 2 nothing could start.\n");

enum class OutFormat { Tms, Mms, Eml, Mm7 };

// The defaults describe a whole run, from row 1 to the largest number there is. `budget` stays
// unset without --budget, which is how the later steps tell that no fitting is wanted. `jobs` is
// replaced in parseOptions by the number of cores.
struct Options {
    QString templatePath, tablePath, outDir;
    OutFormat format = OutFormat::Tms;
    Mm7Submit submit;  // mm7: the SubmitReq's own fields; the recipients come from the rows
    QString nameColumn;
    std::optional<qint64> budget;
    qint64 from = 1, to = std::numeric_limits<qint64>::max();
    bool keepUnknown = false;
    int jobs = 1;
    int quality = 70;
};

// The value of an option that may be given once. An absent option gives an empty string just as an
// empty value does, so a caller that must tell them apart, as for --name, asks `options` itself.
QString single(const QHash<QString, QStringList>& options, const char* name) {
    const QStringList given = options.value(QLatin1String(name));
    if (given.size() > 1)
        throw ToolError(
            QCoreApplication::translate("tmstool", "merge: %1 given twice").arg(QLatin1String(name)));
    return given.value(0);
}

// Blanks around the number are accepted; "0", "-3", "x", an empty text and a number too large for
// 64 bits are refused. `option` serves only to name the culprit in the message.
qint64 rowNumber(const QString& text, const QString& option) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 1)
        throw ToolError(
            QCoreApplication::translate("tmstool", "merge: %1: %2 is no row number (rows count from 1)")
                .arg(option, text));
    return n;
}

Options parseOptions(const QStringList& positional, const QHash<QString, QStringList>& options) {
    if (positional.size() != 3)
        throw ToolError(QCoreApplication::translate(
            "tmstool", "merge: give TEMPLATE.tms, DATA.csv and OUTDIR (tmstool merge --help)"));
    Options o;
    o.templatePath = positional[0];
    o.tablePath = positional[1];
    o.outDir = positional[2];
    const QString format = single(options, "--format");
    if (format == u"mms")
        o.format = OutFormat::Mms;
    else if (format == u"eml")
        o.format = OutFormat::Eml;
    else if (format == u"mm7")
        o.format = OutFormat::Mm7;
    else if (!format.isEmpty() && format != u"tms")
        throw ToolError(
            QCoreApplication::translate("tmstool", "merge: --format %1: give tms, mms, eml or mm7")
                .arg(format));
    o.submit.vaspId = single(options, "--vasp-id");
    o.submit.vasId = single(options, "--vas-id");
    o.nameColumn = single(options, "--name").trimmed();
    if (options.contains(QStringLiteral("--name")) && o.nameColumn.isEmpty())
        throw ToolError(QCoreApplication::translate("tmstool", "merge: --name needs a column"));
    if (const QString b = single(options, "--budget"); !b.isEmpty()) {
        // A negative result stands for a text that is no size.
        o.budget = mms::ParseByteSize(b);
        if (*o.budget < 0)
            throw ToolError(QCoreApplication::translate(
                                "tmstool", "merge: --budget: %1 is no size (such as 300K, 1M or 307200)")
                                .arg(b));
    }
    const QString row = single(options, "--row"), rows = single(options, "--rows");
    if (!row.isEmpty() && !rows.isEmpty())
        throw ToolError(QCoreApplication::translate("tmstool", "merge: give --row or --rows, not both"));
    // A single row is a range of one: --row 7 sets both ends to 7, and the rest of the merge knows
    // ranges only.
    if (!row.isEmpty()) o.from = o.to = rowNumber(row, QStringLiteral("--row"));
    if (!rows.isEmpty()) {
        // Cut at the first dash: "1-5000" gives 1 and 5000. An open end such as "-5" or "5-"
        // leaves an empty half, and "1--5" leaves "-5", all of which rowNumber refuses.
        const qsizetype dash = rows.indexOf(u'-');
        if (dash < 0)
            throw ToolError(
                QCoreApplication::translate("tmstool", "merge: --rows %1: give FROM-TO, such as 1-5000")
                    .arg(rows));
        o.from = rowNumber(rows.left(dash), QStringLiteral("--rows"));
        o.to = rowNumber(rows.mid(dash + 1), QStringLiteral("--rows"));
        if (o.to < o.from)
            throw ToolError(
                QCoreApplication::translate("tmstool", "merge: --rows %1: the range is empty").arg(rows));
    }
    o.keepUnknown = options.contains(QStringLiteral("--keep-unknown"));
    // hardware_concurrency() may return 0 when the number is not known, and without a worker
    // nothing would empty the queue.
    o.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    if (const QString jobs = single(options, "--jobs"); !jobs.isEmpty()) {
        bool ok = false;
        o.jobs = jobs.toInt(&ok);
        if (!ok || o.jobs < 1)
            throw ToolError(
                QCoreApplication::translate("tmstool", "merge: --jobs %1: give a number of 1 or more")
                    .arg(jobs));
    }
    if (const QString q = single(options, "--quality"); !q.isEmpty()) {
        bool ok = false;
        o.quality = q.toInt(&ok);
        if (!ok || o.quality < 1 || o.quality > 100)
            throw ToolError(QCoreApplication::translate(
                                "tmstool", "merge: --quality %1: give a JPEG quality from 1 to 100")
                                .arg(q));
    }
    return o;
}

// A text of the template cut at its placeholders.
struct Piece {
    QString literal;  // the text, or a placeholder as written
    int column = -1;  // the column a placeholder names; -1 for text and unknown placeholders
};

// `entry` is the text's index among the template's package entries, the same key RowMaker uses for
// a row's replaced files.
struct MergedText {
    int entry = -1;
    std::vector<Piece> pieces;
};

// `text` cut at its placeholders {{COLUMN}}, the name trimmed; empty when it holds none. Those
// naming no column are added to `unknown`.
std::vector<Piece> cutAtPlaceholders(const QString& text, const QStringList& columns, QStringList& unknown) {
    // A name holds no braces, so in "{{{a}}}" the match is the inner "{{a}}" and the outer braces
    // stay as text.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{\{([^{}]*)\}\})"));
    std::vector<Piece> pieces;
    // `at` is the end of the last match. "Dear {{Name}}, hi" matches from 5 to 13 and gives the
    // three pieces "Dear ", "{{Name}}" and ", hi".
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > at) pieces.push_back({text.mid(at, m.capturedStart() - at), -1});
        // The comparison is exact, case included, and of two columns with the same name the first
        // is taken. A placeholder that is not found keeps -1 and its own text, so filledIn writes
        // it back unchanged.
        const int column = int(columns.indexOf(m.captured(1).trimmed()));
        if (column < 0 && !unknown.contains(m.captured(0))) unknown << m.captured(0);
        pieces.push_back({m.captured(0), column});
        at = m.capturedEnd();
    }
    // The tail is added only after a placeholder was found. A text without one therefore gives no
    // pieces at all, which callers take as a sign to leave the entry alone.
    if (!pieces.empty() && at < text.size()) pieces.push_back({text.mid(at), -1});
    return pieces;
}

// The pieces with the row's values in place of the placeholders that name a column.
QString filledIn(const std::vector<Piece>& pieces, const QStringList& fields) {
    QString text;
    // The index is not checked here: make() has already refused a row whose number of fields
    // differs from the header's.
    for (const Piece& p : pieces) text += p.column >= 0 ? fields[p.column] : p.literal;
    return text;
}

// A picture file of the template that a column replaces.
struct PictureColumn {
    // `entry` counts the package's entries and `column` the row's fields; `region` is the size of
    // the place the picture is shown in, which the picture is shrunk to.
    int entry = -1;
    int column = -1;
    QSize region;
};

// A clip of the template that a column replaces: a video with the region it is shown in.
struct ClipColumn {
    int entry = -1;
    int column = -1;
    mms::ItemKind kind = mms::ItemKind::Video;
    std::pair<QSize, mms::Fit> room;
};

// Functions of the modules the merge loads for pictures, clips and the budget.
using PictureFn = bool (*)(const QString&, const QSize&, int, QByteArray&, QString&);
using ClipFn = bool (*)(const QString&, mms::ItemKind, const std::pair<QSize, mms::Fit>&, qint64, QByteArray&,
                        QString&);
using FitFn = bool (*)(const mms::Message&, const mms::MessageSource&, qint64, qint64, const mms::FitOptions&,
                       mms::FitPlan&, QString&);

// Identifies a file by device and inode, so that another spelling of a path or a link to the file
// is recognised as the same one. A path that cannot be looked up, such as an output not written
// yet, gives {0, 0}.
std::pair<dev_t, ino_t> nodeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

// Everything a row is made from, read once and then only read by the workers.
struct Template {
    explicit Template(const Options& o)
        : source(mms::MessageSource::package(o.templatePath)),
          file(openTemplate(o.templatePath)),
          message(mms::ReadMessage(source)) {}

    // Opens the file for the constructor's initialiser list and turns the package's error into the
    // ToolError that Merge's callers expect.
    static package::File openTemplate(const QString& path) {
        try {
            return package::File::openForReading(path, package::Links::Follow);
        } catch (const package::FileError& e) {
            throw ToolError(QString::fromUtf8(e.what()));
        }
    }

    // Members are initialised in the order they are declared, so `source` must stay above
    // `message`, which is read from it.
    mms::MessageSource source;
    package::File file;  // the entries not replaced are copied from it
    mms::Message message;
    std::vector<QByteArray> names;  // each entry's name as the package holds it
    std::vector<Part> parts;        // mms and eml
    std::vector<MergedText> texts;  // only those with placeholders
    std::vector<PictureColumn> pictures;
    std::vector<ClipColumn> clips;
    QStringList unknown;  // placeholders naming no column, as written
    QString subject;      // the template's own
    std::vector<Piece> subjectPieces;
    // -1 in this and the other index members means there is none: no document, no "to" column, no
    // --name.
    int documentEntry = -1;
    QByteArray document;  // the document's bytes and text, when its title has placeholders
    QString documentText, untitledText;
    int columns = 0;
    int toColumn = -1, nameColumn = -1;
    // Relative paths in the table start from this folder, not from the current one.
    QDir tableFolder;
    std::pair<dev_t, ino_t> templateNode, tableNode;
};

// Runs on the main thread before a worker exists, since it fills what the workers then read
// without a lock. Column names are resolved to indices here, so that a row needs no lookup by
// name.
void readTemplate(Template& t, const Options& o, const QStringList& columns) {
    t.columns = int(columns.size());
    // Kept in the order of entries(), because writePackage uses one index for both.
    for (const mms::Entry& e : t.source.entries()) t.names.push_back(codepage::toAnsi(e.name));
    if (o.format != OutFormat::Tms) t.parts = BuildParts(t.message, t.source);

    // A text file may be shown by several frames, and it must be cut only once. The insertion
    // stands last in the test below, so that entries of other kinds do not get into the set.
    std::unordered_set<int> done;
    for (const mms::Frame& frame : t.message.frames)
        for (const mms::Item& item : frame.items) {
            if (item.kind != mms::ItemKind::Text || item.entry < 0 || !done.insert(item.entry).second)
                continue;
            const QString& name = t.source.entries()[std::size_t(item.entry)].name;
            MergedText merged{item.entry,
                              cutAtPlaceholders(codepage::decodeTextItem(t.source.read(item.entry), name),
                                                columns, t.unknown)};
            // A text without placeholders is copied as it is.
            if (merged.pieces.empty()) continue;
            // An HTML text is sent as the text it shows, and written back it would lose its markup.
            if (codepage::isHtmlName(name))
                throw ToolError(
                    QCoreApplication::translate(
                        "tmstool", "%1: %2 is an HTML text; placeholders are filled in plain texts only")
                        .arg(o.templatePath, name));
            t.texts.push_back(std::move(merged));
        }

    // The subject: sent in the envelope, kept in a package as its document's title.
    t.subject = mms::ReadTitle(t.source);
    // Unknown placeholders of the subject join those of the texts, so they fail a row in the same
    // way.
    t.subjectPieces = cutAtPlaceholders(t.subject, columns, t.unknown);
    t.documentEntry = mms::DocumentEntry(t.source.names());
    // Only a package keeps its subject in the document; the other formats carry it in the
    // envelope. In the cases not handled here `document` stays empty, and make() then leaves the
    // document as the template has it.
    if (!t.subjectPieces.empty() && o.format == OutFormat::Tms && t.documentEntry >= 0) {
        t.document = t.source.read(t.documentEntry);
        t.documentText = mms::DecodeDocument(t.document);
        // For a row whose subject comes out empty: the document without a title.
        pugi::xml_document doc;
        if (mms::ParseDocument(t.document, doc).isEmpty() && mms::SetDocumentTitle(doc, QString())) {
            std::ostringstream untitled;
            // Written raw and in UTF-8: no indentation is added to the document, and
            // fromStdString, which expects UTF-8, reads it back correctly.
            doc.save(untitled, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
            t.untitledText = QString::fromStdString(untitled.str());
        }
    }

    for (int c = 0; c < t.columns; ++c) {
        const QString& name = columns[c];
        // Unlike placeholders, this name is matched without regard to case.
        if (name.compare(QLatin1String("to"), Qt::CaseInsensitive) == 0) t.toColumn = c;
        const int entry = name.isEmpty() ? -1 : t.source.find(name);
        if (entry < 0) continue;
        for (const mms::Frame& frame : t.message.frames)
            for (const mms::Item& item : frame.items) {
                // One file can stand in several frames, and two columns can lead to the same file.
                // The none_of tests below keep the first of each, so an entry is replaced once per
                // row and made for the first region found.
                if (item.entry != entry) continue;
                // A clip shown in several places is converted for the first.
                if ((item.kind == mms::ItemKind::Video || item.kind == mms::ItemKind::Audio) &&
                    std::none_of(t.clips.begin(), t.clips.end(),
                                 [entry](const ClipColumn& c) { return c.entry == entry; }))
                    t.clips.push_back({entry, c, item.kind, {item.region.rect.size(), item.region.fit}});
                if (item.kind == mms::ItemKind::Picture &&
                    std::none_of(t.pictures.begin(), t.pictures.end(),
                                 [entry](const PictureColumn& p) { return p.entry == entry; }))
                    t.pictures.push_back({entry, c, item.region.rect.size()});
            }
    }
    if (!o.nameColumn.isEmpty()) {
        // Looked up before anything is written, so a misspelt --name stops the whole run instead
        // of failing row by row.
        t.nameColumn = int(columns.indexOf(o.nameColumn));
        if (t.nameColumn < 0)
            throw ToolError(
                QCoreApplication::translate("tmstool", "%1: --name %2: the table has no such column")
                    .arg(o.tablePath, o.nameColumn));
    }
    t.tableFolder = QFileInfo(o.tablePath).absoluteDir();
    t.templateNode = nodeOf(o.templatePath);
    t.tableNode = nodeOf(o.tablePath);
}

// A row on its way to a worker.
struct Row {
    table::Record record;
    QString path;  // the file it is written to
};

// A row that cannot be made: the reason, without the row's number.
struct RowFailure {
    // Not derived from std::exception, so a worker catches it separately. The worker also has the
    // record, from which Progress adds the row's number and line.
    QString text;
};

// Output names: the row's value made a safe file name, or its number; a name already taken gets
// "-2", "-3", ... in the order of the rows, so that any range of rows gets the names a whole run
// gives. Names are kept as 64-bit digests: a million rows cost some 40 MB, not their names.
class Names {
public:
    Names(QString folder, QString extension) : folder_(std::move(folder)), extension_(std::move(extension)) {}

    // Must be called for the rows in table order and from one thread: the result depends on the
    // names taken before, and there is no lock.
    QString take(const QString& value, qint64 row) {
        const QString base = safeBase(value, row);
        const quint64 key = digest(base);
        // The first use of a name gets no suffix. Three rows "Ann" give Ann, Ann-2 and Ann-3, as
        // the counter starts at 1 and is raised before use. If an earlier row was itself called
        // "Ann-2", that name is taken and the second "Ann" goes on to Ann-3.
        if (taken_.insert(key).second) return folder_ + base + extension_;
        // Where the suffixes of a repeated name go on from.
        for (int& n = next_.try_emplace(key, 1).first->second;;) {
            const QString name = QStringLiteral("%1-%2").arg(base).arg(++n);
            if (taken_.insert(digest(name)).second) return folder_ + name + extension_;
        }
    }

private:
    // Separators, colons and control characters become "_", so "a/b:c" gives "a_b_c". Shortening
    // goes by UTF-8 bytes but removes whole characters, both halves of a surrogate pair together,
    // so that no broken character is left at the end.
    QString safeBase(const QString& value, qint64 row) const {
        QString s;
        for (QChar c : value)
            s += c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control ? QChar(u'_')
                                                                                              : c;
        s = s.trimmed();
        if (s.startsWith(u'.')) s[0] = u'_';  // no hidden files, no "." or ".."
        // Room for a suffix and the extension within a file name's 255 bytes.
        while (s.toUtf8().size() > 200) s.chop(s.size() >= 2 && s[s.size() - 1].isLowSurrogate() ? 2 : 1);
        // The extension is included in the check because it is part of the final name. The row
        // number used instead goes through the same test for taken names in take(), as another
        // row's value may be that very number.
        if (s.isEmpty() || !BareNameFault(s + extension_).isEmpty()) return QString::number(row);
        return s;
    }

    // Two different names with the same digest would only give the later one a suffix it did not
    // need; neither file would replace the other.
    static quint64 digest(const QString& name) {
        return XXH3_64bits(name.constData(), std::size_t(name.size()) * sizeof(QChar));
    }

    QString folder_, extension_;
    // Holds only names that came up again, by the digest of the name without its suffix, so that a
    // long run of equal values does not try -2, -3 and so on from the start each time.
    std::unordered_map<quint64, int> next_;
    std::unordered_set<quint64> taken_;
};

// The rows handed to the workers, at most a few per worker at a time: memory does not grow with
// the table.
class RowQueue {
public:
    explicit RowQueue(std::size_t limit) : limit_(limit) {}

    // Blocks while the queue is full, which holds the table's reader back to the pace of the
    // workers. They must therefore be running before the queue can fill.
    void push(Row row) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return rows_.size() < limit_; });
        rows_.push_back(std::move(row));
        // The reader and the workers wait on the same condition variable for different things.
        // Waking just one could reach a thread that has nothing to do, while the one that could go
        // on sleeps.
        changed_.notify_all();
    }

    bool pop(Row& row) {
        std::unique_lock lock(mutex_);
        // Closing does not discard anything: a worker still gets the rows that are left and sees
        // false only when the queue is both closed and empty.
        changed_.wait(lock, [&] { return !rows_.empty() || closed_; });
        if (rows_.empty()) return false;
        row = std::move(rows_.front());
        rows_.pop_front();
        changed_.notify_all();
        return true;
    }

    // May be called again without effect, as happens when Merge calls finish() and the destructor
    // of Workers repeats it.
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Row> rows_;
    std::size_t limit_;
    bool closed_ = false;
};

// Failed rows as they happen, and how far the merge is, at most once a second.
class Progress {
public:
    // Once the workers run, `err` must be written through this class alone, since its mutex is all
    // that keeps their lines from mixing.
    Progress(QTextStream& err, QString table) : err_(err), table_(std::move(table)) { timer_.start(); }

    void written() {
        const std::lock_guard lock(mutex_);
        ++written_;
        show();
    }

    void failed(const table::Record& record, const QString& why) {
        const std::lock_guard lock(mutex_);
        ++failed_;
        err_ << QCoreApplication::translate("tmstool", "tmstool: %1: row %2 (line %3): %4\n")
                    .arg(table_)
                    .arg(record.number)
                    .arg(record.line)
                    .arg(why);
        err_.flush();
        show();
    }

    // A line of its own among the rows' lines.
    void say(const QString& line) {
        const std::lock_guard lock(mutex_);
        err_ << line;
        err_.flush();
    }

    // Read without the lock, so both counts may be asked for only after the workers have been
    // joined, as Merge does.
    qint64 writtenCount() const { return written_; }
    qint64 failedCount() const { return failed_; }

private:
    // The caller must hold the mutex. It runs only when a row ends: after a line shown at 2300 ms
    // the next comes with the first row that ends at 3300 ms or later. `shownAt_` starts at 0, so
    // a merge shorter than a second shows none.
    void show() {
        if (timer_.elapsed() < shownAt_ + 1000) return;
        shownAt_ = timer_.elapsed();
        err_ << QCoreApplication::translate("tmstool", "merge: %1 rows written, %2 failed\n")
                    .arg(written_)
                    .arg(failed_);
        err_.flush();
    }

    std::mutex mutex_;
    QTextStream& err_;
    QString table_;
    QElapsedTimer timer_;
    qint64 shownAt_ = 0;
    qint64 written_ = 0, failed_ = 0;
};

// One row made into its message.
class RowMaker {
public:
    // `scratch` is a folder for the packages fitted to the budget, ending with "/".
    RowMaker(const Template& t, const Options& o, PictureFn picture, ClipFn clip, FitFn fit, QString scratch)
        : t_(t), o_(o), picture_(picture), clip_(clip), fit_(fit), scratch_(std::move(scratch)) {}

    // Writes the row's file; throws RowFailure.
    void make(const Row& row) {
        // The cheap checks of the row come first, then the conversions, and the output file is
        // written last, so a row that fails on the way has not touched its output.
        const table::Record& r = row.record;
        if (!r.fault.isEmpty()) fail(r.fault);
        // The code below indexes the fields by column without further checks and relies on this
        // test.
        if (r.fields.size() != t_.columns)
            fail(QCoreApplication::translate("tmstool", "%1 fields where the header names %2 columns")
                     .arg(r.fields.size())
                     .arg(t_.columns));
        if (!t_.unknown.isEmpty() && !o_.keepUnknown)
            fail(QCoreApplication::translate(
                     "tmstool", "%1 names no column of the table (--keep-unknown keeps it as written)")
                     .arg(t_.unknown.join(QStringLiteral(", "))));
        // An entry missing from this map is taken from the template unchanged. The steps below
        // only add to it or overwrite it, and the writers at the end look at nothing else to see
        // what changed.
        std::map<int, QByteArray> replaced;  // entry -> its bytes in this row's message
        for (const MergedText& text : t_.texts) {
            const QString merged = filledIn(text.pieces, r.fields);
            replaced[text.entry] =
                o_.format == OutFormat::Tms ? codepage::encodeText(merged) : merged.toUtf8();
        }
        // A subject without placeholders is used as it stands; its pieces are empty then, and
        // filling them in would give an empty subject.
        const QString subject = t_.subjectPieces.empty() ? t_.subject : filledIn(t_.subjectPieces, r.fields);
        // Set only for a package whose title has placeholders. A row whose values leave the
        // subject empty starts from the text without a title. The callback offers no new name for
        // a reference, since only the title is to change.
        if (!t_.document.isEmpty()) {
            const std::optional<QByteArray> document = message_import::RewriteReferences(
                subject.isEmpty() ? t_.untitledText : t_.documentText, t_.document,
                [](const QString&) { return QString(); }, subject);
            if (!document)
                fail(QCoreApplication::translate("tmstool", "the template's document cannot be read"));
            replaced[t_.documentEntry] = *document;
        }
        for (const PictureColumn& p : t_.pictures) {
            // An empty or blank value keeps the template's file.
            const QString value = r.fields[p.column].trimmed();
            if (value.isEmpty()) continue;
            QByteArray jpeg;
            QString error;
            // With the table in /data, "pics/a.jpg" becomes /data/pics/a.jpg, while an absolute
            // path stays as it is. `error` is filled by the module and passed on with the file's
            // name.
            if (!picture_(QDir::cleanPath(t_.tableFolder.absoluteFilePath(value)), p.region, o_.quality, jpeg,
                          error))
                fail(QCoreApplication::translate("tmstool", "column “%1”: %2")
                         .arg(t_.source.entries()[std::size_t(p.entry)].name, error));
            replaced[p.entry] = jpeg;
        }
        for (const ClipColumn& c : t_.clips) {
            const QString value = r.fields[c.column].trimmed();
            if (value.isEmpty()) continue;
            QByteArray bytes;
            QString error;
            // Without --budget the limit is that of the last content class in the list.
            if (!clip_(QDir::cleanPath(t_.tableFolder.absoluteFilePath(value)), c.kind, c.room,
                       o_.budget.value_or(mms::ContentClasses().back().maxBytes), bytes, error))
                fail(QCoreApplication::translate("tmstool", "column “%1”: %2")
                         .arg(t_.source.entries()[std::size_t(c.entry)].name, error));
            replaced[c.entry] = bytes;
        }
        // Comes after every replacement, as the size depends on them all, and changes `replaced`
        // in place.
        if (o_.budget) fitToBudget(r.number, replaced);

        // Compared by file, not by name, because the output folder may be the template's own or
        // hold a link to it. An inode of 0 means that nothing exists at the path yet.
        const auto [device, inode] = nodeOf(row.path);
        if (inode != 0 &&
            (std::pair(device, inode) == t_.templateNode || std::pair(device, inode) == t_.tableNode))
            fail(QCoreApplication::translate("tmstool",
                                             "%1 is the template or the table, which a merge never writes")
                     .arg(row.path));
        if (o_.format == OutFormat::Tms)
            writePackage(row.path, replaced);
        else
            writeMessage(row.path, r, subject, replaced);
    }

private:
    // noreturn tells the compiler that the code after a failed check is not reached.
    [[noreturn]] static void fail(const QString& why) { throw RowFailure{why}; }

    void writePackage(const QString& path, const std::map<int, QByteArray>& replaced) const {
        try {
            package::PackageFile pkg(path);
            // Entries keep the template's order. Those not replaced are copied as byte ranges from
            // the template's file, so a large template is not held in memory for each row.
            const std::vector<mms::Entry>& entries = t_.source.entries();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::string_view name(t_.names[i].constData(), std::size_t(t_.names[i].size()));
                if (const auto it = replaced.find(int(i)); it != replaced.end())
                    pkg.add(name, {it->second.constData(), std::size_t(it->second.size())});
                else
                    pkg.addRange(name, t_.file, std::uint64_t(entries[i].contentOffset),
                                 std::size_t(entries[i].size));
            }
            pkg.commit();
        } catch (const package::FileError& e) {
            // Reached before commit() has completed, so the row is reported and the other rows go
            // on.
            fail(QString::fromUtf8(e.what()));
        }
    }

    void writeMessage(const QString& path, const table::Record& r, const QString& subject,
                      const std::map<int, QByteArray>& replaced) const {
        // A copy for this row, since the template's parts are shared by the workers.
        std::vector<Part> parts = t_.parts;
        for (Part& part : parts) {
            const auto it = replaced.find(part.entry);
            if (it == replaced.end()) continue;
            // Detaches the part from the template's entry, as its bytes are now in `body`.
            part.entry = -1;
            part.body = it->second;
            part.size = part.body.size();
            // The type must follow the new bytes: a PNG of the template may have become a JPEG
            // under the same name. Text parts marked `utf8` keep their type, because content alone
            // does not tell a text reliably.
            if (!part.utf8)
                part.contentType = mms::ContentType(mms::SniffMedia(part.body, part.location, false).type);
        }
        Envelope envelope;
        envelope.subject = subject;
        Mm7Submit submit = o_.submit;
        // Split at commas and semicolons, with empty pieces skipped: "A; B,,C" gives A, B and C.
        // Each goes into the envelope, but only MM7 needs it parsed as an address, so only there
        // can a malformed one fail the row at this point.
        if (t_.toColumn >= 0)
            for (QString to : r.fields[t_.toColumn].split(QRegularExpression(QStringLiteral("[,;]")))) {
                if ((to = to.trimmed()).isEmpty()) continue;
                envelope.to << to;
                if (o_.format != OutFormat::Mm7) continue;
                const std::optional<Address> address = ParseAddress(to);
                if (!address)
                    fail(QCoreApplication::translate("tmstool",
                                                     "column “to”: \"%1\" is no phone number, short code or "
                                                     "e-mail address")
                             .arg(to));
                submit.to.push_back(*address);
            }
        try {
            if (o_.format == OutFormat::Mm7)
                WriteEncoded(path, envelope, [&](const Envelope& placeholder, Output& out) {
                    EncodeMm7(placeholder, submit, parts, t_.source, out);
                });
            else
                WriteMessage(path, o_.format == OutFormat::Mms ? Format::Mms : Format::Mime, envelope, parts,
                             t_.source);
        } catch (const ToolError& e) {
            fail(e.text());
        }
    }

    // The row's package as a phone counts it, fitted when it is over the budget: written to a
    // temporary package first, since the fit reads a message from one.
    void fitToBudget(qint64 number, std::map<int, QByteArray>& replaced) const {
        const std::vector<mms::Entry>& entries = t_.source.entries();
        // The sum uses the new size of replaced entries and the template's size for the rest, so a
        // row already within the budget needs no temporary file.
        qint64 bytes = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto it = replaced.find(int(i));
            bytes += mms::PackageEntryBytes(entries[i].name,
                                            it != replaced.end() ? it->second.size() : entries[i].size);
        }
        if (bytes <= *o_.budget) return;
        // The row number keeps apart the files of workers that share the scratch folder.
        const QString temporary = scratch_ + QStringLiteral("row-%1.tms").arg(number);
        // Deletes the temporary package on every way out, by return or by exception. It is
        // declared before the MessageSource that reads the file, and so runs after that one is
        // gone.
        const struct Removed {
            const QString& path;
            ~Removed() { QFile::remove(path); }
        } removed{temporary};
        writePackage(temporary, replaced);
        mms::FitPlan plan;
        QString error;
        // The RowFailure thrown by fail() inside the block is no MessageError and passes through
        // to the worker.
        try {
            const mms::MessageSource row = mms::MessageSource::package(temporary);
            // Pictures only: a row's clips are converted already, and the names stay.
            if (!fit_(mms::ReadMessage(row), row, bytes, *o_.budget, mms::FitOptions{}, plan, error)) fail(error);
        } catch (const mms::MessageError& e) {
            fail(e.text());
        }
        // A plan can come back without having reached the budget; the row fails then, rather than
        // being written too large.
        if (!plan.report.reached)
            fail(QCoreApplication::translate("tmstool", "%1 bytes after fitting, over the budget of %2 bytes")
                     .arg(plan.report.after)
                     .arg(*o_.budget));
        // The plan names files of the temporary package. They can be looked up in the template
        // because writePackage gave that package the template's own names.
        for (const auto& [name, fitted] : plan.files) replaced[t_.source.find(name)] = fitted;
    }

    // References: the template and the options must outlive each RowMaker, and all workers share
    // them read-only.
    const Template& t_;
    const Options& o_;
    // A pointer is null when the run does not need its module. make() calls it only for picture
    // columns, clip columns or a budget, the same conditions under which Merge loads it.
    PictureFn picture_;
    ClipFn clip_;
    FitFn fit_;
    QString scratch_;
};

// The cast cannot be checked: the modules export their functions as extern "C", which carries no
// parameter types. `Fn` must be kept equal to the module's signature by hand, or the call has
// undefined behaviour.
template <typename Fn>
Fn resolve(const char* module, const char* symbol) {
    QString error;
    const auto fn = reinterpret_cast<Fn>(program::ResolveModule(module, symbol, error));
    if (!fn) throw ToolError(error);
    return fn;
}

QString extension(OutFormat format) {
    switch (format) {
        case OutFormat::Mms:
            return QStringLiteral(".mms");
        case OutFormat::Eml:
            return QStringLiteral(".eml");
        case OutFormat::Mm7:
            return QStringLiteral(".xml");
        default:
            return QStringLiteral(".tms");
    }
}

}  // namespace

QString MergeHelp() { return QCoreApplication::translate("tmstool", kMergeHelp); }

// Up to the start of the workers a problem throws ToolError; after that, problems with rows or
// with the table are written to `err` and show in the result, 1 if there were any and 0 if not.
int Merge(const QStringList& positional, const QHash<QString, QStringList>& options, QTextStream& out,
          QTextStream& err) {
    const Options o = parseOptions(positional, options);
    Template t(o);
    std::optional<table::CsvReader> reader;
    try {
        reader.emplace(o.tablePath);
    } catch (const table::TableError& e) {
        throw ToolError(e.text());
    }
    readTemplate(t, o, reader->columns());
    // A UTF-8 table with one broken byte and no byte-order mark is read so too: said, not guessed.
    if (reader->encoding() == codepage::TextEncoding::Gb18030)
        err << QCoreApplication::translate("tmstool", "tmstool: %1: not UTF-8 throughout: read as GB18030\n")
                   .arg(o.tablePath);
    if (!QDir().mkpath(o.outDir))
        throw ToolError(QCoreApplication::translate("tmstool", "%1: cannot make the folder").arg(o.outDir));
    {
        // Finds a folder that cannot be written to at once, instead of once per row. The probe
        // file removes itself at the end of this block.
        QTemporaryFile probe(QDir(o.outDir).filePath(QStringLiteral(".tmstool-merge-XXXXXX")));
        if (!probe.open())
            throw ToolError(QCoreApplication::translate("tmstool", "%1: cannot write into the folder: %2")
                                .arg(o.outDir, probe.errorString()));
    }
    // Modules are loaded before the first row, so a missing one ends the run with a single
    // message.
    const PictureFn picture =
        t.pictures.empty() ? nullptr : resolve<PictureFn>("tmstool_merge", "MergePicture");
    const ClipFn clip = t.clips.empty() ? nullptr : resolve<ClipFn>("tmstool_fit", "MergeClip");
    const FitFn fit = o.budget ? resolve<FitFn>("tmstool_fit", "FitMessageToBudget") : nullptr;
    // The rows' packages for the fit go, also when the merge is ended by a signal part-way.
    std::optional<QTemporaryDir> scratch;
    // Both this and `scratch` are declared above `running`, so they are destroyed after it: the
    // folder goes only once no worker can still be using it.
    std::optional<program::RemovedOnSignal> scratchRemoval;
    if (o.budget) {
        scratch.emplace(QDir::tempPath() + QStringLiteral("/tmstool-merge-XXXXXX"));
        if (!scratch->isValid())
            throw ToolError(QCoreApplication::translate("tmstool", "%1: cannot write into the folder: %2")
                                .arg(QDir::tempPath(), scratch->errorString()));
        scratchRemoval.emplace(scratch->path());
    }
    const QString scratchPath = scratch ? scratch->path() + u'/' : QString();

    Progress progress(err, o.tablePath);
    // With 8 jobs at most 32 rows wait in the queue, besides those the workers hold.
    RowQueue queue(std::size_t(o.jobs) * 4);
    std::vector<std::thread> workers;
    // On every way out the workers finish the rows handed to them and are waited for.
    struct Workers {
        // Declared after the queue and the threads, and so destroyed first. Without it an
        // exception here would destroy threads not yet joined, which ends the program. finish()
        // may run twice, since joined threads are skipped.
        RowQueue& queue;
        std::vector<std::thread>& threads;
        void finish() {
            queue.close();
            for (std::thread& w : threads)
                if (w.joinable()) w.join();
        }
        ~Workers() { finish(); }
    } running{queue, workers};
    for (int i = 0; i < o.jobs; ++i)
        workers.emplace_back([&] {
            RowMaker maker(t, o, picture, clip, fit, scratchPath);
            for (Row row; queue.pop(row);) {
                // An exception that left the thread's function would end the whole program, so
                // each is turned into a failed row. bad_alloc is caught before std::exception,
                // which it derives from, to get a message of its own.
                try {
                    maker.make(row);
                    progress.written();
                } catch (const RowFailure& f) {
                    progress.failed(row.record, f.text);
                } catch (const std::bad_alloc&) {
                    progress.failed(row.record, QCoreApplication::translate("tmstool", "out of memory"));
                } catch (const std::exception& e) {
                    progress.failed(row.record, QString::fromUtf8(e.what()));
                }
            }
        });

    const QString folder = QDir(o.outDir).absolutePath() + u'/';
    Names names(folder, extension(o.format));
    bool tableFailed = false;
    qint64 rows = 0;
    try {
        // The upper end is tested before the next record is read, so nothing beyond the range is
        // touched. With --rows 2-3, row 1 is read and not queued, 2 and 3 are queued, and then 3 <
        // 3 ends the loop. `rows` keeps the number of the last row read.
        for (Row row; row.record.number < o.to && reader->next(row.record); rows = row.record.number) {
            // Every row up to the range takes its name, so that a range gets a whole run's names;
            // numbers are unique as they are, and cost no memory a row.
            if (t.nameColumn >= 0)
                row.path = names.take(row.record.fields.value(t.nameColumn), row.record.number);
            else
                row.path = folder + QString::number(row.record.number) + extension(o.format);
            // Queued as a copy, because the loop still needs the row's number and reads the next
            // record into the same object.
            if (row.record.number >= o.from) queue.push(row);
        }
    } catch (const table::TableError& e) {
        // Goes through Progress, as the workers may be writing to `err` at this moment. Rows
        // queued before the table failed are still made.
        progress.say(QStringLiteral("tmstool: %1\n").arg(e.text()));
        tableFailed = true;
    }
    // With --row 9 and a table of 5 rows this reports that there is no row 9 and the result is 1.
    // A run from row 1 is left out, so a table with only a header is no failure.
    if (rows < o.from && o.from > 1) {  // a preview of a row the table lacks
        progress.say(QCoreApplication::translate("tmstool", "tmstool: %1: no row %2: the table has %3 rows\n")
                         .arg(o.tablePath)
                         .arg(o.from)
                         .arg(rows));
        tableFailed = true;
    }
    // The counts below are final only after this.
    running.finish();
    out << QCoreApplication::translate("tmstool", "merge: %1 rows written, %2 failed\n")
               .arg(progress.writtenCount())
               .arg(progress.failedCount());
    return tableFailed || progress.failedCount() > 0 ? 1 : 0;
}

QString MergeRow(const QString& templatePath, const QString& tablePath, qint64 row, const QString& outDir) {
    QString summary, said;
    // The streams write into strings: what Merge would print on `err` becomes the text of the
    // exception, and the summary on `out` is dropped.
    QTextStream out(&summary), err(&said);
    // One row needs one worker.
    const QHash<QString, QStringList> options{{QStringLiteral("--row"), {QString::number(row)}},
                                              {QStringLiteral("--jobs"), {QStringLiteral("1")}}};
    if (Merge({templatePath, tablePath, outDir}, options, out, err) != 0) {
        // QTextStream buffers its output, so `said` may lack the last lines until it is flushed.
        err.flush();
        throw ToolError(said.trimmed());
    }
    // Merge does not return the path, so it is built again by the same rule: without --name a file
    // is called by its row number, and without --format it is a package. A change to the naming in
    // Merge must be made here too.
    return QDir(outDir).absoluteFilePath(QString::number(row) + extension(OutFormat::Tms));
}

}  // namespace tmstool
