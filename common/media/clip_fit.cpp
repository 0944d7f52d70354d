/*
 * Shrinks one clip of a message in steps towards a size the caller gives as a gap, the bytes still
 * to be saved. The constructor probes the clip and picks the first settings. nextSaving then
 * encodes a trial for the current phase and keeps it in next_, and advance adopts or drops that
 * trial and moves phase_ on. Video goes through bit rate, frame rate, picture size and trimming,
 * sound through bit rate and trimming, each after a conversion if the format calls for one. finish
 * and report only work out figures for the user.
 */
#include "common/media/clip_fit.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace media {

namespace {

// Bytes an AMR-NB frame of 20 ms takes in the storage format, by kAmrRates.
constexpr int kAmrFrameBytes[] = {32, 27, 21, 20, 18, 16, 14, 13};
// The rates run downwards, so the last index is the lowest rate.
constexpr int kLowestAmr = int(std::size(kAmrRates)) - 1;

// Video bit rates a conversion starts from: what H.263's levels for each size allow.
int startBitrate(QSize size) { return size.width() >= 352 ? 256000 : size.width() >= 176 ? 64000 : 48000; }

// The 3GP file's own bytes besides the frames: its header, and a table row for each frame.
qint64 containerBytes(qint64 lengthMs, const Conversion& c) {
    if (c.codec == Codec::Amr) return 6;
    // 12 bytes for each picture and 4 for each of the 50 sound frames a second: 10 s at 15 fps
    // with sound take 1024 + 3800 = 4824 bytes.
    return 1024 + lengthMs * (12 * c.fps + (c.sound ? 4 * 50 : 0)) / 1000;
}

}  // namespace

// Takes the largest phone size that fits every room, then a smaller one if that already covers
// what the largest room shows. A 100x80 video in a 176x144 room gets 128x96. An empty room sets no
// limit.
QSize ChooseFrameSize(QSize source, const std::vector<std::pair<QSize, mms::Fit>>& rooms) {
    QSize largest;
    for (const auto& [room, fit] : rooms)
        if (room.width() * room.height() > largest.width() * largest.height()) largest = room;
    if (largest.isEmpty()) return kFrameSizes[1];
    // The smallest size stands when none fits every room.
    int chosen = int(std::size(kFrameSizes)) - 1;
    for (int i = 0; i < int(std::size(kFrameSizes)); ++i)
        if (std::all_of(rooms.begin(), rooms.end(), [&](const auto& r) {
                return r.first.isEmpty() || (kFrameSizes[i].width() <= r.first.width() &&
                                             kFrameSizes[i].height() <= r.first.height());
            })) {
            chosen = i;
            break;
        }
    // Without a known picture size there is nothing to compare, so the rooms alone decide.
    if (source.isEmpty()) return kFrameSizes[chosen];
    // What the largest region shows of the video, never more than the video has.
    const double scale =
        std::min({1.0, double(largest.width()) / source.width(), double(largest.height()) / source.height()});
    const QSize shown(int(std::ceil(source.width() * scale)), int(std::ceil(source.height() * scale)));
    // Runs from the smallest size up and stops short of `chosen`, so the result never outgrows the
    // rooms.
    for (int i = int(std::size(kFrameSizes)) - 1; i > chosen; --i)
        if (kFrameSizes[i].width() >= shown.width() && kFrameSizes[i].height() >= shown.height())
            return kFrameSizes[i];
    return kFrameSizes[chosen];
}

// Probes but converts nothing yet. The module is loaded in the initialiser list, so a program
// without it throws before the entry is copied out. Failures found in the body carry the clip's
// name.
ClipFit::ClipFit(const mms::MessageSource& source, int entry, mms::ItemKind kind,
                 const std::vector<std::pair<QSize, mms::Fit>>& rooms, bool mpeg4, bool trim)
    : name_(source.entries()[std::size_t(entry)].name),
      kind_(kind),
      before_(source.entries()[std::size_t(entry)].size),
      trim_(trim),
      module_(LoadClipModule()) {
    const auto fail = [this](const QString& reason) {
        throw mms::MessageError(QStringLiteral("%1: %2").arg(name_, reason));
    };
    if (!dir_.isValid()) fail(QStringLiteral("no room for the conversion: %1").arg(dir_.errorString()));
    input_ = source.filePath(entry);
    if (input_.isEmpty()) {
        // GStreamer reads files: the entry is copied out a piece at a time.
        input_ = dir_.filePath(QStringLiteral("in"));
        // Closed at the end of this block, which flushes the copy before the probe opens it.
        QFile out(input_);
        if (!out.open(QIODevice::WriteOnly))
            fail(QStringLiteral("no room for the conversion: %1").arg(out.errorString()));
        QByteArray piece;
        constexpr qint64 kPiece = 1 << 20;
        for (qint64 at = 0; at < before_; at += kPiece) {
            source.read(entry, at, std::min(kPiece, before_ - at), piece);
            if (out.write(piece) != piece.size())
                fail(QStringLiteral("no room for the conversion: %1").arg(out.errorString()));
        }
    }
    QString error;
    if (!module_.probe(input_, info_, error)) fail(error);
    if (isVideo() && info_.video.isEmpty())
        fail(QStringLiteral("holds no video, only %1").arg(info_.describe()));

    // What phones of the class take stays as it is until the budget asks for less.
    // An AMR file is a bare stream, its own container as GStreamer reads it.
    const bool amrFile = info_.video.isEmpty() && info_.audio == u"AMR-NB" &&
                         (info_.container == u"AMR" || info_.container == info_.audio);
    const bool phoneVideo = (info_.container == u"3GP" || info_.container == u"MP4") &&
                            (info_.video == u"H.263" || (mpeg4 && info_.video == u"MPEG-4")) &&
                            (info_.audio.isEmpty() || info_.audio == u"AMR-NB");
    // A clip already in H.263 keeps that codec even where MPEG-4 is allowed.
    current_.codec = !isVideo() ? Codec::Amr : mpeg4 && info_.video != u"H.263" ? Codec::Mpeg4 : Codec::H263;
    if (isVideo()) {
        current_.size = ChooseFrameSize(info_.size, rooms);
        sizeIndex_ = int(std::find(std::begin(kFrameSizes), std::end(kFrameSizes), current_.size) -
                         std::begin(kFrameSizes));
        // Steps down to a rate the clip really has. The 0.01 lets a clip of 14.995 fps keep a rate
        // of 15; an unknown rate (0) leaves the index alone.
        while (fpsIndex_ + 1 < int(std::size(kFrameRates)) && info_.fps > 0 &&
               kFrameRates[fpsIndex_] > info_.fps + 0.01)
            ++fpsIndex_;
        current_.fps = kFrameRates[fpsIndex_];
        current_.sound = !info_.audio.isEmpty();
        // As the largest region shows it.
        const auto largest = std::max_element(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) {
            return a.first.width() * a.first.height() < b.first.width() * b.first.height();
        });
        current_.fit = largest == rooms.end() ? mms::Fit::Meet : largest->second;
        // The clip's own bits a second less the sound: 1000000 bytes over 40000 ms are 200000,
        // less 12200 leaves 187800. Taking the smaller of this and the starting rate avoids
        // spending more than the source did.
        const qint64 own = before_ * 8000 / info_.lengthMs - (current_.sound ? kAmrRates[0] : 0);
        current_.videoBitrate =
            int(std::max<qint64>(floorBitrate(current_), std::min<qint64>(startBitrate(current_.size), own)));
    }
    // A clip phones already take skips the conversion, so its bytes stay untouched unless a later
    // trial is smaller.
    phase_ = (isVideo() ? phoneVideo : amrFile) ? FitPhase::Bitrate : FitPhase::Convert;
}

// Falls with picture size and frame rate, which is why those phases can save more once the bit
// rate has reached its floor.
int ClipFit::floorBitrate(const Conversion& c) const {
    return int(kFloorBitsPerPixel * c.size.width() * c.size.height() * c.fps);
}

// Works out the settings of the next trial, aimed at bytes() - gap, and changes no state. The
// first conversion ignores the gap.
Conversion ClipFit::planFor(qint64 gap) const {
    Conversion c = current_;
    if (phase_ == FitPhase::Convert) return c;
    // The next index exists here and for the size below, because advance leaves either phase when
    // its table has no further entry.
    if (phase_ == FitPhase::FrameRate) c.fps = kFrameRates[fpsIndex_ + 1];
    if (phase_ == FitPhase::Size) c.size = kFrameSizes[sizeIndex_ + 1];
    const qint64 length = c.lengthMs >= 0 ? c.lengthMs : info_.lengthMs;
    const qint64 target = bytes() - gap;
    if (phase_ == FitPhase::Trim) {
        const qint64 own = containerBytes(length, c);
        // Keeps the share of the length that the target pays for, rounded down to 100 ms. AMR
        // sound of 20000 ms and 32006 bytes with a gap of 15900 gives 20000 * 16100 / 32000 =
        // 10062, so 10000. Zero means that nothing would be left.
        c.lengthMs =
            target <= own ? 0 : length * (target - own) / std::max<qint64>(1, bytes() - own) / 100 * 100;
        return c;
    }
    // The bit rate that spends what the budget leaves this clip over its length.
    const qint64 bits = std::max<qint64>(0, target - containerBytes(length, c)) * 8000 / length;
    // Sound is sized by whole 20 ms frames: 20000 ms are 1000 frames, so a target of 20000 bytes
    // passes over 20006 at 7400 bits a second and settles on 18006 at 6700. The lowest rate is
    // taken even if it is still too big.
    if (!isVideo()) {
        while (c.amrRate < kLowestAmr && 6 + length / 20 * kAmrFrameBytes[c.amrRate] > target) ++c.amrRate;
        return c;
    }
    // Sound gives up rate only while the picture would otherwise fall below this floor.
    const int floor = floorBitrate(c);
    while (c.sound && c.amrRate < kLowestAmr && bits - kAmrRates[c.amrRate] < floor) ++c.amrRate;
    // The current rate is the ceiling, so a trial does not raise it above that unless the floor is
    // higher; the inner max keeps the bounds in the order std::clamp requires.
    c.videoBitrate = int(std::clamp<qint64>(bits - (c.sound ? kAmrRates[c.amrRate] : 0), floor,
                                            std::max(floor, current_.videoBitrate)));
    return c;
}

// Reads input_ each time, not the last result, so losses do not add up over the trials. They share
// one output path, and only the returned bytes are kept.
QByteArray ClipFit::encode(const Conversion& c) const {
    const QString out = dir_.filePath(QStringLiteral("out"));
    QString error;
    if (!module_.convert(input_, out, c, progress_, error)) {
        // A false return without a reason means the progress hook stopped it, which callers can
        // tell from a failure by the type.
        if (error.isEmpty()) throw Cancelled();
        throw mms::MessageError(QStringLiteral("%1: %2").arg(name_, error));
    }
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        throw mms::MessageError(QStringLiteral("%1: cannot be converted: %2").arg(name_, file.errorString()));
    return file.readAll();
}

// Returns what the next step would save and leaves its result for advance. 0 can mean that the
// phase has nothing to offer; a first conversion may come out larger and give a negative number.
qint64 ClipFit::nextSaving(qint64 gap) {
    if (phase_ == FitPhase::Done) return 0;
    // Encoding is slow, so asking again with the same gap reuses the trial.
    if (next_ && nextGap_ == gap) return bytes() - next_->second.size();
    Conversion c = planFor(gap);
    // Codec, fit and sound are not compared because planFor leaves them as they are.
    const auto same = [](const Conversion& a, const Conversion& b) {
        return a.amrRate == b.amrRate && a.size == b.size && a.fps == b.fps &&
               a.videoBitrate == b.videoBitrate && a.lengthMs == b.lengthMs;
    };
    next_.reset();
    nextGap_ = gap;
    // A first conversion runs even with unchanged settings, since it is the format that has to
    // change. In other phases next_ stays empty, which tells advance that no step was made.
    if (phase_ != FitPhase::Convert && (same(c, current_) || c.lengthMs == 0)) return 0;
    QByteArray bytes = encode(c);
    // Encoders miss a bit rate by some per cent; once more with the miss taken off.
    const qint64 target = this->bytes() - gap;
    if (isVideo() && phase_ != FitPhase::Convert && phase_ != FitPhase::Trim && bytes.size() > target &&
        c.videoBitrate > floorBitrate(c)) {
        // A trial of 110000 bytes at 64000 bits a second against a target of 100000 is repeated at
        // 56436; the 0.97 leaves a margin.
        c.videoBitrate =
            std::max(floorBitrate(c), int(c.videoBitrate * (double(target) / bytes.size()) * 0.97));
        bytes = encode(c);
    }
    next_.emplace(c, std::move(bytes));
    return this->bytes() - next_->second.size();
}

// Ends the current phase's step. A first conversion is adopted even if it grew, because later
// phases build on its format; other trials must be smaller than what is held.
void ClipFit::advance() {
    if (next_ && (phase_ == FitPhase::Convert || next_->second.size() < bytes())) {
        current_ = next_->first;
        best_ = std::move(next_->second);
        changed_ = true;
    }
    // Noted before the reset, which keeps this trial from being counted in the next phase.
    const bool stepped = bool(next_);
    next_.reset();
    switch (phase_) {
        case FitPhase::Convert:
            phase_ = FitPhase::Bitrate;
            break;
        case FitPhase::Bitrate:
            // A second step only when the first one fell short of its aim.
            if (!stepped || ++bitrateSteps_ >= 2) phase_ = isVideo() ? FitPhase::FrameRate : FitPhase::Trim;
            break;
        case FitPhase::FrameRate:
            // Moves on even when the trial was dropped, so the next one tries a lower rate instead
            // of the same one.
            ++fpsIndex_;
            break;
        case FitPhase::Size:
            ++sizeIndex_;
            break;
        case FitPhase::Trim:
            phase_ = FitPhase::Done;
            break;
        default:
            break;
    }
    // These three tests must stay in this order: one call can then pass from a used-up frame rate
    // through size and trimming to Done.
    if (phase_ == FitPhase::FrameRate && fpsIndex_ + 1 >= int(std::size(kFrameRates)))
        phase_ = FitPhase::Size;
    if (phase_ == FitPhase::Size && sizeIndex_ + 1 >= int(std::size(kFrameSizes))) phase_ = FitPhase::Trim;
    // A length already set means the clip was cut once, and it is not cut again.
    if (phase_ == FitPhase::Trim && (!trim_ || current_.lengthMs >= 0)) phase_ = FitPhase::Done;
}

// For a clip still `gap` bytes too big: estimates the length at which it would fit, by the same
// sum as the trim phase, but cuts nothing. The figure only goes into the report.
void ClipFit::finish(qint64 gap) {
    if (gap <= 0) return;
    const qint64 length = current_.lengthMs >= 0 ? current_.lengthMs : info_.lengthMs;
    const qint64 own = containerBytes(length, current_);
    const qint64 target = bytes() - gap;
    fitsAtMs_ = target <= own ? 0 : length * (target - own) / std::max<qint64>(1, bytes() - own) / 100 * 100;
}

// Describes the settings, not a probed file: "H.263/AMR-NB 3GP 176x144 15 fps".
QString ClipFit::describe(const Conversion& c) const {
    if (c.codec == Codec::Amr) return QStringLiteral("AMR-NB");
    return QStringLiteral("%1%2 3GP %3x%4 %5 fps")
        .arg(c.codec == Codec::H263 ? QStringLiteral("H.263") : QStringLiteral("MPEG-4"),
             c.sound ? QStringLiteral("/AMR-NB") : QString())
        .arg(c.size.width())
        .arg(c.size.height())
        .arg(c.fps);
}

mms::ClipFit ClipFit::report() const {
    mms::ClipFit r;
    r.name = name_;
    r.before = before_;
    r.after = bytes();
    r.from = info_.describe() +
             (info_.fps > 0 ? QStringLiteral(" %1 fps").arg(std::round(info_.fps * 100) / 100) : QString());
    // Without an adopted trial the clip is still the original, so current_ would describe a
    // conversion that never took place.
    r.to = changed_ ? describe(current_) : r.from;
    r.lengthMs = info_.lengthMs;
    r.afterMs = current_.lengthMs >= 0 ? current_.lengthMs : info_.lengthMs;
    r.bitrateBefore = before_ * 8000 / info_.lengthMs;
    r.bitrateAfter = r.after * 8000 / std::max<qint64>(1, r.afterMs);
    r.fitsAtMs = fitsAtMs_;
    return r;
}

}  // namespace media
