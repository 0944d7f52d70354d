// Any bytes as a received text: its first byte picks the character set a part declares, the rest
// is decoded from it, as an HTML file's text and as a text item's. Each gives whole UTF-16 (no
// lone surrogate), a set nobody knows gives nothing, the HTML text's lines end in CR LF, and no
// text grows out of proportion to its bytes. Built as a libFuzzer target; test_codepage replays
// its seeds.

#include "common/codepage/codepage.h"
#include "common/codepage/html_text.h"
#include "common/codepage/received_text.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "received text broke a rule: %s\n", what);
    std::abort();
}

// The sets gateways and phones declare, the empty declaration and one no converter knows.
const char* const kCharsets[] = {"",          "utf-8",        "us-ascii",    "utf-16",  "utf-16le",
                                 "utf-16be",  "gb2312",       "gbk",         "gb18030", "big5",
                                 "shift_jis", "cp932",        "iso-2022-jp", "euc-jp",  "euc-kr",
                                 "*",         "windows-1252", "iso-8859-1",  "koi8-r",  "x-nobody"};

void checkText(const QString& text, qsizetype bytes, const char* what) {
    check(text.isValidUtf16(), what);
    check(text.size() <= 4 * bytes + 8, "a text out of proportion to its bytes");
}

}  // namespace

int FuzzReceivedText(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* charset = kCharsets[data[0] % std::size(kCharsets)];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const std::optional<QString> text = codepage::decodeCharset(bytes, QString::fromLatin1(charset));
    check(text.has_value() == (std::strcmp(charset, "x-nobody") != 0),
          "a known set refused, or an unknown one read");
    if (text) checkText(*text, bytes.size(), "a decoded text that is not whole UTF-16");

    const QString html = codepage::htmlToText(text.value_or(QString::fromLatin1(bytes)));
    checkText(html, bytes.size(), "an HTML text that is not whole UTF-16");
    for (qsizetype i = html.indexOf(u'\n'); i >= 0; i = html.indexOf(u'\n', i + 1))
        check(i > 0 && html[i - 1] == u'\r', "an HTML text line that does not end in CR LF");

    checkText(codepage::decodeTextItem(bytes, QStringLiteral("page.html")), bytes.size(),
              "an HTML file's text that is not whole UTF-16");
    checkText(codepage::decodeTextItem(bytes, QStringLiteral("page.shift_jis.html")), bytes.size(),
              "an HTML file's text that is not whole UTF-16");
    const QString item = codepage::decodeTextItem(bytes, QStringLiteral("a.txt"));
    checkText(item, bytes.size(), "a text item that is not whole UTF-16");

    // Read in two pieces, as an export reads a long text, it gives what reading it whole gives.
    const qsizetype cut = bytes.isEmpty() ? 0 : quint8(bytes[0]) * bytes.size() / 256;
    codepage::Utf8Check utf8;
    utf8.add(bytes.left(cut));
    utf8.add(bytes.mid(cut), true);
    check(utf8.result() == codepage::isUtf8(bytes), "UTF-8 told otherwise in pieces");
    codepage::TextToUtf8 pieces(codepage::textEncoding(bytes.left(4), codepage::isUtf8(bytes)));
    QByteArray read = pieces.convert(bytes.left(cut), false);
    read += pieces.convert(bytes.mid(cut), true);
    check(read == codepage::decodeText(bytes).toUtf8(),
          "a text read in pieces differs from the text read whole");

    // A text as a package name: refused by the strict conversion exactly when it cannot be spelled.
    bool spelled = true;
    try {
        codepage::toAnsiStrict(item);
    } catch (const codepage::Unrepresentable&) {
        spelled = false;
    }
    check(spelled == codepage::isRepresentable(item), "a name spelled and refused at once");
    return 0;
}

#ifndef FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReceivedText(data, size);
}
#endif
