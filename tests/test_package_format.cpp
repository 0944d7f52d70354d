// The package layout: the writer's bytes, the walker's entries and its exact fault reports.
#include "common/package/package_files.h"
#include "common/package/package_format.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// "73 6D 00" -> the bytes, so fixtures read like a hex dump.
std::string hex(const char* text) {
    // Reading stops at the end of the text or at the first token that is not a hex number. Zero
    // bytes are kept because the result is a std::string with its own length.
    std::istringstream in(text);
    std::string out;
    unsigned byte;
    while (in >> std::hex >> byte) out.push_back(static_cast<char>(byte));
    return out;
}

// The byte-level example package: smil.smil (7 bytes), a.txt ("Hi"), an empty 图.jpg.
const std::string kExample =
    hex("73 6D 69 6C 2E 73 6D 69 6C 00 07 00 00 00 3C 73 6D 69 6C 2F 3E "
        "61 2E 74 78 74 00 02 00 00 00 48 69 "
        "CD BC 2E 6A 70 67 00 00 00 00 00");

TEST(PackageWriter, BuildsTheExamplePackageByteForByte) {
    package::Writer w;
    w.add("smil.smil", hex("3C 73 6D 69 6C 2F 3E"));
    w.add("a.txt", "Hi");
    w.add(hex("CD BC 2E 6A 70 67"), "");
    // An entry takes its name, a 0 byte, four length bytes and its content: 9+1+4+7 = 21, 5+1+4+2
    // = 12 and 6+1+4+0 = 11, together 44.
    ASSERT_EQ(w.size(), 44u);
    EXPECT_EQ(std::string(w.bytes()), kExample);
}

TEST(PackageWriter, LengthFieldIsLittleEndianAndContentMayHoldZeros) {
    package::Writer w;
    // 0x0201 is 513, so the two low length bytes differ and show their order: 01 02 00 00. The 'z'
    // sits at index 512, the last byte, behind 512 zeros, so content cut at a zero would be
    // noticed.
    std::string content(0x0201, '\0');
    content[0x0200] = 'z';
    w.add("n", content);
    const std::string bytes(w.bytes());
    EXPECT_EQ(bytes.substr(0, 6), hex("6E 00 01 02 00 00"));
    EXPECT_EQ(bytes.substr(6), content);
}

TEST(PackageWriter, FilledEntryEqualsCopiedEntry) {
    package::Writer copied, filled;
    copied.add("x.bin", "abc");
    copied.add("y", "");
    // addUninitialized writes the head and hands back room for the content, which the caller has
    // to fill. Here that happens before the next entry is added.
    char* room = filled.addUninitialized("x.bin", 3);
    std::memcpy(room, "abc", 3);
    // With size 0 there is nothing to fill, so the returned pointer is not used.
    filled.addUninitialized("y", 0);
    EXPECT_EQ(filled.bytes(), copied.bytes());
}

// An entry given in pieces, its length known only at its end, is the entry add() writes: with its
// head still in the writer's buffer and with it already in the file (content past the buffer).
TEST(PackageFile, EntryInPiecesIsTheEntryAddWrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.tms");
    std::string large(std::size_t(3) << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = char(i * 7 + i / 4099);
    for (const std::string& content : {std::string(), std::string("abc"), large}) {
        SCOPED_TRACE(content.size());
        package::PackageFile file(path);
        file.add("a.txt", "Hi");
        file.addPieces("b.jpg", [&](const package::PackageFile::Put& put) {
            for (std::size_t at = 0; at < content.size(); at += 4096)
                put(std::string_view(content).substr(at, 4096));
        });
        file.add("c", "z");
        file.commit();
        package::Writer whole;
        whole.add("a.txt", "Hi");
        whole.add("b.jpg", content);
        whole.add("c", "z");
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().toStdString() == std::string(whole.bytes()));
        EXPECT_EQ(file.size(), whole.size());
    }
}

TEST(PackageWriter, RefusesWhatNoReaderCouldTakeBackAndAppendsNothing) {
    struct Case {
        const char* what;
        std::string name;
        std::size_t size;
    };
    const Case cases[] = {
        {"empty name", "", 1},
        {"name with a 0 byte", std::string("a\0b", 3), 1},
        {"content over 2,147,483,647 bytes", "big.bin", package::kMaxContent + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        package::Writer w;
        // An entry is already present, so the comparison below shows that a refused call leaves
        // earlier bytes alone and adds no partial head.
        w.add("first", "1");
        const std::string before(w.bytes());
        // This call takes only a size, so the oversized case needs no content of more than 2 GiB
        // in the test.
        EXPECT_THROW(w.addUninitialized(c.name, c.size), std::logic_error);
        EXPECT_EQ(std::string(w.bytes()), before);
    }
}

TEST(PackageWalker, ReadsTheExamplePackageBack) {
    const package::Contents got = package::walk(kExample);
    EXPECT_FALSE(got.error) << package::describe(got.error);
    ASSERT_EQ(got.entries.size(), 3u);
    struct Want {
        std::string name, content;
        std::size_t offset, contentOffset;
    };
    // Offsets add up from the entry sizes: the first content starts at 9+1+4 = 14 (0x0E), the
    // second entry at 14+7 = 21 (0x15), its content at 21+5+1+4 = 31 (0x1F). The empty last
    // content starts at 44 (0x2C), which is the package's size.
    const Want want[] = {
        {"smil.smil", hex("3C 73 6D 69 6C 2F 3E"), 0x00, 0x0E},
        {"a.txt", "Hi", 0x15, 0x1F},
        {hex("CD BC 2E 6A 70 67"), "", 0x21, 0x2C},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.entries[i].name, want[i].name);
        EXPECT_EQ(got.entries[i].content, want[i].content);
        EXPECT_EQ(got.entries[i].offset, want[i].offset);
        EXPECT_EQ(got.entries[i].contentOffset, want[i].contentOffset);
    }
}

TEST(PackageWalker, EmptyPackageHasNoEntriesAndNoError) {
    package::Walker walker{std::string_view()};
    package::Entry e;
    // next returns false both at the regular end and at a fault; error() tells the two apart.
    EXPECT_FALSE(walker.next(e));
    EXPECT_FALSE(walker.error());
    EXPECT_EQ(walker.position(), 0u);
}

TEST(PackageWalker, YieldsAnEmptyNameForTheReaderToJudge) {
    // Five zero bytes are an empty name's terminator and a length of 0. The writer refuses such a
    // name, but the walker does not count it as a format fault.
    const package::Contents got = package::walk(hex("00 00 00 00 00"));
    EXPECT_FALSE(got.error);
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_TRUE(got.entries[0].name.empty());
}

TEST(PackageWalker, ReturnsWhatTheWriterWrote) {
    package::Writer w;
    // The explicit length of 4 is needed because the literal holds zero bytes and would otherwise
    // end at the first.
    const std::string binary("\0\xFF\0\x01", 4);
    w.add("smil.smil", "<smil/>");
    w.add("same", "first");
    w.add("empty", "");
    // A repeated name is a separate entry: both come back, in the order written, with their own
    // content.
    w.add("same", binary);
    const package::Contents got = package::walk(w.bytes());
    EXPECT_FALSE(got.error);
    ASSERT_EQ(got.entries.size(), 4u);
    EXPECT_EQ(got.entries[1].name, "same");
    EXPECT_EQ(got.entries[1].content, "first");
    EXPECT_EQ(got.entries[2].name, "empty");
    EXPECT_EQ(got.entries[2].content, "");
    EXPECT_EQ(got.entries[3].name, "same");
    EXPECT_EQ(got.entries[3].content, binary);
}

// A good first entry ("a", "Hi", 8 bytes) followed by broken bytes locates faults past offset 0.
const std::string kGood = hex("61 00 02 00 00 00 48 69");

// goodEntries is how many entries come out before the fault. entry is the offset where the broken
// entry starts, at the offset of the part that is wrong, and available the bytes from there to the
// end. length is the decoded length field, or 0 when the fault comes before it could be read.
struct FaultCase {
    const char* what;
    std::string bytes;
    std::size_t goodEntries;
    package::Fault fault;
    std::size_t entry, at;
    std::int64_t length;
    std::size_t available;
};

class PackageWalkerFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PackageWalkerFault, StopsAtTheBrokenEntryAndSaysWhereAndWhy) {
    const FaultCase& c = GetParam();
    const package::Contents got = package::walk(c.bytes);
    EXPECT_EQ(got.entries.size(), c.goodEntries);
    EXPECT_EQ(got.error.fault, c.fault);
    EXPECT_EQ(got.error.entry, c.entry);
    EXPECT_EQ(got.error.at, c.at);
    EXPECT_EQ(got.error.length, c.length);
    EXPECT_EQ(got.error.available, c.available);
    // The message has to name the position in decimal, for example "第14字节" when at is 14.
    EXPECT_NE(package::describe(got.error).find("第" + std::to_string(c.at) + "字节"), std::string::npos)
        << package::describe(got.error);
}

using package::Fault;
// Take "content one byte short": the good entry fills bytes 0 to 7, the name and its terminator 8
// and 9, the length field 10 to 13. Content would start at 14, where 3 bytes are announced and 2
// remain, hence 8, 14, 3, 2. Lengths are read as signed 32-bit values, so FF FF FF FF is -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageWalkerFault,
    ::testing::Values(
        FaultCase{"name without terminator", hex("61 2E 74 78 74"), 0, Fault::NameUnterminated, 0, 0, 0, 5},
        FaultCase{"bytes after the last entry", kGood + "xy", 1, Fault::NameUnterminated, 8, 8, 0, 2},
        FaultCase{"terminator is the last byte", kGood + hex("62 00"), 1, Fault::LengthCutOff, 8, 10, 0, 0},
        FaultCase{"length field cut off", kGood + hex("62 00 01 00"), 1, Fault::LengthCutOff, 8, 10, 0, 2},
        FaultCase{"length -1", hex("62 00 FF FF FF FF 00"), 0, Fault::NegativeLength, 0, 2, -1, 5},
        FaultCase{"length -2^31", kGood + hex("62 00 00 00 00 80"), 1, Fault::NegativeLength, 8, 10,
                  -2147483648LL, 4},
        FaultCase{"content one byte short", kGood + hex("62 00 03 00 00 00 41 42"), 1, Fault::ContentPastEnd,
                  8, 14, 3, 2},
        FaultCase{"largest length, tiny package", hex("62 00 FF FF FF 7F 41"), 0, Fault::ContentPastEnd, 0, 6,
                  2147483647, 1}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        // Test names may hold only letters, digits and underscores and must differ within the
        // suite, so a new case needs a text that stays distinct after the replacement. The cast
        // matters because isalnum is undefined for negative char values.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(PackageWalker, StaysStoppedAfterAFault) {
    const std::string bytes = kGood + hex("62 00 01");
    package::Walker walker(bytes);
    package::Entry e;
    ASSERT_TRUE(walker.next(e));
    EXPECT_EQ(walker.position(), 8u);
    EXPECT_FALSE(walker.next(e));
    EXPECT_FALSE(walker.next(e));
    EXPECT_EQ(walker.error().fault, Fault::LengthCutOff);
    // The position stays at the start of the broken entry, 8, not at the length field at 10 where
    // the fault lies.
    EXPECT_EQ(walker.position(), 8u);
}

// Bytes from memory in pieces of a fixed size, as a file read in small steps gives them; `cut`
// makes the source end early, as a file that shrank does.
class Pieces : public package::Source {
public:
    // Keeps a view, not a copy, so the bytes must outlive this object. The default cut leaves them
    // whole.
    Pieces(std::string_view bytes, std::size_t piece, std::size_t cut = std::string::npos)
        : bytes_(bytes.substr(0, cut)), piece_(piece) {}
    std::size_t read(char* to, std::size_t max) override {
        // at_ can lie past the end after a skip; the inner min keeps the unsigned subtraction from
        // wrapping, so the count becomes 0, which signals the end.
        const std::size_t n = std::min({max, piece_, bytes_.size() - std::min(at_, bytes_.size())});
        std::memcpy(to, bytes_.data() + at_, n);
        at_ += n;
        read_ += n;
        return n;
    }
    // False leaves the position unchanged, and the walker has to read the bytes instead. A
    // successful skip does not look at the end of the data and does not count towards bytesRead().
    bool skip(std::size_t count) override {
        if (!seekable) return false;
        at_ += count;
        return true;
    }
    bool seekable = false;
    std::size_t bytesRead() const { return read_; }

private:
    std::string_view bytes_;
    std::size_t piece_, at_ = 0, read_ = 0;
};

// The streaming walk finds exactly what the in-memory walk finds, whatever the read sizes.
TEST(PackageStreamWalker, FindsWhatTheWalkerFinds) {
    package::Writer big;
    // The content is 204803 bytes, far more than the 4109-byte chunk below, so it takes many
    // reads. The differing tail shows whether the last bytes arrive.
    big.add("big.bin", std::string(200 * 1024, 'b') + "end");
    big.add("after", "x");
    std::vector<std::string> inputs = {kExample, std::string(big.bytes()), kGood + hex("62 00 01"),
                                       kGood + hex("62 00 FF FF FF FF 00"), kGood + "xy"};
    // Cuts the example at each length from 0 to 43. Cuts at 0, 21 and 33 fall between entries and
    // give a shorter but valid package; the others end inside an entry.
    for (std::size_t cut = 0; cut < kExample.size(); ++cut) inputs.push_back(kExample.substr(0, cut));
    for (const std::string& bytes : inputs) {
        const package::Contents want = package::walk(bytes);
        // Pieces of 1 byte split the length fields, pieces of 7 put breaks at shifting places, and
        // 1 MiB is more than the largest input.
        for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(1) << 20}) {
            SCOPED_TRACE(std::to_string(bytes.size()) + " bytes in pieces of " + std::to_string(piece));
            Pieces source(bytes, piece);
            package::StreamWalker walker(source, bytes.size());
            package::EntryHead head;
            std::size_t i = 0;
            while (walker.next(head)) {
                // Checked before indexing, as a walker that yields too many entries would read
                // past the expected list.
                ASSERT_LT(i, want.entries.size());
                const package::Entry& e = want.entries[i++];
                EXPECT_EQ(head.name, e.name);
                EXPECT_EQ(head.offset, e.offset);
                EXPECT_EQ(head.contentOffset, e.contentOffset);
                std::string content, chunk(4096 + 13, '\0');
                // readContent returns 0 at the end of this entry's content, which ends the loop
                // without touching the next entry.
                while (std::size_t n = walker.readContent(chunk.data(), chunk.size()))
                    content.append(chunk, 0, n);
                EXPECT_EQ(content, e.content);
            }
            // The loop alone would not notice missing entries.
            EXPECT_EQ(i, want.entries.size());
            EXPECT_EQ(walker.error().fault, want.error.fault);
            EXPECT_EQ(walker.error().entry, want.error.entry);
            EXPECT_EQ(walker.error().at, want.error.at);
            EXPECT_EQ(walker.error().length, want.error.length);
            EXPECT_EQ(walker.error().available, want.error.available);
        }
    }
}

TEST(PackageStreamWalker, SkipsUnreadContentAndCutsOverlongNames) {
    package::Writer w;
    // The name is 10 bytes over what the stream walker keeps. It must still read past the rest of
    // it to find the terminator, or the length and the next entry would be wrong.
    w.add(std::string(package::kMaxStreamName + 10, 'n'), "skipped");
    w.add("b", "read");
    Pieces source(w.bytes(), 1000);
    package::StreamWalker walker(source, w.size());
    package::EntryHead head;
    ASSERT_TRUE(walker.next(head));
    EXPECT_TRUE(head.nameCut);
    EXPECT_EQ(head.name, std::string(package::kMaxStreamName, 'n'));
    EXPECT_EQ(head.length, 7u);
    // Nothing was read from the first entry's content, so next itself has to get past those 7
    // bytes.
    ASSERT_TRUE(walker.next(head));
    EXPECT_FALSE(head.nameCut);
    EXPECT_EQ(head.name, "b");
    EXPECT_FALSE(walker.next(head));
    EXPECT_FALSE(walker.error());
}

// Content nobody reads is passed over where the source can, so that listing a package of large
// files reads little more than their heads; the entries and faults are those of the whole walk.
TEST(PackageStreamWalker, PassesOverUnreadContentWhereTheSourceCan) {
    package::Writer w;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) w.add(name, std::string(1 << 20, 'x'));
    // Three contents of 1 MiB each are followed by an entry with length -1. The fault is reported
    // at the right offset only if the skipped bytes are counted in the position.
    const std::string bytes = std::string(w.bytes()) + hex("62 00 FF FF FF FF 00");
    const package::Contents want = package::walk(bytes);
    Pieces source(bytes, 4096);
    // Has to be set before the walk, since skip looks at it on each call.
    source.seekable = true;
    package::StreamWalker walker(source, bytes.size());
    package::EntryHead head;
    std::size_t i = 0;
    while (walker.next(head)) {
        ASSERT_LT(i, want.entries.size());
        EXPECT_EQ(head.name, want.entries[i].name);
        EXPECT_EQ(head.contentOffset, want.entries[i++].contentOffset);
    }
    EXPECT_EQ(i, want.entries.size());
    EXPECT_EQ(walker.error().fault, want.error.fault);
    EXPECT_EQ(walker.error().at, want.error.at);
    // The package is over 3 MiB, so this limit holds only if the contents are skipped. At 4096
    // bytes a piece, it leaves room for fewer than 16 full reads.
    EXPECT_LT(source.bytesRead(), std::size_t(64 * 1024));
}

// A source that ends before the size it was walked with is no format fault but a read failure.
TEST(PackageStreamWalker, SourceEndingEarlyThrows) {
    // The data ends inside the first name at 3, inside the first length field (bytes 10 to 13) at
    // 12, and inside the second entry's length field (bytes 27 to 30) at 30, after one entry has
    // been read whole.
    for (std::size_t cut : {std::size_t(3), std::size_t(12), std::size_t(30)}) {
        SCOPED_TRACE(cut);
        Pieces source(kExample, 5, cut);
        package::StreamWalker walker(source, kExample.size());
        package::EntryHead head;
        char buf[64];
        // The walker is told the full 44 bytes, so it expects more than the source gives. Contents
        // are drained as well, so the exception may come from either call.
        EXPECT_THROW(
            {
                while (walker.next(head))
                    while (walker.readContent(buf, sizeof buf)) {
                    }
            },
            package::SourceEnded);
    }
}

}  // namespace
