#pragma once
// Conversions between text (UTF-16) and the messages' code page 936 (GBK), and the text items'
// encoding GB18030.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace codepage {

// Thrown by the strict conversion; names the text and the first character that has no GBK form.
class Unrepresentable : public std::runtime_error {
public:
    Unrepresentable(const QString& text, const QString& character);
    QString text;
};

// Text to GBK bytes; characters without a GBK form become '?', as the code page's default character.
QByteArray toAnsi(const QString& text);

// Text to GBK bytes; throws Unrepresentable instead of replacing anything (file names must never
// silently change).
QByteArray toAnsiStrict(const QString& text);

// True when every character of the text has a GBK form.
bool isRepresentable(const QString& text);

// Text to GBK bytes in one conversion when every character has a GBK form; false when one has none.
bool toAnsiExact(const QString& text, QByteArray& out);

// GBK bytes to text; invalid sequences become U+FFFD.
QString fromAnsi(const QByteArray& bytes);

// True when every byte is ASCII, which GBK keeps as it is.
bool isAscii(const QByteArray& bytes);

// Bytes in the named encoding (any name iconv knows) to text; false when the name is unknown.
bool decodeAs(const QByteArray& bytes, const char* encoding, QString& out);

// Bytes in `encoding` to text up to the first sequence it refuses, whose offset goes to `refusedAt`
// (bytes.size() when none is); false when the name is unknown.
bool decodePrefix(const QByteArray& bytes, const char* encoding, QString& out, qsizetype& refusedAt);

// True when `bytes` are valid UTF-8 and, beyond ASCII, hold a character past U+07FF (as every
// Chinese one is): GBK text often passes for two-byte UTF-8 of Latin, Greek or Cyrillic letters.
bool isUtf8(const QByteArray& bytes);

// Text-file bytes to text: a UTF-16 LE, UTF-16 BE or UTF-8 byte-order mark decides, else UTF-8 when
// isUtf8 says so (what other programs write), else GB18030 (which reads every GBK file
// the same; the single byte 0x80 is the euro sign, as in code page 936).
// Line breaks (CR LF, lone CR, lone LF) are kept as they are.
QString decodeText(const QByteArray& bytes);

// decodeText's rule for files read piece by piece: the encoding of a text file, told from its first
// bytes (at least three, or all there are) and from whether isUtf8 holds for the whole file.
enum class TextEncoding { Utf16Le, Utf16Be, Utf8WithMark, Utf8, Gb18030 };
TextEncoding textEncoding(const QByteArray& start, bool utf8);
// The byte-order mark's length, which the decoded text leaves out.
int markLength(TextEncoding encoding);

// isUtf8 of a file given piece by piece, in order.
class Utf8Check {
public:
    void add(const QByteArray& piece, bool last = false);
    // After the last piece.
    bool result();
    // True once the bytes so far are no UTF-8: result() is false whatever follows.
    bool failed() const { return invalid_; }

private:
    QByteArray carry_;  // a sequence cut by the end of a piece
    bool started_ = false;
    bool invalid_ = false, beyondTwoBytes_ = false, twoByteOnly_ = false;
};

// A text file to UTF-8 piece by piece: in all the bytes of decodeText(whole).toUtf8(), holding no
// more than a piece at a time.
class TextToUtf8 {
public:
    explicit TextToUtf8(TextEncoding encoding) : encoding_(encoding) {}
    // The UTF-8 of the file's next bytes, from its very first (mark included); `last` for the end.
    QByteArray convert(const QByteArray& piece, bool last);

private:
    TextEncoding encoding_;
    QByteArray carry_;  // a character cut by the end of a piece
    QByteArray out_;    // the room a GB18030 piece is converted into, kept from piece to piece
    int skip_ = -1;     // mark bytes still to drop; -1 before the first piece
    bool started_ = false;
};

// Text to the bytes of a text item: GB18030 without a byte-order mark. Every GBK character keeps
// its GBK bytes and no character is lost (the private-use characters that GB18030-2005 gave to
// later standard ones keep their 2005 bytes); only an unpaired surrogate becomes '?'.
QByteArray encodeText(const QString& text);

}  // namespace codepage
