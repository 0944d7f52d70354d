#include "common/codepage/codepage.h"

#include <gtest/gtest.h>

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
