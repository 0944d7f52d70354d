// Style values: whole numbers, percentages, font sizes, colours and picture fitting.
#include "composer/style_values.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QLocale>
#include <limits>
#include <optional>
#include <ostream>

namespace {

// ---------------------------------------------------------------- whole numbers

struct WholeCase {
    const char16_t* text;
    bool valid;                   // IsValidValue(text, 1): fits 64 bits
    std::optional<qint32> value;  // TryStrToInt: fits 32 bits
};

// A row with valid true and an empty value lies between the two limits: 2147483648 fits 64 bits
// but not 32, so IsValidValue accepts it and TryStrToInt refuses it. Hexadecimal digits give a
// magnitude, not a bit pattern. 0xFFFFFFFF is therefore 4294967295 and too large for 32 bits, not
// -1, while -$80000000 just fits because the sign is applied to the magnitude.
const WholeCase kWholeCases[] = {
    {u"42", true, 42},
    {u" 42", true, 42},
    {u"   -7", true, -7},
    {u"+7", true, 7},
    {u"-0", true, 0},
    {u"$1F", true, 31},
    {u"x1f", true, 31},
    {u"X1F", true, 31},
    {u"0x1F", true, 31},
    {u"0X1f", true, 31},
    {u"-$1F", true, -31},
    {u"+0x10", true, 16},
    {u"00000000000000000000000042", true, 42},
    {u"0", true, 0},
    // nothing may follow the last digit, and blanks only lead
    {u"42 ", false, {}},
    {u"\t42", false, {}},
    {u"4 2", false, {}},
    {u" - 5", false, {}},
    {u"", false, {}},
    {u"   ", false, {}},
    // signs and prefixes without digits, or doubled
    {u"+", false, {}},
    {u"-", false, {}},
    {u"$", false, {}},
    {u"x", false, {}},
    {u"0x", false, {}},
    {u"--5", false, {}},
    {u"+-5", false, {}},
    {u"$-5", false, {}},
    {u"$+5", false, {}},
    {u"0x0x1", false, {}},
    {u"1F", false, {}},
    {u"1e3", false, {}},
    {u"12.0", false, {}},
    {u"\u0664\u0662", false, {}},  // Arabic-Indic digits are digits, but not ours
    {u"\uFF19", false, {}},        // full-width 9
    // 32-bit edges: accepted texts that the 32-bit conversion refuses
    {u"2147483647", true, 2147483647},
    {u"-2147483648", true, std::numeric_limits<qint32>::min()},
    {u"$7FFFFFFF", true, 2147483647},
    {u"-$80000000", true, std::numeric_limits<qint32>::min()},
    {u"2147483648", true, {}},
    {u"-2147483649", true, {}},
    {u"99999999999", true, {}},
    {u"0x100000000", true, {}},
    {u"0xFFFFFFFF", true, {}},
    // 64-bit edges
    {u"9223372036854775807", true, {}},
    {u"-9223372036854775808", true, {}},
    {u"$7FFFFFFFFFFFFFFF", true, {}},
    {u"-$8000000000000000", true, {}},
    {u"9223372036854775808", false, {}},
    {u"-9223372036854775809", false, {}},
    {u"$8000000000000000", false, {}},
    {u"$FFFFFFFFFFFFFFFF", false, {}},
    {u"99999999999999999999999", false, {}},
};

TEST(WholeNumber, IsValidValueAndTryStrToIntAgreeWithTheSyntax) {
    for (const WholeCase& c : kWholeCases) {
        const QString text = QString::fromUtf16(c.text);
        // The loop runs the same checks for each row, so the trace is what tells which text
        // failed.
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(IsValidValue(text, 1), c.valid);
        // No row expects 12345, so a conversion that writes its output before it refuses a text
        // would show in the last check.
        qint32 value = 12345;
        EXPECT_EQ(TryStrToInt(text, value), c.value.has_value());
        // One comparison covers both outcomes: an accepted row expects its parsed number, a
        // refused one the 12345 put in beforehand.
        EXPECT_EQ(value, c.value.value_or(12345)) << "a refused text must leave the value alone";
    }
}

// The text 42 is valid for kind 1, so a refusal here can only come from the kind. 0 and 6 are the
// nearest neighbours of the known range, and the largest unsigned value would show a kind that is
// treated as signed.
TEST(WholeNumber, OnlyKindsOneToFiveAreKnown) {
    for (unsigned kind : {0u, 6u, 7u, 1000u, std::numeric_limits<unsigned>::max()})
        EXPECT_FALSE(IsValidValue(QStringLiteral("42"), kind)) << kind;
}

TEST(WholeNumber, LocaleKindsReadTheLocalesOwnTextsAndRefuseBlankText) {
    // The sample texts are written by the same default locale that the checks are expected to read
    // with, so the test doesn't depend on the machine's settings. Where the decimal sign is a
    // comma, 1.5 is written and read as 1,5.
    const QLocale locale;
    EXPECT_TRUE(IsValidValue(locale.toString(1.5), 3));
    EXPECT_TRUE(IsValidValue(locale.toString(QDate(2024, 3, 1), QLocale::ShortFormat), 2));
    EXPECT_TRUE(IsValidValue(locale.toString(QTime(13, 45), QLocale::ShortFormat), 5));
    // Kind 1 is left out because the whole-number table already holds its blank and non-numeric
    // texts.
    for (unsigned kind : {2u, 3u, 4u, 5u}) {
        EXPECT_FALSE(IsValidValue(QStringLiteral("   "), kind)) << kind;
        EXPECT_FALSE(IsValidValue(QStringLiteral("abc"), kind)) << kind;
    }
}

// ---------------------------------------------------------------- percentages

struct PercentCase {
    // The attribute's name also picks the side to measure against: left and width use W, top and
    // height use H.
    const char* name;
    const char* value;  // nullptr: the attribute is absent
    qint32 W, H;
    // The percentage without its % sign, or empty text when the attribute gives no usable number.
    const char* expected;
};

// A text ending in % keeps its number as written, so $19% gives $19 and not 25. Other texts are
// pixels, turned into value * 100 / side and truncated: 60 of 240 gives 25, and 100 of 320 gives
// 31. The hundredfold must fit 32 bits too: 21474836 * 100 = 2147483600 passes, 21474837 * 100 =
// 2147483700 does not.
const PercentCase kPercentCases[] = {
    {"left", "25%", 240, 320, "25"},
    {"left", " 25%", 240, 320, " 25"},  // kept as written
    {"top", "+25%", 240, 320, "+25"},
    {"left", "$19%", 240, 320, "$19"},
    {"left", "60", 240, 320, "25"},
    {"top", "100", 240, 320, "31"},      // 31.25 truncated
    {"width", "-30", 240, 320, "-12"},   // -12.5 truncated toward zero
    {"height", "-30", 240, 320, "-9"},   // -9.375
    {"left", "$3C", 240, 320, "25"},     // hexadecimal pixels
    {"z-index", "100", 240, 320, "31"},  // every other name measures against H
    {"Left", "60", 240, 320, "18"},      // names are case-sensitive: H again
    {"width", "240", 240, 320, "100"},
    {"height", "50.5%", 240, 320, ""},
    {"left", "12.5%", 240, 320, ""},
    {"left", "30px", 240, 320, ""},
    {"left", "auto", 240, 320, ""},
    {"left", "%", 240, 320, ""},
    {"left", "25 %", 240, 320, ""},
    {"left", "", 240, 320, ""},
    {"left", nullptr, 240, 320, ""},
    // out of the 32-bit range, as pixels or as percent
    {"left", "99999999999", 240, 320, ""},
    {"top", "-2147483649", 240, 320, ""},
    {"left", "0x100000000", 240, 320, ""},
    {"left", "99999999999%", 240, 320, ""},
    // pixel value whose hundredfold leaves 32 bits
    {"left", "21474837", 240, 320, ""},
    {"left", "21474836", 240, 320, "8947848"},
    // no size to measure against
    {"left", "60", 0, 320, ""},
    {"top", "60", 240, 0, ""},
};

TEST(GetPercentAttr, ReadsPercentAndPixelValues) {
    for (const PercentCase& c : kPercentCases) {
        // An absent attribute has a null value, which must not be appended to a std::string, so a
        // placeholder takes its place in the trace.
        SCOPED_TRACE(std::string(c.name) + "=" + (c.value ? c.value : "<absent>"));
        // A new document for each row keeps an attribute of an earlier row from answering for a
        // later one.
        pugi::xml_document doc;
        pugi::xml_node region = doc.append_child("region");
        // An unrelated attribute comes first, so the lookup has to go by name and can't just take
        // the first attribute it finds.
        region.append_attribute("id").set_value("id1_text");
        // A null value leaves the attribute out altogether, which is a different input from the
        // row whose attribute is present but empty.
        if (c.value) region.append_attribute(c.name).set_value(c.value);
        EXPECT_EQ(GetPercentAttr(region, QString::fromUtf8(c.name), c.W, c.H), QString::fromUtf8(c.expected));
    }
}

// A default-constructed pugi node is a null handle. QString compares a null string equal to an
// empty one, so either result passes.
TEST(GetPercentAttr, AbsentElementGivesEmptyText) {
    EXPECT_EQ(GetPercentAttr(pugi::xml_node(), QStringLiteral("left"), 240, 320), QString());
}

// ---------------------------------------------------------------- font sizes

TEST(ParseFontSize, ReadsPointsKeywordsAndBareNumbers) {
    // -1 stands for a refused text. Outer blanks go first, then a single closing semicolon: "
    // medium; " gives 8, but "12pt;;" keeps one semicolon and "medium ;" keeps a blank, and both
    // are refused. Numbers follow the whole-number syntax, so $Cpt is 12 points, while fractions
    // and values beyond 32 bits are refused.
    const struct {
        const char16_t* text;
        int points;
    } cases[] = {
        {u"xx-small", 5},
        {u"x-small", 6},
        {u"small", 7},
        {u"medium", 8},
        {u"large", 12},
        {u"x-large", 14},
        {u"xx-large", 16},
        {u"Large", 12},
        {u" medium; ", 8},
        {u"\tXX-SMALL\n", 5},
        {u"12pt;", 12},
        {u"12PT", 12},
        {u"12", 12},
        {u" 12 ", 12},
        {u"-3pt", -3},
        {u"$Cpt", 12},
        {u"12 pt", -1},
        {u"12px", -1},
        {u"pt", -1},
        {u"", -1},
        {u";", -1},
        {u"12pt;;", -1},
        {u"larger", -1},
        {u"1.5em", -1},
        {u"medium ;", -1},
        {u"12.5pt", -1},
        {u"99999999999pt", -1},
        {u"-2147483649", -1},
        {u"0x100000000pt", -1},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ParseFontSize(text), c.points) << text.toStdString();
    }
}

// ---------------------------------------------------------------- colours

TEST(ParseColor, ReadsHexRgbAndNames) {
    // A refused text gives 0xFFFFFFFF, the same value that #ffffffff stands for, so the result
    // alone can't tell them apart. In rgb() each number is cut to its low byte and red goes
    // lowest: 1,2,3 becomes 0x030201, 256 becomes 0 and -1 becomes 255. A fourth number is
    // ignored, but fewer than three are refused.
    const struct {
        const char16_t* text;
        // Unsigned, so that values with the top bit set can be written in the table without a
        // narrowing error.
        quint32 value;
    } cases[] = {
        // "#": the digits are the value itself, blue green red
        {u"#FFFFFF", 0xFFFFFF},
        {u"#ff0000", 0xFF0000},
        {u"#0000FF", 0x0000FF},
        {u"#FF000008", 0xFF000008},
        {u"#fff", 0x000FFF},
        {u"#00000000ff", 0xFF},
        {u" #123456; ", 0x123456},
        {u"#80000000", 0x80000000},
        {u"#ffffffff", 0xFFFFFFFF},
        {u"#100000000", 0xFFFFFFFF},
        {u"#", 0xFFFFFFFF},
        {u"#12g", 0xFFFFFFFF},
        {u"# ff", 0xFFFFFFFF},
        {u"#-1", 0xFFFFFFFF},
        {u"#0xff", 0xFFFFFFFF},
        // rgb(): red is the low byte
        {u"rgb(255,0,0)", 0x0000FF},
        {u"rgb(255, 0, 0)", 0x0000FF},
        {u"rgb(1 2 3)", 0x030201},
        {u"RGB( 1 , 2 , 3 );", 0x030201},
        {u"rgb(1,2,3,4)", 0x030201},
        {u"rgba(1,2,3,0.5)", 0x030201},
        {u"rgb(256,0,0)", 0},
        {u"rgb(-1,0,0)", 0x0000FF},
        {u"rgb($10,0x20,x30)", 0x302010},
        {u"rgb(1,2)", 0xFFFFFFFF},
        {u"rgb(1,,2,3)", 0xFFFFFFFF},
        {u"rgb(1,2,3", 0xFFFFFFFF},
        {u"rgb", 0xFFFFFFFF},
        {u"rgb()", 0xFFFFFFFF},
        {u"rgb(1.5,2,3)", 0xFFFFFFFF},
        {u"rgb(99999999999,0,0)", 0xFFFFFFFF},
        // names, any case, without the "cl" prefix
        {u"RED", 0x0000FF},
        {u"red;", 0x0000FF},
        {u"Blue", 0xFF0000},
        {u"skyblue", 0xF0CAA6},
        {u"none", 0x1FFFFFFF},
        {u"default", 0x20000000},
        {u"btnface", 0xFF00000F},
        {u"WindowText", 0xFF000008},
        {u"3ddkshadow", 0xFF000015},
        {u"hotlight", 0xFF00001A},
        {u"menubar", 0xFF00001E},
        {u"scrollbar", 0xFF000000},
        {u"transparent", 0xFFFFFFFF},
        {u"clred", 0xFFFFFFFF},
        {u";", 0xFFFFFFFF},
        {u"", 0xFFFFFFFF},
        {u"   ", 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // The cast keeps the 32 bits and changes only the sign: 0xFFFFFFFF is compared as -1.
        EXPECT_EQ(ParseColor(text), qint32(c.value)) << text.toStdString();
    }
}

// Short values are padded to six digits, so 0xABC becomes #000ABC, and values above 0xFFFFFF take
// all the digits they need, as #FF000008 does. The value's own digit order is kept, with blue
// first, unlike the red-first order of HTML.
TEST(ColorToHex, WritesUpperCaseValueOrderAtLeastSixDigits) {
    const struct {
        quint32 value;
        const char* text;
    } cases[] = {
        {0, "#000000"},     {0xFFFFFF, "#FFFFFF"},     {0x0000FF, "#0000FF"},     {0xFF0000, "#FF0000"},
        {0xABC, "#000ABC"}, {0xFF000008, "#FF000008"}, {0x1FFFFFFF, "#1FFFFFFF"}, {0xFFFFFFFF, "#FFFFFFFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(ColorToHex(qint32(c.value)), QString::fromLatin1(c.text));
}

TEST(ColorToHex, ParseColorReadsEveryValueBack) {
    for (qint32 c : {0, 0xFFFFFF, 0x123456, 0x0000FF, clNone, clDefault, clWindow, clWindowText,
                     std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()})
        EXPECT_EQ(ParseColor(ColorToHex(c)), c) << std::hex << c;
    // A top byte of FF marks a system colour, with its index in the low byte. These values are
    // negative as qint32 and must survive the trip through text with their top byte intact.
    for (quint32 index = 0; index <= 30; ++index)
        EXPECT_EQ(ParseColor(ColorToHex(qint32(0xFF000000u | index))), qint32(0xFF000000u | index));
    // a spread over the whole 32-bit range, -1 aside
    for (quint64 bits = 0; bits < 0xFFFFFFFFull; bits += 104729) {
        // The counter is 64 bits wide so that its last step can pass 0xFFFFFFFF and end the loop;
        // in 32 bits it would wrap round to a small number and go on. The step gives about 41,000
        // values.
        const qint32 c = qint32(quint32(bits));
        // ASSERT ends the test at the first mismatch, where EXPECT could print thousands of them.
        ASSERT_EQ(ParseColor(ColorToHex(c)), c) << std::hex << c;
    }
}

// ---------------------------------------------------------------- picture fitting

TEST(MeetRect, FitsAndCentresThePicture) {
    // The picture is scaled until one side fills the room, and the spare space on the other side
    // is halved. For 200x100 in 100x100 the height becomes 50 and the offset (100 - 50) / 2 = 25,
    // so it spans 25 to 75. For 300x1 in 240x100 the height 240 * 1 / 300 truncates to 0 and is
    // raised to 1, with offset 99 / 2 = 49. In the large case 60000 * 40000 no longer fits a
    // signed 32-bit int.
    const struct {
        WinRect room;
        int pw, ph;
        WinRect expected;
    } cases[] = {
        {{0, 0, 100, 100}, 200, 100, {0, 25, 100, 75}},
        {{0, 0, 100, 100}, 30, 60, {25, 0, 75, 100}},
        {{0, 0, 101, 100}, 100, 100, {0, 0, 100, 100}},  // the spare column stays on the right
        {{10, 20, 110, 220}, 100, 100, {10, 70, 110, 170}},
        {{0, 0, 100, 100}, 10, 10, {0, 0, 100, 100}},                   // small pictures grow to the room
        {{0, 0, 60000, 60000}, 50000, 40000, {0, 6000, 60000, 54000}},  // products beyond 32 bits
        {{0, 0, 240, 100}, 300, 1, {0, 49, 240, 50}},                   // a rule keeps a pixel
        {{0, 0, 100, 240}, 1, 300, {49, 0, 50, 240}},
    };
    for (const auto& c : cases) {
        // MeetRect changes the rectangle in place, so it gets a copy and the failure message can
        // still show the room it started from.
        WinRect r = c.room;
        MeetRect(r, QStringLiteral("meet"), c.pw, c.ph);
        EXPECT_EQ(r, c.expected) << c.room.left << "," << c.room.top << " " << c.pw << "x" << c.ph << " -> "
                                 << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(MeetRect, LeavesTheRectangleForOtherFitsAndEmptySizes) {
    // With the exact word meet, a 200x100 picture would turn this 100x200 room into 5,80 to
    // 105,130. An unchanged rectangle therefore proves that the fit word was not taken, be it for
    // its case or for a blank.
    const WinRect room{5, 5, 105, 205};
    for (const char* fit : {"fill", "Meet", "MEET", " meet", "meet ", "scroll", "hidden", ""}) {
        WinRect r = room;
        MeetRect(r, QString::fromLatin1(fit), 200, 100);
        EXPECT_EQ(r, room) << fit;
    }
    // Each row has one side of zero or less, either in the room or in the picture; 50 to 10 is a
    // width of -40. The fit word is a valid meet, so only the size check can keep the rectangle as
    // it was.
    const struct {
        WinRect room;
        int pw, ph;
    } empty[] = {
        {{0, 0, 0, 100}, 10, 10},  {{0, 0, 100, 0}, 10, 10},  {{50, 0, 10, 100}, 10, 10},
        {{0, 0, 100, 100}, 0, 10}, {{0, 0, 100, 100}, 10, 0}, {{0, 0, 100, 100}, -10, 10},
    };
    for (const auto& c : empty) {
        WinRect r = c.room;
        MeetRect(r, QStringLiteral("meet"), c.pw, c.ph);
        EXPECT_EQ(r, c.room) << c.pw << "x" << c.ph;
    }
}

TEST(WinRect, RightAndBottomAreExclusiveAgainstQRect) {
    // QRect stores position and size, and its own right() would be 39 here, one less than 10 + 30.
    // WinRect's right is 40, so width is simply right minus left.
    const WinRect r = WinRect::fromQRect(QRect(10, 20, 30, 40));
    // The extra parentheses keep the commas of the brace list from being read as separate macro
    // arguments.
    EXPECT_EQ(r, (WinRect{10, 20, 40, 60}));
    EXPECT_EQ(r.toQRect(), QRect(10, 20, 30, 40));
}

// ---------------------------------------------------------------- screen colours

// A palette where every group and role has its own colour, so a wrong role shows.
QPalette DistinctPalette() {
    QPalette p;
    // Red encodes the group and green the role, so Text is (10,26,200) in the active group and
    // (11,26,200) in the disabled one. Blue is 200 throughout, which marks a colour as coming from
    // this palette.
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            p.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r), QColor(10 + g, 20 + r, 200));
    return p;
}

TEST(ScreenColor, SystemColoursTakeTheMatchingPaletteRole) {
    const QPalette p = DistinctPalette();
    // Each name goes through ParseColor first, so a row checks both the index behind the name and
    // the role chosen for that index. graytext and windowtext share the Text role and differ only
    // in the group.
    const struct {
        const char* name;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    } cases[] = {
        {"window", QPalette::Active, QPalette::Base},
        {"windowtext", QPalette::Active, QPalette::Text},
        {"btnface", QPalette::Active, QPalette::Button},
        {"btntext", QPalette::Active, QPalette::ButtonText},
        {"highlight", QPalette::Active, QPalette::Highlight},
        {"highlighttext", QPalette::Active, QPalette::HighlightedText},
        {"graytext", QPalette::Disabled, QPalette::Text},
        {"btnshadow", QPalette::Active, QPalette::Dark},
        {"btnhighlight", QPalette::Active, QPalette::Light},
        {"3ddkshadow", QPalette::Active, QPalette::Shadow},
        {"infobk", QPalette::Active, QPalette::ToolTipBase},
        {"infotext", QPalette::Active, QPalette::ToolTipText},
        {"hotlight", QPalette::Active, QPalette::Link},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenColor(ParseColor(QString::fromLatin1(c.name)), p), p.color(c.group, c.role))
            << c.name;

    // every named system colour comes from the palette
    for (quint32 index = 0; index <= 30; ++index) {
        // Index 25 is a gap in the system colours and has no palette role; its result is checked
        // after the loop.
        if (index == 25) continue;
        const QColor shown = ScreenColor(qint32(0xFF000000u | index), p);
        EXPECT_EQ(shown.blue(), 200) << "index " << index << " is not a palette colour";
    }
    // 0x19 is the skipped index 25, and 0xFE lies beyond the last index, 30. Both fall back to
    // black, whose blue of 0 could not pass for a palette colour.
    EXPECT_EQ(ScreenColor(qint32(0xFF000019), p), QColor(Qt::black));
    EXPECT_EQ(ScreenColor(qint32(0xFF0000FE), p), QColor(Qt::black));
}

TEST(ScreenColor, PlainSpecialAndInverse) {
    const QPalette p = DistinctPalette();
    EXPECT_EQ(ScreenColor(ParseColor(QStringLiteral("red")), p), QColor(255, 0, 0));
    // The digits after # are the value itself, with blue in the high byte, so #FF0000 shows as
    // blue, while the name red is 0x0000FF.
    EXPECT_EQ(ScreenColor(ParseColor(QStringLiteral("#FF0000")), p), QColor(0, 0, 255));
    EXPECT_EQ(ScreenColor(ParseColor(QStringLiteral("rgb(1,2,3)")), p), QColor(1, 2, 3));
    EXPECT_EQ(ScreenColor(clNone, p).alpha(), 0);
    EXPECT_EQ(ScreenColor(clDefault, p), p.color(QPalette::Base));
    // The optional third argument names the role that clDefault stands for; without it, that is
    // Base.
    EXPECT_EQ(ScreenColor(clDefault, p, QPalette::Text), p.color(QPalette::Text));
    // -1 is what ParseColor returns for a refused text, and it becomes an invalid QColor.
    // ColorValue turns an invalid colour back into -1.
    EXPECT_FALSE(ScreenColor(-1, p).isValid());

    // Only values with a zero top byte are used here, since these are plain colours that
    // ScreenColor converts without asking the palette.
    for (qint32 v : {0, 0xFFFFFF, 0x0000FF, 0x123456, 0xA4A0A0})
        EXPECT_EQ(ColorValue(ScreenColor(v, p)), v) << std::hex << v;
    EXPECT_EQ(ColorValue(QColor(255, 0, 0)), 0x0000FF);
    EXPECT_EQ(ColorValue(QColor::fromHsv(240, 255, 255)), 0xFF0000);  // any colour spec
    EXPECT_EQ(ColorValue(QColor()), -1);
}

}  // namespace
