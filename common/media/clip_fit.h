#pragma once
// One video or audio file of a message on its way under a size budget: converted to a phone format
// when the budget's content class does not carry it, then at lower bit rates, frame rates and
// picture sizes, each step an encoding from the original, kept only when it saves bytes.

#include "common/media/clip.h"
#include "common/message/message.h"
#include "common/picture/fit_report.h"

#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

namespace media {

// The steps of the fit in the order it takes them; pictures and clips each have their own.
enum class FitPhase { Convert, ToRegion, Bitrate, Quality, FrameRate, Size, BelowRegion, Trim, Done };

// The frame rates a video steps down through.
constexpr int kFrameRates[] = {15, 10, 7, 5};

// The fewest bits a pixel of a frame gets: below this H.263 and MPEG-4 at their coarsest quantiser
// spend more than they are given, and the picture is blocks.
constexpr double kFloorBitsPerPixel = 0.04;

// The H.263 size for a video of `source` display size shown in `rooms` (region size and fit): the
// largest that fits inside every region, yet no larger than the smallest that covers the video
// as the largest region shows it; the smallest size when no region is given or none fits.
QSize ChooseFrameSize(QSize source, const std::vector<std::pair<QSize, mms::Fit>>& rooms);

class ClipFit {
public:
    // Probes the file of `entry`; throws mms::MessageError naming it when it cannot be read or has
    // no length, or when the conversion module cannot be loaded. `mpeg4`: the budget's class
    // carries MPEG-4 Part 2 video, which then replaces H.263 (an H.263 clip stays H.263).
    ClipFit(const mms::MessageSource& source, int entry, mms::ItemKind kind,
            const std::vector<std::pair<QSize, mms::Fit>>& rooms, bool mpeg4, bool trim);

    const QString& name() const { return name_; }
    qint64 bytes() const { return changed_ ? best_.size() : before_; }
    bool changed() const { return changed_; }
    const QByteArray& result() const { return best_; }
    FitPhase phase() const { return phase_; }
    bool isVideo() const { return kind_ == mms::ItemKind::Video; }
    // What the clip holds, and what a conversion of it is made with before the budget asks for less.
    const ClipInfo& info() const { return info_; }
    const Conversion& planned() const { return current_; }
    // Told how far each encoding has come; when it answers false, the encoding throws Cancelled.
    void setProgress(ConvertProgress progress) { progress_ = std::move(progress); }

    // The bytes the next step saves with the package `gap` bytes over the budget (0 or less when
    // it saves nothing); the step is encoded once for each gap. Throws mms::MessageError when the
    // encoding fails.
    qint64 nextSaving(qint64 gap);
    // Takes the next step when it saves bytes (a conversion always), and moves on.
    void advance();
    // Said when the package is still `gap` bytes over: the length at which this clip would close
    // it at its current settings (0 when no length would).
    void finish(qint64 gap);

    mms::ClipFit report() const;

private:
    Conversion planFor(qint64 gap) const;
    QByteArray encode(const Conversion& c) const;
    int floorBitrate(const Conversion& c) const;
    QString describe(const Conversion& c) const;

    QString name_;
    mms::ItemKind kind_;
    qint64 before_;
    bool trim_;
    const ClipModule& module_;
    QTemporaryDir dir_;
    QString input_;  // the original on disk
    ClipInfo info_;
    ConvertProgress progress_;

    FitPhase phase_ = FitPhase::Convert;
    Conversion current_;  // what the best bytes were made with
    QByteArray best_;
    bool changed_ = false;
    int bitrateSteps_ = 0;
    int fpsIndex_ = 0, sizeIndex_ = 0;  // the steps tried so far
    std::optional<std::pair<Conversion, QByteArray>> next_;
    qint64 nextGap_ = -1;
    qint64 fitsAtMs_ = -1;
};

}  // namespace media
