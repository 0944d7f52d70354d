#include "common/codepage/codepage.h"
#include "common/codepage/escaped_text.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace codepage;

TEST(Codepage, GbkBytesOfChineseAndAscii) {
    EXPECT_EQ(toAnsi(QStringLiteral("图.jpg")), QByteArray("\xCD\xBC.jpg"));
    EXPECT_EQ(toAnsiStrict(QStringLiteral("替换此处内容")).size(), 12);
    EXPECT_EQ(fromAnsi(QByteArray("\xCD\xBC.jpg")), QStringLiteral("图.jpg"));
}

TEST(Codepage, StrictRefusesWhatGbkLacksLenientReplaces) {
    const QString text = QStringLiteral("a😀b한c");
    EXPECT_THROW(toAnsiStrict(text), Unrepresentable);
    EXPECT_FALSE(isRepresentable(text));
    // One '?' per character, the surrogate pair included.
    EXPECT_EQ(toAnsi(text), QByteArray("a?b?c"));
    try {
        toAnsiStrict(QStringLiteral("名字한.txt"));
        FAIL();
    } catch (const Unrepresentable& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("名字한.txt")));
    }
}

// ASCII runs are copied and the runs between them converted on their own: the joins must not
// lose, double or shift a byte, and a lone surrogate at either end of a run is still replaced.
TEST(Codepage, MixedRunsGiveTheBytesOfTheWholeText) {
    const QChar high(0xD83D), low(0xDE00);
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(), QByteArray()},
        {QStringLiteral("plain <smil/>\r\n"), QByteArray("plain <smil/>\r\n")},
        {QStringLiteral("图"), QByteArray("\xCD\xBC")},
        {QStringLiteral("a图b图图c"), QByteArray("a\xCD\xBC"
                                                 "b\xCD\xBC\xCD\xBC"
                                                 "c")},
        {QStringLiteral("图.jpg 名"), QByteArray("\xCD\xBC.jpg \xC3\xFB")},
        {QStringLiteral("x") + high + QStringLiteral("y") + low + QStringLiteral("z"), QByteArray("x?y?z")},
        {QStringLiteral("图") + high + low + QStringLiteral("图"), QByteArray("\xCD\xBC?\xCD\xBC")},
        {QString(QChar(0x80)) + QStringLiteral("a") + QChar(0x7F), QByteArray("?a\x7F")},
    };
    for (const auto& c : cases) EXPECT_EQ(toAnsi(c.text), c.bytes) << c.text.toStdString();
    // Many runs in one text, as a document with Chinese file names has.
    QString text;
    QByteArray bytes;
    for (int i = 0; i < 500; ++i) {
        text += QStringLiteral("<img src=\"图%1.jpg\"/>").arg(i);
        bytes += "<img src=\"\xCD\xBC" + QByteArray::number(i) + ".jpg\"/>";
    }
    EXPECT_EQ(toAnsi(text), bytes);
    EXPECT_EQ(fromAnsi(bytes), text);
}

TEST(Codepage, InvalidGbkBytesDecodeToReplacementWithoutLosingTheRest) {
    const QString text =
        fromAnsi(QByteArray("ab\xFF"
                            "cd\x81",
                            6));
    EXPECT_TRUE(text.startsWith(QStringLiteral("ab")));
    EXPECT_TRUE(text.contains(QStringLiteral("cd")));
    EXPECT_TRUE(text.contains(QChar(0xFFFD)));
}

TEST(Codepage, TextFilesAreReadByTheirByteOrderMark) {
    const QString expected = QStringLiteral("中文\r\nline\rend\n");
    const QByteArray utf16le =
        QByteArray("\xFF\xFE") +
        QByteArray(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2);
    QByteArray utf16be("\xFE\xFF");
    for (QChar c : expected) {
        utf16be.append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() & 0xFF));
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16 LE", utf16le},
        {"UTF-16 BE", utf16be},
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + expected.toUtf8()},
        {"GBK", toAnsi(expected)},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeText(c.bytes), expected) << c.name;
}

TEST(TextItems, Gb18030KeepsEveryCharacterAndReadsCodePage936Files) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("替换此处内容"), QByteArray("\xCC\xE6\xBB\xBB\xB4\xCB\xB4\xA6\xC4\xDA\xC8\xDD")},
        {QStringLiteral("😀"), QByteArray("\x94\x39\xFC\x36")},
        {QStringLiteral("丂"), QByteArray("\x81\x40")},
        {QStringLiteral("a\r\nb"), QByteArray("a\r\nb")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeText(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(decodeText(c.bytes), c.text) << c.text.toStdString();
    }
    // Code page 936 has the euro sign as one byte that GB18030 lacks.
    EXPECT_EQ(decodeText(QByteArray("1\x80")), QStringLiteral("1€"));
    EXPECT_EQ(decodeText(QByteArray("\x81")), QStringLiteral("\uFFFD"));
}

// Texts read piece by piece give what the whole file gives, wherever the pieces are cut: inside a
// byte-order mark, a UTF-8 sequence, a GB18030 character of two or four bytes, a UTF-16 surrogate
// pair; also where the file itself is cut off or holds bytes its encoding lacks.
TEST(TextItems, PiecesGiveTheWholeFilesText) {
    const QString text = QStringLiteral("中文 a=b\r\n😀 ☀ é 25℃\t");
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text + QChar(0xD800) + QStringLiteral("x")) {  // an unpaired surrogate too
        le += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        be += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xFF));
    }
    const QByteArray files[] = {
        encodeText(text) + "\x80x\x81",                           // GB18030, the euro byte, a cut lead byte
        QByteArray("\xFE\x51\xFE\x53x\xFE"),                      // two-byte codes beyond the BMP
        text.toUtf8(),                                            // UTF-8 without a mark
        "\xEF\xBB\xBF\xEF\xBB\xBF" + text.toUtf8() + "\xE4\xB8",  // two marks, a cut sequence
        "\xEF\xBB\xBF" + QByteArray("a\xFF\xC3(b"),               // invalid UTF-8 after a mark
        le,
        be + "\xD8",                // an odd byte at the end
        QByteArray("caf\xC3\xA9"),  // two-byte UTF-8 only: read as GB18030
        QByteArray("\xEF\xBB"),     // less than a mark
        QByteArray(),
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toHex(' ').toStdString());
        const QByteArray whole = decodeText(file).toUtf8();
        // Every cut into two pieces, then pieces of one byte.
        std::vector<std::vector<QByteArray>> ways;
        for (qsizetype cut = 0; cut <= file.size(); ++cut) ways.push_back({file.left(cut), file.mid(cut)});
        std::vector<QByteArray> bytes;
        for (char c : file) bytes.push_back(QByteArray(1, c));
        if (!bytes.empty()) ways.push_back(bytes);
        for (const std::vector<QByteArray>& pieces : ways) {
            Utf8Check check;
            for (const QByteArray& piece : pieces) check.add(piece);
            const bool utf8 = check.result();
            EXPECT_EQ(utf8, isUtf8(file));
            TextToUtf8 convert(textEncoding(file.left(3), utf8));
            QByteArray got;
            for (std::size_t i = 0; i < pieces.size(); ++i)
                got += convert.convert(pieces[i], i + 1 == pieces.size());
            EXPECT_EQ(got.toHex(' '), whole.toHex(' '))
                << pieces.size() << " pieces, first " << pieces[0].size();
        }
    }
}

// Text from outside on its way to a terminal or a box: every character a terminal acts on or that
// breaks a line is shown as an escape; everything else, Chinese and backslashes included, as it is.
TEST(EscapeControls, ShowsControlCharactersAsEscapes) {
    const struct {
        QString text, escaped, keepingLines;
    } cases[] = {
        {QStringLiteral("收到的彩信 a\\b"), QStringLiteral("收到的彩信 a\\b"),
         QStringLiteral("收到的彩信 a\\b")},
        {QStringLiteral("hi\nFrom: boss@bank.example\x1b[2K"),
         QStringLiteral("hi\\nFrom: boss@bank.example\\x1b[2K"),
         QStringLiteral("hi\nFrom: boss@bank.example\\x1b[2K")},
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a\\r\\nb\\tc"), QStringLiteral("a\r\nb\\tc")},
        {QString(QChar(0)) + QStringLiteral("\x01\x7f"), QStringLiteral("\\x00\\x01\\x7f"),
         QStringLiteral("\\x00\\x01\\x7f")},
        // C1: NEL, CSI and the string terminator, which terminals take as escape codes of one byte.
        {QStringLiteral("\u0085\u009b2J\u009c"), QStringLiteral("\\x85\\x9b2J\\x9c"),
         QStringLiteral("\\x85\\x9b2J\\x9c")},
        {QStringLiteral("a\u2028b\u2029"), QStringLiteral("a\\u2028b\\u2029"),
         QStringLiteral("a\\u2028b\\u2029")},
        {QStringLiteral("\u00a0\u00ff"), QStringLiteral("\u00a0\u00ff"), QStringLiteral("\u00a0\u00ff")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(EscapeControls(c.text), c.escaped);
        EXPECT_EQ(EscapeControls(c.text, LineBreaks::Kept), c.keepingLines);
    }
}

int FuzzReceivedText(const uint8_t* data, size_t size);

// The received texts' fuzz target on its seeds and on every input that ever broke one of its rules.
TEST(ReceivedTextFuzzCorpus, KeepsItsRules) {
    int inputs = 0;
    for (const QFileInfo& f : QDir(FUZZ_DIR "/corpus_text").entryInfoList(QDir::Files)) {
        SCOPED_TRACE(f.filePath().toStdString());
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        FuzzReceivedText(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}
