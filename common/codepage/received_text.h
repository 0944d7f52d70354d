#pragma once
// Texts of received messages (parts, subjects, names) in whatever character set they declare, and
// the texts of HTML files: one rule for every place that reads them.

#include <QByteArray>
#include <QString>
#include <optional>

namespace codepage {

// `bytes` decoded from the character set named `charset` (a MIME name, any case). An empty name,
// "*", and us-ascii holding 8-bit bytes are read by their bytes: a byte-order mark, else UTF-8 when
// valid, else Windows-1252. UTF-16 follows its mark, else big-endian unless its zero bytes show
// little-endian ASCII. Shift_JIS and CP932 read the Japanese carriers' emoji as one character each;
// ISO-2022-JP reads half-width kana; a sequence a set refuses is one U+FFFD, never a stray byte.
// Returns nothing for a name no converter knows.
std::optional<QString> decodeCharset(const QByteArray& bytes, const QString& charset);

// Windows-1252 as browsers read it: its five unassigned bytes stand for the C1 controls.
QString fromWindows1252(const QByteArray& bytes);

// Shift_JIS as CP932 writes it; a pair in the carriers' emoji area becomes the Unicode emoji of
// the carrier (DoCoMo, au, SoftBank) whose table holds most of the text's pairs, else U+FFFD.
QString fromShiftJis(const QByteArray& bytes);

// ISO-2022-JP with JIS X 0201 kana (ESC ( I, and SO/SI), JIS X 0208 (with CP932's extensions)
// and JIS X 0212.
QString fromIso2022Jp(const QByteArray& bytes);

}  // namespace codepage
