/*
 * Reads a CSV table in pieces and gives it out record by record. The constructor settles the
 * encoding and parses the header, and each later call goes on from where the last one stopped, as
 * the place in the piece, the line count and a pending CR are kept in members. Fields are gathered
 * as raw bytes and decoded only when their record is complete. A failing read throws, while bad
 * content in a data record becomes that record's fault.
 */
#include "common/table/csv_reader.h"

#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <cstring>

namespace table {

namespace {

constexpr qint64 kPiece = 1 << 20;

// U+FFFD as the converter writes it for a byte the encoding refuses.
const QByteArray kRefused("\xEF\xBF\xBD");

}  // namespace

CsvReader::CsvReader(const QString& path) : path_(path), file_(path) {
    // A pipe would block the open and cannot be read twice; a device may never end.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        throw TableError(QStringLiteral("%1: not a regular file").arg(path));
    if (!file_.open(QIODevice::ReadOnly))
        throw TableError(QStringLiteral("%1: %2").arg(path, file_.errorString()));
    // Peeking leaves the file at its start for the reads below.
    const QByteArray start = file_.peek(3);
    // Asked as if the bytes were not UTF-8, so that Gb18030 here means no mark was found and the
    // content must decide.
    encoding_ = codepage::textEncoding(start, false);
    if (encoding_ == codepage::TextEncoding::Gb18030) {
        // Read only until the first byte that is no UTF-8, where a GB18030 table usually fails.
        codepage::Utf8Check check;
        while (!check.failed() && !file_.atEnd()) {
            const QByteArray piece = file_.read(kPiece);
            if (piece.isEmpty() && file_.error() != QFileDevice::NoError)
                throw TableError(QStringLiteral("%1: %2").arg(path, file_.errorString()));
            // The flag tells the check which piece is the last, since a character may lie across
            // two pieces.
            check.add(piece, file_.atEnd());
        }
        encoding_ = codepage::textEncoding(start, check.result());
        file_.seek(0);
    }
    // UTF-8 is parsed as it lies: with the mark left in front, a quote opening the first column's
    // name would not be the field's first byte.
    if (encoding_ == codepage::TextEncoding::Utf8WithMark) file_.seek(3);
    converter_ = codepage::TextToUtf8(encoding_);
    // Also the case for a file of nothing but line ends.
    if (!parse(header_))
        throw TableError(QStringLiteral("%1: the table is empty: its first row names the columns").arg(path));
    if (!header_.fault.isEmpty())
        throw TableError(QStringLiteral("%1: the header row: %2").arg(path, header_.fault));
    // Names are compared after trimming, so "a" and " a" clash; unnamed columns may repeat.
    QSet<QString> seen;
    for (QString& name : header_.fields) {
        name = name.trimmed();
        if (name.isEmpty()) continue;
        if (seen.contains(name))
            throw TableError(QStringLiteral("%1: the header names the column “%2” twice").arg(path, name));
        seen.insert(name);
    }
}

bool CsvReader::next(Record& record) {
    if (stopped_) return false;
    return parse(record);
}

// Replaces the piece, so it may be called only once the old one is used up. True with an empty
// piece means that the converter gave nothing yet and the file goes on; parse then simply asks
// again.
bool CsvReader::fill() {
    if (ended_) return false;
    const QByteArray raw = file_.read(kPiece);
    if (raw.isEmpty() && file_.error() != QFileDevice::NoError)
        throw TableError(QStringLiteral("%1: %2").arg(path_, file_.errorString()));
    ended_ = file_.atEnd() || raw.isEmpty();
    // UTF-8 is parsed as it lies, its fields checked one by one; the others become UTF-8 first.
    const bool asIs =
        encoding_ == codepage::TextEncoding::Utf8 || encoding_ == codepage::TextEncoding::Utf8WithMark;
    piece_ = asIs ? raw : converter_.convert(raw, ended_);
    at_ = 0;
    return !piece_.isEmpty() || !ended_;
}

void CsvReader::endField() {
    fields_.append(field_);
    field_.clear();
}

// `column` counts from 0, the message from 1: index 4 without a name is "column 5". The header's
// own fields are also told by number, their names not being there yet while they are decoded.
QString CsvReader::decode(const QByteArray& field, qsizetype column) const {
    const auto named = [&] {
        const QString name = header_.fields.value(column);
        return name.isEmpty() ? QStringLiteral("column %1").arg(column + 1)
                              : QStringLiteral("column “%1”").arg(name);
    };
    if (encoding_ == codepage::TextEncoding::Utf8 || encoding_ == codepage::TextEncoding::Utf8WithMark) {
        // Stateless, so that a character cut short at the end of the field is an error too.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(field);
        if (decoder.hasError()) throw TableError(named() + QStringLiteral(": a byte that is not UTF-8"));
        return text;
    }
    // GB18030 writes U+FFFD as four bytes of its own, so a table in it that holds the character
    // is taken for a broken one: rare beside a broken byte.
    if (field.contains(kRefused))
        throw TableError(named() + (encoding_ == codepage::TextEncoding::Gb18030
                                        ? QStringLiteral(": bytes that are not GB18030")
                                        : QStringLiteral(": bytes that are not UTF-16")));
    return QString::fromUtf8(field);
}

// Works byte by byte on UTF-8, where a comma, quote or line end never occurs inside another
// character. `state` and field_ outlast a piece, so a field may run across any number of them.
// False means that no record began before the end, and `record` is then untouched.
bool CsvReader::parse(Record& record) {
    enum class State { FieldStart, Unquoted, Quoted, QuoteSeen } state = State::FieldStart;
    fields_.clear();
    field_.clear();
    recordBytes_ = 0;
    bool started = false, done = false, runaway = false;
    qint64 startLine = line_;
    while (!done) {
        if (at_ >= piece_.size() && !fill()) break;
        const char* p = piece_.constData();
        const qsizetype n = piece_.size();
        while (at_ < n && !done) {
            const char c = p[at_];
            // The LF may come in the next piece or the next call, hence a member. For "a\r\nb" the
            // CR ends the first record and counts the line; the next call drops the LF uncounted.
            if (afterCr_) {  // CR LF is one line end
                afterCr_ = false;
                if (c == '\n') {
                    ++at_;
                    continue;
                }
            }
            if (!started) {
                if (c == '\r' || c == '\n') {  // an empty line: no record
                    ++line_;
                    afterCr_ = c == '\r';
                    ++at_;
                    continue;
                }
                started = true;
                startLine = line_;
            }
            switch (state) {
                case State::Quoted: {
                    // The run up to the next quote at once, its line ends counted.
                    const char* quote =
                        static_cast<const char*>(std::memchr(p + at_, '"', std::size_t(n - at_)));
                    const qsizetype end = quote ? quote - p : n;
                    for (qsizetype i = at_; i < end; ++i) {
                        // A CR counts at once and an LF only when no CR came before it, so CR LF
                        // adds one line even when split between pieces.
                        if (p[i] == '\r' || (p[i] == '\n' && quotedPrev_ != '\r')) ++line_;
                        quotedPrev_ = p[i];
                    }
                    field_.append(p + at_, end - at_);
                    recordBytes_ += end - at_;
                    at_ = end;
                    if (quote) {
                        // Forgets a CR that ended this run, so that an LF opening a later quoted
                        // run is counted.
                        quotedPrev_ = '"';
                        state = State::QuoteSeen;
                        ++at_;
                    }
                    break;
                }
                case State::QuoteSeen:
                    // The quotes inside "say ""hi""" thus come out as say "hi".
                    if (c == '"') {  // a doubled quote stands for one
                        field_.append('"');
                        state = State::Quoted;
                        ++at_;
                        break;
                    }
                    // Text after the closing quote joins the field, as spreadsheets read it.
                    state = State::Unquoted;
                    // The byte is not consumed but looked at again as unquoted: a comma ends the
                    // field, while "ab"cd gives abcd.
                    break;
                // A quote opens a quoted field only as its first byte; in a"b it is plain text.
                case State::FieldStart:
                    if (c == '"') {
                        state = State::Quoted;
                        ++at_;
                        break;
                    }
                    state = State::Unquoted;
                    [[fallthrough]];
                case State::Unquoted: {
                    qsizetype end = at_;
                    while (end < n && p[end] != ',' && p[end] != '\r' && p[end] != '\n') ++end;
                    field_.append(p + at_, end - at_);
                    recordBytes_ += end - at_;
                    at_ = end;
                    // The piece ran out before the field did; the state stays and the next piece
                    // continues it.
                    if (end == n) break;
                    endField();
                    state = State::FieldStart;
                    ++at_;
                    if (p[end] != ',') {
                        ++line_;
                        afterCr_ = p[end] == '\r';
                        done = true;
                    }
                    break;
                }
            }
            // Checked after a run is added, so a record may pass the bound by up to one piece.
            if (recordBytes_ > kMaxRecord) {
                runaway = true;
                done = true;
            }
        }
    }
    if (!started) return false;
    record = Record();
    // The constructor parses the header first, which takes 0 and leaves 1 for the first data
    // record.
    record.number = records_++;
    record.line = startLine;
    if (runaway) {
        // Where the next record begins cannot be told from here, so next() gives no more.
        stopped_ = true;
        record.fault =
            QStringLiteral("longer than %1 MB (a quote left open?); the rest of the table is not read")
                .arg(kMaxRecord >> 20);
        return true;
    }
    if (!done) {  // the end of the table ends the record
        if (state == State::Quoted) {
            record.fault = QStringLiteral("a quoted field is not closed before the end of the table");
            return true;
        }
        // The last line needs no line end. After a final comma this adds the empty field, so "a,"
        // gives two.
        endField();
    }
    // Caught here, a field that cannot be decoded spoils only its own record and the next call
    // reads on; for the header, the constructor turns the fault into an error.
    try {
        for (qsizetype i = 0; i < fields_.size(); ++i) record.fields << decode(fields_[i], i);
    } catch (const TableError& e) {
        record.fields.clear();
        record.fault = e.text();
    }
    return true;
}

}  // namespace table
