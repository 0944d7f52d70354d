#include "common/picture/fit.h"

#include "common/codepage/codepage.h"
#include "common/media/clip_fit.h"
#include "common/message/check.h"
#include "common/picture/jpeg_reader.h"
#include "common/picture/jpeg_writer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace mms {

namespace {

// Below the region a picture shrinks by this much a step, down to this many pixels on its shorter
// side.
constexpr double kBelowStep = 0.85;
constexpr int kSmallestSide = 16;

// Steps a picture goes through, in this order among the clips' steps; the fit finishes one for
// every file before it starts the next.
using Phase = media::FitPhase;

// The size of `upright` that shows it in full detail in every region of `rooms`: inside the region
// for meet (and for hidden and scroll, which the editor fits inside on insertion too), over the
// whole region for fill and slice. Never larger than the picture; rounded up, never below a region.
QSize RegionSize(QSize upright, const std::vector<std::pair<QSize, Fit>>& rooms) {
    double scale = 0;
    for (const auto& [room, fit] : rooms) {
        if (room.isEmpty()) continue;
        const double sx = double(room.width()) / upright.width(), sy = double(room.height()) / upright.height();
        scale = std::max(scale, fit == Fit::Fill || fit == Fit::Slice ? std::max(sx, sy) : std::min(sx, sy));
    }
    if (scale <= 0 || scale >= 1) return upright;
    const auto side = [scale](int s) { return std::max(1, int(std::ceil(s * scale - 1e-9))); };
    return {side(upright.width()), side(upright.height())};
}

struct Version {
    QByteArray bytes;
    QSize size;
    int quality = 0;
    bool belowRegion = false;
};

// One picture file of the message and the versions the fit tries for it.
class Picture {
public:
    // The file is read when first needed, and only one at a time is held.
    Picture(const MessageSource& source, int entry, MediaType type, std::vector<std::pair<QSize, Fit>> rooms)
        : source_(source), entry_(entry), name_(source.entries()[std::size_t(entry)].name), type_(type),
          before_(source.entries()[std::size_t(entry)].size), rooms_(std::move(rooms)) {}

    const QString& name() const { return name_; }
    qint64 bytes() const { return changed_ ? best_.bytes.size() : before_; }
    const QByteArray& result() const { return best_.bytes; }
    bool changed() const { return changed_; }

    Phase phase() const {
        if (type_ != MediaType::Jpeg && type_ != MediaType::Png) return Phase::Done;
        const int qualities = type_ == MediaType::Jpeg ? int(std::size(kFitQualities)) : 1;
        if (step_ == 0) return Phase::ToRegion;
        if (step_ < qualities) return Phase::Quality;
        return exhausted_ ? Phase::Done : Phase::BelowRegion;
    }

    // The bytes the next step saves (0 or less when it saves nothing), the step made once.
    qint64 nextSaving(qint64) {
        if (!next_) next_ = make();
        return next_ ? bytes() - next_->bytes.size() : 0;
    }

    // Takes the next step when it saves bytes, and moves on to the one after.
    void advance() {
        if (next_ && next_->bytes.size() < bytes()) {
            best_ = std::move(*next_);
            changed_ = true;
        }
        next_.reset();
        ++step_;
    }

    PictureFit report() const {
        return {name_, before_, bytes(), upright_, best_.size, best_.quality, best_.belowRegion};
    }

private:
    // The version of the current step; nullopt when there is none (the smallest size reached).
    std::optional<Version> make() {
        if (scaled_.isNull()) decode();
        Version v;
        v.size = region_;
        const int qualities = type_ == MediaType::Jpeg ? int(std::size(kFitQualities)) : 1;
        QImage image = scaled_;
        if (step_ >= qualities) {
            const double f = std::pow(kBelowStep, step_ - qualities + 1);
            v.size = QSize(std::max(1, int(region_.width() * f)), std::max(1, int(region_.height() * f)));
            if (std::min(v.size.width(), v.size.height()) < kSmallestSide) {
                exhausted_ = true;
                return std::nullopt;
            }
            image = scaled_.scaled(v.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            v.belowRegion = true;
        }
        if (type_ == MediaType::Jpeg) {
            v.quality = kFitQualities[std::min(step_, qualities - 1)];
            try {
                v.bytes = EncodeJpeg(image, v.quality);
            } catch (const std::runtime_error& e) {
                throw MessageError(QStringLiteral("%1: cannot be written as JPEG: %2")
                                       .arg(name_, QString::fromUtf8(e.what())));
            }
        } else {
            QBuffer out(&v.bytes);
            out.open(QIODevice::WriteOnly);
            QImageWriter writer(&out, "png");
            if (!writer.write(image))
                throw MessageError(QStringLiteral("%1: cannot be written as PNG: %2").arg(name_, writer.errorString()));
        }
        return v;
    }

    // Decodes the picture once, upright, scaled to the largest region it is shown in. A JPEG is
    // decoded by libjpeg at the smallest of its scales that still covers that size.
    void decode() {
        QByteArray original = source_.read(entry_);
        QBuffer in(&original);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in, type_ == MediaType::Jpeg ? "jpeg" : "png");
        reader.setAutoTransform(true);
        const QSize stored = reader.size();
        if (!stored.isValid()) unreadable(reader.errorString());
        const QImageIOHandler::Transformations turn = reader.transformation();
        const bool turned = turn & QImageIOHandler::TransformationRotate90;
        upright_ = turned ? stored.transposed() : stored;
        region_ = RegionSize(upright_, rooms_);
        QImage image;
        if (type_ == MediaType::Jpeg) {
            const QSize onDisk = turned ? region_.transposed() : region_;
            try {
                image = DecodeJpeg(original, onDisk);
            } catch (const std::runtime_error& e) {
                unreadable(QString::fromUtf8(e.what()));
            }
            if (image.size() != onDisk) image = image.scaled(onDisk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            image = TurnUpright(image, turn);
        } else {
            image = reader.read();
            if (image.isNull()) unreadable(reader.errorString());
            if (image.size() != region_) image = image.scaled(region_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (image.isNull()) unreadable(QStringLiteral("out of memory"));
        scaled_ = image;
    }

    [[noreturn]] void unreadable(const QString& reason) const {
        throw MessageError(QStringLiteral("%1: cannot be read as a picture: %2").arg(name_, reason));
    }

    const MessageSource& source_;
    int entry_;
    QString name_;
    MediaType type_;
    qint64 before_;
    std::vector<std::pair<QSize, Fit>> rooms_;
    QSize upright_, region_;
    QImage scaled_;  // upright at region_
    Version best_;
    std::optional<Version> next_;
    int step_ = 0;
    bool exhausted_ = false;
    bool changed_ = false;
};

// The content class the budget aims at: the smallest that takes a message of the budget's size
// with the message's kinds of media; the largest when none is that large.
const ContentClass& TargetClass(qint64 budget, bool video, bool audio) {
    const auto& classes = ContentClasses();
    for (const ContentClass& cc : classes)
        if (cc.maxBytes >= budget && (!video || cc.video) && (!audio || cc.audio)) return cc;
    return classes.back();
}

// Renames each converted clip in `plan` whose name's extension no longer says what it holds (a.mp3
// holding AMR becomes a.amr), and every src in the document that names it; a clip named by a src
// written in another form (a folder part, cid:) keeps its name. Gives the bytes the package grows by.
qint64 RenameConverted(const Message& message, const MessageSource& source,
                       const std::vector<std::unique_ptr<media::ClipFit>>& clips, FitPlan& plan) {
    if (message.documentEntry < 0) return 0;
    const QString documentName = source.entries()[std::size_t(message.documentEntry)].name;
    QByteArray document =
        plan.files.count(documentName) ? plan.files[documentName] : source.read(message.documentEntry);
    qint64 growth = 0;
    QSet<QString> taken;
    for (const auto& c : clips) {
        const QString wanted = c->isVideo() ? QStringLiteral(".3gp") : QStringLiteral(".amr");
        if (!c->changed() || c->name().endsWith(wanted, Qt::CaseInsensitive)) continue;
        const int dot = c->name().lastIndexOf(u'.');
        const QString stem = dot > 0 ? c->name().left(dot) : c->name();
        QString name = stem + wanted;
        for (int n = 1; source.find(name) >= 0 || taken.contains(name); ++n)
            name = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(wanted);
        int uses = 0;
        for (const Frame& frame : message.frames)
            for (const Item& item : frame.items) uses += item.entry == source.find(c->name());
        // The document is GBK or UTF-8; a name's bytes are the same in both when it is ASCII.
        QByteArray patched = document;
        int replaced = 0;
        for (const QByteArray& from : {codepage::toAnsi(c->name()), c->name().toUtf8()}) {
            const QByteArray to = from == c->name().toUtf8() ? name.toUtf8() : codepage::toAnsi(name);
            for (const char quote : {'"', '\''}) {
                const QByteArray what = "src=" + QByteArray(1, quote) + from + quote;
                replaced += int(patched.count(what));
                patched.replace(what, "src=" + QByteArray(1, quote) + to + quote);
            }
            if (from == c->name().toUtf8()) break;
        }
        if (replaced != uses) continue;
        document = patched;
        plan.renamed[c->name()] = name;
        taken.insert(name);
        growth += PackageEntryBytes(name, 0) - PackageEntryBytes(c->name(), 0);
        for (ClipFit& r : plan.report.clips)
            if (r.name == c->name()) r.renamedTo = name;
    }
    if (plan.renamed.empty()) return growth;
    growth += document.size() - (plan.files.count(documentName)
                                     ? plan.files[documentName].size()
                                     : source.entries()[std::size_t(message.documentEntry)].size);
    plan.files[documentName] = document;
    return growth;
}

}  // namespace

FitPlan FitToBudget(const Message& message, const MessageSource& source, qint64 packageBytes, qint64 budget,
                    const FitOptions& options) {
    // Every file the message uses, once, in the message's order; a picture or a video with every
    // room it gets.
    std::vector<int> used;
    QHash<int, MediaType> types;
    QHash<int, ItemKind> clipKinds;
    QHash<int, std::vector<std::pair<QSize, Fit>>> rooms;
    for (const Frame& frame : message.frames)
        for (const Item& item : frame.items) {
            if (item.entry < 0) continue;
            if (!types.contains(item.entry)) used.push_back(item.entry);
            types.insert(item.entry, item.media.type);
            if (item.kind == ItemKind::Picture || item.kind == ItemKind::Video)
                rooms[item.entry].emplace_back(item.region.rect.size(), item.region.fit);
            // MIDI is carried as it is by every class with sound, and GStreamer has no encoder for it.
            if ((item.kind == ItemKind::Video || item.kind == ItemKind::Audio) &&
                item.media.type != MediaType::Midi)
                clipKinds.insert(item.entry, item.kind);
        }
    std::vector<Picture> pictures;
    std::vector<std::unique_ptr<media::ClipFit>> clips;
    const bool video =
        std::any_of(clipKinds.begin(), clipKinds.end(), [](ItemKind k) { return k == ItemKind::Video; });
    const ContentClass& target = TargetClass(budget, video, !clipKinds.isEmpty());
    // Before each encoding (and a clip's probe) the hook may stop the fit.
    const auto going = [&](const QString& name) {
        if (options.progress && !options.progress(name, -1)) throw media::Cancelled();
    };
    for (int entry : used) {
        const MediaType type = types[entry];
        if (clipKinds.contains(entry)) {
            if (!options.media) continue;
            const QString name = source.entries()[std::size_t(entry)].name;
            going(name);
            clips.push_back(std::make_unique<media::ClipFit>(source, entry, clipKinds[entry],
                                                             rooms.value(entry), target.mpeg4, options.trim));
            if (options.progress)
                clips.back()->setProgress(
                    [&options, name](int percent) { return options.progress(name, percent); });
        } else if (rooms.contains(entry) && (type == MediaType::Jpeg || type == MediaType::Png)) {
            pictures.emplace_back(source, entry, type, rooms[entry]);
        }
    }

    // Names stay, so the package changes by what the contents change.
    qint64 total = packageBytes;
    // What the class does not carry is converted whatever the budget.
    for (auto& c : clips)
        if (c->phase() == Phase::Convert) {
            going(c->name());
            total -= c->nextSaving(total - budget);
            c->advance();
        }
    for (Phase phase : {Phase::ToRegion, Phase::Bitrate, Phase::Quality, Phase::FrameRate, Phase::Size,
                        Phase::BelowRegion, Phase::Trim}) {
        while (total > budget) {
            // The step that saves most among the files at this phase.
            std::function<void()> take;
            qint64 saving = 0;
            const auto consider = [&](auto& file) {
                if (file.phase() != phase) return;
                going(file.name());
                const qint64 s = file.nextSaving(total - budget);
                if (!take || s > saving) saving = s, take = [&file] { file.advance(); };
            };
            for (Picture& p : pictures) consider(p);
            for (auto& c : clips) consider(*c);
            if (!take) break;
            if (saving > 0) total -= saving;
            take();
        }
    }

    FitPlan plan;
    FitReport& r = plan.report;
    r.before = packageBytes;
    r.after = total;
    r.budget = budget;
    r.reached = total <= budget;
    r.media = options.media;
    QHash<QString, bool> changed;
    for (const Picture& p : pictures)
        if (p.changed()) {
            r.pictures.push_back(p.report());
            plan.files[p.name()] = p.result();
            changed.insert(p.name(), true);
        }
    for (auto& c : clips) {
        c->finish(total - budget);
        if (c->changed() || !r.reached) r.clips.push_back(c->report());
        if (!c->changed()) continue;
        plan.files[c->name()] = c->result();
        changed.insert(c->name(), true);
    }
    r.after += RenameConverted(message, source, clips, plan);
    r.reached = r.after <= budget;
    if (!r.reached) {
        for (int entry : used) {
            const Entry& e = source.entries()[std::size_t(entry)];
            if (!changed.contains(e.name)) r.biggest.emplace_back(e.name, e.size);
        }
        std::stable_sort(r.biggest.begin(), r.biggest.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
    }
    return plan;
}

namespace {

// The chosen file as a message of one frame: the file read from its own folder, and the item
// that shows it; nullopt when the file holds no clip of `kind` by the core's rule.
struct ChosenMessage {
    MessageSource source;
    Message message;
};

std::optional<ChosenMessage> MessageOfClip(const QString& path, ItemKind kind, std::pair<QSize, Fit> room) {
    const QFileInfo file(path);
    ChosenMessage chosen{MessageSource::folder(file.absolutePath(), {file.fileName()}), {}};
    Item item;
    item.kind = kind;
    item.entry = 0;
    item.media =
        SniffFile([&](qint64 at, qint64 n) { return chosen.source.read(0, at, n); }, file.fileName(), false);
    if (kind == ItemKind::Video ? !IsPlayableVideo(item.media.type) : !IsPlayableAudio(item.media.type))
        return std::nullopt;
    if (kind == ItemKind::Video) {
        item.region.rect = QRect(QPoint(), room.first);
        item.region.fit = room.second;
    }
    Frame frame;
    frame.items.push_back(item);
    chosen.message.frames.push_back(frame);
    return chosen;
}

}  // namespace

std::optional<ChosenClip> ProbeChosenClip(const QString& path, ItemKind kind, std::pair<QSize, Fit> room,
                                          qint64 budget) {
    // A file that cannot be read is left to the copy to report.
    try {
        std::optional<ChosenMessage> chosen = MessageOfClip(path, kind, room);
        // MIDI is carried by every class with sound, and GStreamer has no encoder for it.
        if (!chosen || chosen->message.frames[0].items[0].media.type == MediaType::Midi) return std::nullopt;
        const qint64 bytes = chosen->source.entries()[0].size;
        // An AMR file is what the classes carry, told by its mark: GStreamer is asked only when
        // it is over the budget and is to be brought down.
        if (chosen->message.frames[0].items[0].media.type == MediaType::Amr) {
            if (bytes <= budget) return std::nullopt;
            ChosenClip amr;
            amr.info.container = QStringLiteral("AMR");
            amr.info.audio = QStringLiteral("AMR-NB");
            amr.bytes = bytes;
            amr.phoneFormat = true;
            return amr;
        }
        const bool video = kind == ItemKind::Video;
        const media::ClipFit fit(
            chosen->source, 0, kind,
            video ? std::vector<std::pair<QSize, Fit>>{room} : std::vector<std::pair<QSize, Fit>>{},
            TargetClass(budget, video, true).mpeg4, false);
        return ChosenClip{fit.info(), fit.bytes(), fit.phase() != Phase::Convert, fit.planned()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray ConvertChosenClip(const QString& path, ItemKind kind, std::pair<QSize, Fit> room, qint64 budget,
                             const FitProgress& progress) {
    if (!QFileInfo(path).isFile()) throw MessageError(QStringLiteral("%1: no such file").arg(path));
    std::optional<ChosenMessage> chosen = MessageOfClip(path, kind, room);
    if (!chosen)
        throw MessageError(QStringLiteral("%1: holds no %2")
                               .arg(path, QLatin1String(kind == ItemKind::Video ? "video" : "audio")));
    FitOptions options;
    options.media = true;
    options.progress = progress;
    const FitPlan plan =
        FitToBudget(chosen->message, chosen->source, chosen->source.entries()[0].size, budget, options);
    const auto converted = plan.files.find(chosen->source.entries()[0].name);
    return converted == plan.files.end() ? QByteArray() : converted->second;
}

}  // namespace mms
