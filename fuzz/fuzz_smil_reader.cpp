// Any bytes as a message's SMIL document, beside a text, a picture and a clip: the core reads,
// checks and describes it, or says why not, and what it gives stays within bounds. Built as a
// libFuzzer target; test_message_core replays the seeds and any kept input.

#include "common/message/check.h"
#include "common/message/message.h"
#include "common/message/source.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "the core broke a rule: %s\n", what);
    std::abort();
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    check(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size(), "cannot write a file");
}

// The folder of the message: the media once, the document for each input.
const QString& Folder() {
    static QTemporaryDir root;
    static const bool made = [] {
        check(root.isValid(), "no temporary folder");
        Write(root.filePath(QStringLiteral("a.txt")), "hello");
        // Enough of a JPEG for its size to be read: SOI, then a baseline frame header of 40x30.
        Write(root.filePath(QStringLiteral("b.jpg")),
              QByteArray::fromHex("ffd8ffc0000b080028001e01011100ffd9"));
        // An AMR file of one silent frame.
        Write(root.filePath(QStringLiteral("c.amr")), QByteArray("#!AMR\n") + QByteArray::fromHex("7c"));
        return true;
    }();
    static const QString path = made ? root.path() : QString();
    return path;
}

}  // namespace

int FuzzSmilReader(const uint8_t* data, size_t size) {
    const QString& folder = Folder();
    Write(folder + QStringLiteral("/smil.smil"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const mms::MessageSource source = mms::MessageSource::folder(
        folder, {QStringLiteral("smil.smil"), QStringLiteral("a.txt"), QStringLiteral("b.jpg"), QStringLiteral("c.amr")});
    const mms::Message m = mms::ReadMessage(source);
    check(m.size.width() >= 1 && m.size.height() >= 1 && m.size.width() <= mms::kMaxSide &&
              m.size.height() <= mms::kMaxSide,
          "a message size out of bounds");
    const int entries = int(source.entries().size());
    for (int i = 0; i < m.frames.size(); ++i) {
        check(m.frames[i].durationMs > 0, "a frame without time");
        for (const mms::Item& item : m.frames[i].items)
            check(item.entry >= -1 && item.entry < entries, "an item naming no entry");
        check(!mms::DescribeFrame(m, i).isEmpty(), "a frame without description");
    }
    // The order frames play in, repeats unrolled, names frames there are, a loop within it.
    const mms::Timeline order = mms::PlayingOrder(m);
    check(order.frames.size() <= mms::kMaxTimelineFrames + m.frames.size(),
          "a playing order beyond its bound");
    for (int f : order.frames) check(f >= 0 && f < m.frames.size(), "a playing order naming no frame");
    check((order.loopFrom < 0) == (order.loopTo < 0) && order.loopFrom <= order.loopTo &&
              order.loopTo <= order.frames.size(),
          "a loop outside the playing order");
    check(m.repeats.isEmpty() == mms::DescribeRepeats(m).isEmpty(), "repeats without description");
    for (const mms::Finding& f : m.findings)
        check(f.frame >= -1 && f.frame < m.frames.size() && !f.text.isEmpty(), "a finding out of bounds");
    const mms::CheckReport report = mms::CheckMessage(m, source);
    check(report.exitStatus() >= 0 && report.exitStatus() <= 2, "a check without status");
    check(!mms::FormatReport(report).isEmpty(), "an empty report");
    return 0;
}

#ifndef FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzSmilReader(data, size); }
#endif
