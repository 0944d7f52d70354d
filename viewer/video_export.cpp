#include "viewer/video_export.h"

#include "common/package/file_io.h"
#include "common/presentation/renderer.h"
#include "viewer/playback.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr qint64 kPictureMs = 1000 / kVideoFramesPerSecond;
// A decoder or the encoder that moves nothing for this long is taken as stuck.
constexpr GstClockTime kStuck = 30 * GST_SECOND;
// QImage's 32-bit pixels as bytes in memory.
constexpr const char* kPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "BGRx" : "xRGB";

// x264 at constant quality (the rate factor 20) on its default speed, under x264enc's own cap of
// 2048 kbit/s, fed 4:2:0 as every player wants; the queues before the muxer hold what the other
// stream's encoder keeps back.
const char* const kEncoder =
    "appsrc name=video format=time ! x264enc pass=qual quantizer=20 speed-preset=medium"
    " ! queue max-size-time=10000000000 max-size-bytes=0 max-size-buffers=0"
    " ! mp4mux name=mux ! fdsink name=file";
const char* const kSoundEncoder =
    " appsrc name=sound format=time ! audioconvert ! avenc_aac bitrate=128000"
    " ! queue max-size-time=10000000000 max-size-bytes=0 max-size-buffers=0 ! mux.";

struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
template <class T>
using GstRef = std::unique_ptr<T, ObjectUnref>;

struct BufferUnref {
    void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
};
using BufferRef = std::unique_ptr<GstBuffer, BufferUnref>;

struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using SampleRef = std::unique_ptr<GstSample, SampleUnref>;

void InitGStreamer() {
    static const QString failure = [] {
        GError* error = nullptr;
        if (gst_init_check(nullptr, nullptr, &error)) return QString();
        const QString why = QString::fromUtf8(error ? error->message : "gst_init");
        g_clear_error(&error);
        return why;
    }();
    if (!failure.isEmpty())
        throw VideoExportError(QStringLiteral("无法启动GStreamer: %1").arg(failure).toStdString());
}

// A pipeline, stopped and freed with this object.
class Pipeline {
public:
    explicit Pipeline(GstElement* pipeline) : pipeline_(GST_ELEMENT(gst_object_ref_sink(pipeline))) {}
    ~Pipeline() { gst_element_set_state(pipeline_.get(), GST_STATE_NULL); }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    GstElement* get() const { return pipeline_.get(); }
    // An element by name; the pipeline keeps it alive.
    GstElement* element(const char* name) const {
        GstRef<GstElement> e(gst_bin_get_by_name(GST_BIN(get()), name));
        return e.get();
    }
    // The text of the first error posted and not yet taken, waiting up to `wait` for one; empty
    // when there is none.
    QString takeError(GstClockTime wait = 0) const {
        GstRef<GstBus> bus(gst_element_get_bus(get()));
        GstMessage* message = gst_bus_timed_pop_filtered(bus.get(), wait, GST_MESSAGE_ERROR);
        return message ? Text(message) : QString();
    }
    // Waits for the end of the stream; the error's text when one came first.
    QString waitForEnd() const {
        GstRef<GstBus> bus(gst_element_get_bus(get()));
        GstMessage* message = gst_bus_timed_pop_filtered(bus.get(), kStuck,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!message) return QStringLiteral("编码器无响应");
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            gst_message_unref(message);
            return {};
        }
        return Text(message);
    }

    // Takes `message`, an error, and gives its text.
    static QString Text(GstMessage* message) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        QString text = QString::fromUtf8(error ? error->message : "GStreamer");
        g_clear_error(&error);
        gst_message_unref(message);
        return text;
    }

private:
    GstRef<GstElement> pipeline_;
};

// One stream of a clip, decoded: its sound as 16-bit stereo at 44.1 kHz, or its pictures as
// 32-bit pixels. Other streams of the file are decoded into nothing, so that the file plays on.
class ClipDecoder {
public:
    enum Kind { Sound, Pictures };

    ClipDecoder(const QString& file, Kind kind) : pipeline_(gst_pipeline_new(nullptr)) {
        wanted_ = kind == Sound ? "audio/x-raw" : "video/x-raw";
        const QByteArray branch =
            kind == Sound ? QByteArrayLiteral(
                                "audioconvert ! audioresample"
                                " ! audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=2")
                          : QByteArrayLiteral("videoconvert ! video/x-raw,format=") + kPixelFormat;
        GError* error = nullptr;
        branch_ = gst_parse_bin_from_description(
            (branch + " ! appsink name=sink sync=false max-buffers=4 drop=false").constData(), TRUE, &error);
        if (!branch_) {
            error_ = QString::fromUtf8(error ? error->message : "appsink");
            g_clear_error(&error);
            done_ = true;
            return;
        }
        GstElement* decode = gst_element_factory_make("uridecodebin", nullptr);
        g_object_set(decode, "uri", QUrl::fromLocalFile(file).toEncoded().constData(), nullptr);
        gst_bin_add_many(GST_BIN(pipeline_.get()), decode, branch_, nullptr);
        sink_ = GST_APP_SINK(gst_bin_get_by_name(GST_BIN(branch_), "sink"));
        g_signal_connect(decode, "pad-added", G_CALLBACK(&ClipDecoder::PadAdded), this);
        g_signal_connect(decode, "no-more-pads", G_CALLBACK(&ClipDecoder::NoMorePads), this);
        gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
    }
    ~ClipDecoder() {
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        if (sink_) gst_object_unref(sink_);
    }
    ClipDecoder(const ClipDecoder&) = delete;
    ClipDecoder& operator=(const ClipDecoder&) = delete;

    // The next piece of the stream; nothing at its end, when the file has no such stream, or
    // when it cannot be decoded (error() says why).
    SampleRef pull() {
        GstClockTime waited = 0;
        while (!done_) {
            constexpr GstClockTime step = 20 * GST_MSECOND;
            if (GstSample* sample = gst_app_sink_try_pull_sample(sink_, step)) return SampleRef(sample);
            if (gst_app_sink_is_eos(sink_) || noStream_) break;
            error_ = pipeline_.takeError();
            if (!error_.isEmpty()) break;
            if ((waited += step) >= kStuck) {
                error_ = QStringLiteral("解码器无响应");
                break;
            }
        }
        done_ = true;
        return {};
    }
    const QString& error() const { return error_; }

private:
    // Called on a streaming thread as the decoder finds each stream.
    static void PadAdded(GstElement*, GstPad* pad, ClipDecoder* self) {
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps) caps = gst_pad_query_caps(pad, nullptr);
        const bool wanted =
            gst_caps_get_size(caps) > 0 &&
            g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), self->wanted_);
        gst_caps_unref(caps);
        if (wanted && !self->linked_) {
            GstRef<GstPad> sink(gst_element_get_static_pad(self->branch_, "sink"));
            if (gst_pad_link(pad, sink.get()) == GST_PAD_LINK_OK) {
                self->linked_ = true;
                return;
            }
        }
        GstElement* nothing = gst_element_factory_make("fakesink", nullptr);
        g_object_set(nothing, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(self->pipeline_.get()), nothing);
        gst_element_sync_state_with_parent(nothing);
        GstRef<GstPad> sink(gst_element_get_static_pad(nothing, "sink"));
        gst_pad_link(pad, sink.get());
    }
    static void NoMorePads(GstElement*, ClipDecoder* self) {
        if (!self->linked_) self->noStream_ = true;
    }

    Pipeline pipeline_;
    const char* wanted_ = nullptr;
    GstElement* branch_ = nullptr;  // owned by the pipeline
    GstAppSink* sink_ = nullptr;
    std::atomic<bool> linked_{false};
    std::atomic<bool> noStream_{false};
    bool done_ = false;
    QString error_;
};

// A clip's sound from its start, mixed into the frame's.
class ClipSound {
public:
    explicit ClipSound(const QString& file) : decoder_(file, ClipDecoder::Sound) {}

    // Adds the clip's next `frames` sample frames to `mix`; silence once it has ended.
    void mixInto(qint16* mix, qint64 frames) {
        while (frames > 0) {
            if (offset_ >= pending_.size()) {
                const SampleRef sample = decoder_.pull();
                if (!sample) return;
                GstBuffer* buffer = gst_sample_get_buffer(sample.get());
                pending_.resize(qsizetype(gst_buffer_get_size(buffer)));
                gst_buffer_extract(buffer, 0, pending_.data(), gst_buffer_get_size(buffer));
                offset_ = 0;
            }
            const qint64 n =
                std::min<qint64>(frames, (pending_.size() - offset_) / int(sizeof(qint16)) / kChannels);
            if (n == 0) {  // a piece cut inside a sample frame
                offset_ = pending_.size();
                continue;
            }
            const qint16* from = reinterpret_cast<const qint16*>(pending_.constData() + offset_);
            for (qint64 i = 0; i < n * kChannels; ++i)
                mix[i] = qint16(std::clamp(int(mix[i]) + int(from[i]), -32768, 32767));
            mix += n * kChannels;
            frames -= n;
            offset_ += n * kChannels * qsizetype(sizeof(qint16));
        }
    }
    const QString& error() const { return decoder_.error(); }

private:
    ClipDecoder decoder_;
    QByteArray pending_;
    qsizetype offset_ = 0;
};

// A video clip's pictures from its start: the one due at a time into the clip.
class ClipPictures {
public:
    explicit ClipPictures(const QString& file) : decoder_(file, ClipDecoder::Pictures) { next_ = fetch(); }

    // Moves to `ms` into the clip; true when another picture is due. The first picture shows
    // from the start, the last stays once the clip has ended.
    bool advance(qint64 ms) {
        bool changed = false;
        while (next_.image.isNull() == false && (shown_.isNull() || next_.at <= ms * qint64(GST_MSECOND))) {
            shown_ = std::move(next_.image);
            next_ = fetch();
            changed = true;
        }
        return changed;
    }
    const QImage& picture() const { return shown_; }
    // True when the clip cannot be decoded at all: the viewer shows a placeholder then.
    bool failed() const { return shown_.isNull() && !decoder_.error().isEmpty(); }
    const QString& error() const { return decoder_.error(); }

private:
    struct Timed {
        QImage image;
        qint64 at = 0;  // nanoseconds into the clip
    };

    Timed fetch() {
        const SampleRef sample = decoder_.pull();
        if (!sample) return {};
        GstVideoInfo info;
        GstVideoFrame frame;
        if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())) ||
            !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample.get()), GST_MAP_READ))
            return {};
        Timed timed;
        timed.image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), info.width,
                             info.height, GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                          .copy();
        gst_video_frame_unmap(&frame);
        const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample.get()));
        const guint64 stream =
            gst_segment_to_stream_time(gst_sample_get_segment(sample.get()), GST_FORMAT_TIME, pts);
        timed.at = GST_CLOCK_TIME_IS_VALID(stream) ? qint64(stream) : 0;
        return timed;
    }

    ClipDecoder decoder_;
    QImage shown_;
    Timed next_;
};

// The message once through: a loop the viewer plays until stopped counts once.
mms::Timeline OnceThrough(const presentation::Message& message) {
    mms::Timeline order = mms::PlayingOrder(message);
    order.loopFrom = order.loopTo = -1;
    return order;
}

// When each step of `order` begins, and the last ends, in milliseconds: the viewer's playback
// run through.
std::vector<qint64> StepStarts(const presentation::Message& message, const mms::Timeline& order) {
    QVector<qint64> durations;
    for (const presentation::Frame& frame : message.frames) durations << frame.durationMs;
    SteppedClock clock;
    Playback playback(durations, clock, order);
    std::vector<qint64> starts(std::size_t(playback.steps()) + 1, 0);
    QObject::connect(&playback, &Playback::frameChanged, [&](int) {
        starts[std::size_t(playback.position())] = clock.now() - playback.elapsed();
    });
    playback.play();
    while (playback.playing()) clock.advanceTo(clock.now() + playback.remaining());
    starts.back() = clock.now();
    return starts;
}

// The encoding pipeline, fed one picture and one piece of sound at a time; each source takes
// only a little before it waits for the encoder.
class Encoder {
public:
    // Pictures as `pictures` describes them, a few at a time.
    Encoder(int file, const GstVideoInfo& pictures, bool sound) : pipeline_(Launch(sound)), sound_(sound) {
        g_object_set(pipeline_.element("file"), "fd", file, nullptr);
        GstCaps* caps = gst_video_info_to_caps(&pictures);
        setUp(video_, "video", caps, guint64(GST_VIDEO_INFO_SIZE(&pictures)) * 4);
        if (sound_) {
            caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                       G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, kSampleRate,
                                       "channels", G_TYPE_INT, kChannels, nullptr);
            setUp(sound_source_, "sound", caps, guint64(kSampleRate) * kChannels * sizeof(qint16) / 2);
        }
        gst_bus_set_sync_handler(GstRef<GstBus>(gst_element_get_bus(pipeline_.get())).get(), &Encoder::Watch,
                                 this, nullptr);
        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw Failure(pipeline_.takeError());
    }
    ~Encoder() {
        // The streaming threads call back into this object until the pipeline has stopped.
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        gst_bus_set_sync_handler(GstRef<GstBus>(gst_element_get_bus(pipeline_.get())).get(), nullptr, nullptr,
                                 nullptr);
    }

    // `picture` (kept by the caller) from `atMs` for `ms`.
    void pushPicture(GstBuffer* picture, qint64 atMs, qint64 ms) {
        GstBuffer* copy = gst_buffer_copy(picture);  // the same pixels, times of its own
        GST_BUFFER_PTS(copy) = GstClockTime(atMs) * GST_MSECOND;
        GST_BUFFER_DURATION(copy) = GstClockTime(ms) * GST_MSECOND;
        push(video_, copy);
    }
    // Interleaved stereo samples beginning at sample frame `first`.
    void pushSound(const std::vector<qint16>& samples, qint64 first) {
        const qint64 frames = qint64(samples.size()) / kChannels;
        GstBuffer* buffer = gst_buffer_new_memdup(samples.data(), samples.size() * sizeof(qint16));
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(guint64(first), GST_SECOND, kSampleRate);
        GST_BUFFER_DURATION(buffer) =
            gst_util_uint64_scale(guint64(first + frames), GST_SECOND, kSampleRate) - GST_BUFFER_PTS(buffer);
        push(sound_source_, buffer);
    }
    // Ends the streams and waits until the file is complete.
    void finish() {
        gst_app_src_end_of_stream(GST_APP_SRC(video_.element));
        if (sound_) gst_app_src_end_of_stream(GST_APP_SRC(sound_source_.element));
        const QString error = pipeline_.waitForEnd();
        if (!error.isEmpty()) throw Failure(error);
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    }

    // The encoder's own reason, to be put in a message naming the file.
    struct Failure {
        explicit Failure(QString reason) : why(std::move(reason)) {}
        QString why;
    };

private:
    struct Source {
        GstElement* element = nullptr;  // owned by the pipeline
        bool full = false;              // under the encoder's lock
    };

    static GstElement* Launch(bool sound) {
        GError* error = nullptr;
        GstElement* pipeline =
            gst_parse_launch(sound ? (QByteArray(kEncoder) + kSoundEncoder).constData() : kEncoder, &error);
        if (error) {
            const QString why = QString::fromUtf8(error->message);
            g_clear_error(&error);
            if (pipeline) gst_object_unref(pipeline);
            throw Failure(why);
        }
        return pipeline;
    }

    void setUp(Source& source, const char* name, GstCaps* caps, guint64 room) {
        source.element = pipeline_.element(name);
        g_object_set(source.element, "caps", caps, "max-bytes", room, "min-percent", 50u, nullptr);
        gst_caps_unref(caps);
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = [](GstAppSrc*, guint, gpointer data) {
            auto* s = static_cast<std::pair<Encoder*, Source*>*>(data);
            const std::lock_guard<std::mutex> lock(s->first->mutex_);
            s->second->full = false;
            s->first->changed_.notify_all();
        };
        callbacks.enough_data = [](GstAppSrc*, gpointer data) {
            auto* s = static_cast<std::pair<Encoder*, Source*>*>(data);
            const std::lock_guard<std::mutex> lock(s->first->mutex_);
            s->second->full = true;
        };
        gst_app_src_set_callbacks(
            GST_APP_SRC(source.element), &callbacks, new std::pair<Encoder*, Source*>(this, &source),
            [](gpointer data) { delete static_cast<std::pair<Encoder*, Source*>*>(data); });
    }

    // Waits while the source holds enough, then hands it `buffer`.
    void push(Source& source, GstBuffer* buffer) {
        bool failed = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !source.full || failed_; });
            failed = failed_;
        }
        if (failed) gst_buffer_unref(buffer);
        if (failed || gst_app_src_push_buffer(GST_APP_SRC(source.element), buffer) != GST_FLOW_OK) {
            // The element that stopped the stream says why on the bus, perhaps a moment later.
            const QString why = pipeline_.takeError(GST_SECOND);
            throw Failure(why.isEmpty() ? QStringLiteral("编码器停止") : why);
        }
    }

    // Called on the thread that posts: an error wakes a source waiting for room.
    static GstBusSyncReply Watch(GstBus*, GstMessage* message, gpointer data) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            auto* self = static_cast<Encoder*>(data);
            const std::lock_guard<std::mutex> lock(self->mutex_);
            self->failed_ = true;
            self->changed_.notify_all();
        }
        return GST_BUS_PASS;
    }

    Pipeline pipeline_;
    bool sound_;
    Source video_;
    Source sound_source_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool failed_ = false;
};

// Frame `index` with what its videos show now, drawn as the viewer draws it.
QImage Render(const presentation::Message& message, int index, presentation::MediaCache& media,
              const presentation::LiveMedia& live, QSize size, int scale) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(scale, scale);
    presentation::PaintFrame(painter, message, index, media, &live);
    painter.end();
    return image;
}

// Drawn pictures in the encoder's format, 4:2:0, converted once for each picture drawn rather
// than each time it is sent again.
class PictureFormat {
public:
    explicit PictureFormat(QSize size) {
        gst_video_info_set_format(
            &drawn_, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? GST_VIDEO_FORMAT_BGRx : GST_VIDEO_FORMAT_xRGB,
            guint(size.width()), guint(size.height()));
        gst_video_info_set_format(&sent_, GST_VIDEO_FORMAT_I420, guint(size.width()), guint(size.height()));
        // The converter takes only the same rate on both sides.
        for (GstVideoInfo* info : {&drawn_, &sent_}) {
            GST_VIDEO_INFO_FPS_N(info) = kVideoFramesPerSecond;
            GST_VIDEO_INFO_FPS_D(info) = 1;
        }
        converter_ = gst_video_converter_new(&drawn_, &sent_, nullptr);
        if (!converter_) throw Encoder::Failure(QStringLiteral("无法转换图像格式"));
    }
    ~PictureFormat() { gst_video_converter_free(converter_); }
    PictureFormat(const PictureFormat&) = delete;
    PictureFormat& operator=(const PictureFormat&) = delete;

    const GstVideoInfo& info() const { return sent_; }

    BufferRef convert(QImage& image) const {
        const gsize bytes = gsize(image.sizeInBytes());
        const BufferRef from(gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, image.bits(), bytes, 0,
                                                         bytes, nullptr, nullptr));
        BufferRef to(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&sent_), nullptr));
        GstVideoFrame in, out;
        if (!gst_video_frame_map(&in, &drawn_, from.get(), GST_MAP_READ))
            throw Encoder::Failure(QStringLiteral("无法转换图像格式"));
        if (!gst_video_frame_map(&out, &sent_, to.get(), GST_MAP_WRITE)) {
            gst_video_frame_unmap(&in);
            throw Encoder::Failure(QStringLiteral("无法转换图像格式"));
        }
        gst_video_converter_frame(converter_, &in, &out);
        gst_video_frame_unmap(&out);
        gst_video_frame_unmap(&in);
        return to;
    }

private:
    GstVideoInfo drawn_;
    GstVideoInfo sent_;
    GstVideoConverter* converter_ = nullptr;
};

// True when a clip of the message has sound to put in the video: an audio clip, or a video with
// a sound track. Each file is opened once, up to its first piece of sound.
bool HasSound(const presentation::Message& message) {
    QSet<QString> tried;
    for (const presentation::Frame& frame : message.frames)
        for (const presentation::Item& item : frame.items)
            if ((item.kind == presentation::ItemKind::Audio || item.kind == presentation::ItemKind::Video) &&
                !item.file.isEmpty() && QFileInfo(item.file).isFile() && !tried.contains(item.file)) {
                tried.insert(item.file);
                if (ClipDecoder(item.file, ClipDecoder::Sound).pull()) return true;
            }
    return false;
}

qint64 SampleAt(qint64 ms) { return ms * kSampleRate / 1000; }

// The export itself: a cursor for the pictures and one for the sound, each opening the clips of
// the frame it enters and closing those of the frame it leaves.
class Export {
public:
    Export(const presentation::Message& message, const VideoExportOptions& options)
        : message_(message),
          options_(options),
          order_(OnceThrough(message).frames),
          starts_(StepStarts(message, {order_})),
          size_(VideoSize(message.size, options.scale)),
          media_(options.source) {}

    // How long the message plays, in milliseconds.
    qint64 length() const { return starts_.back(); }

    bool run(int file) {
        const qint64 total = starts_.back();
        const bool sound = HasSound(message_);
        Encoder encoder(file, format_.info(), sound);
        for (qint64 at = 0; at < total; at += kPictureMs) {
            const qint64 ms = std::min(kPictureMs, total - at);
            encoder.pushPicture(picture(at), at, ms);
            if (sound) pushSound(encoder, at + ms);
            if (options_.progress && !options_.progress(at + ms, total)) return false;
        }
        encoder.finish();
        return true;
    }

private:
    // The picture due at `at` ms, drawn again only when something in it changed.
    GstBuffer* picture(qint64 at) {
        int step = std::max(pictureStep_, 0);
        while (starts_[step + 1] <= at) ++step;
        const int index = order_[step];
        bool changed = step != pictureStep_;
        if (changed) {
            // A frame shown again starts its videos again.
            pictureStep_ = step;
            videos_.clear();
            live_ = {};
            // Only this frame's pictures are kept, however many frames the message has.
            if (index != pictureFrame_) media_ = presentation::MediaCache(options_.source);
            pictureFrame_ = index;
            const QVector<presentation::Item>& items = message_.frames[index].items;
            for (int i = 0; i < items.size(); ++i)
                if (items[i].kind == presentation::ItemKind::Video && !items[i].file.isEmpty() &&
                    QFileInfo(items[i].file).isFile())
                    videos_.emplace_back(i, std::make_unique<ClipPictures>(items[i].file));
        }
        for (auto& [item, clip] : videos_) {
            if (clip->advance(at - starts_[step])) {
                live_.video[item] = clip->picture();
                changed = true;
            }
            if (!clip->error().isEmpty()) warn(index, item, clip->error());
            if (clip->failed() && !live_.failed.contains(item)) {
                live_.failed.insert(item);
                changed = true;
            }
        }
        if (changed) {
            QImage drawn = Render(message_, index, media_, live_, size_, options_.scale);
            picture_ = format_.convert(drawn);
        }
        return picture_.get();
    }

    // The sound up to `until` ms, each frame's clips from the frame's start and cut at its end.
    void pushSound(Encoder& encoder, qint64 until) {
        while (soundAt_ < until) {
            int step = std::max(soundStep_, 0);
            while (starts_[step + 1] <= soundAt_) ++step;
            const int index = order_[step];
            const QVector<presentation::Item>& items = message_.frames[index].items;
            if (step != soundStep_) {
                soundStep_ = step;
                sounds_.clear();
                for (int i = 0; i < items.size(); ++i)
                    if ((items[i].kind == presentation::ItemKind::Audio ||
                         items[i].kind == presentation::ItemKind::Video) &&
                        !items[i].file.isEmpty() && QFileInfo(items[i].file).isFile())
                        sounds_.emplace_back(i, std::make_unique<ClipSound>(items[i].file));
            }
            const qint64 end = std::min(until, starts_[step + 1]);
            const qint64 first = SampleAt(soundAt_);
            samples_.assign(std::size_t(SampleAt(end) - first) * kChannels, 0);
            for (auto& [item, clip] : sounds_) {
                clip->mixInto(samples_.data(), SampleAt(end) - first);
                if (!clip->error().isEmpty()) warn(index, item, clip->error());
            }
            if (!samples_.empty()) encoder.pushSound(samples_, first);
            soundAt_ = end;
        }
    }

    // Says once per clip of a frame that it cannot be decoded.
    void warn(int frame, int item, const QString& why) {
        const QString file = message_.frames[frame].items[item].file;
        if (!options_.warning || warned_.contains({frame, file})) return;
        warned_.insert({frame, file});
        options_.warning(
            QStringLiteral("第%1帧的“%2”无法解码: %3").arg(frame + 1).arg(QFileInfo(file).fileName(), why));
    }

    const presentation::Message& message_;
    const VideoExportOptions& options_;
    const QVector<int> order_;  // the frame of each step
    const std::vector<qint64> starts_;
    const QSize size_;
    const PictureFormat format_{size_};
    presentation::MediaCache media_;

    int pictureStep_ = -1;
    int pictureFrame_ = -1;
    std::vector<std::pair<int, std::unique_ptr<ClipPictures>>> videos_;
    presentation::LiveMedia live_;
    BufferRef picture_;

    int soundStep_ = -1;
    qint64 soundAt_ = 0;
    std::vector<std::pair<int, std::unique_ptr<ClipSound>>> sounds_;
    std::vector<qint16> samples_;

    QSet<std::pair<int, QString>> warned_;
};

[[noreturn]] void Fail(const QString& out, const QString& why) {
    throw VideoExportError(QStringLiteral("无法写入“%1”: %2").arg(out, why).toStdString());
}

}  // namespace

QStringList MissingVideoElements() {
    InitGStreamer();
    static const std::pair<const char*, const char*> needed[] = {
        {"appsrc", "gstreamer1.0-plugins-base"},       {"appsink", "gstreamer1.0-plugins-base"},
        {"uridecodebin", "gstreamer1.0-plugins-base"}, {"videoconvert", "gstreamer1.0-plugins-base"},
        {"audioconvert", "gstreamer1.0-plugins-base"}, {"audioresample", "gstreamer1.0-plugins-base"},
        {"x264enc", "gstreamer1.0-plugins-ugly"},      {"avenc_aac", "gstreamer1.0-libav"},
        {"mp4mux", "gstreamer1.0-plugins-good"},
    };
    QStringList missing;
    for (const auto& [element, package] : needed) {
        GstRef<GstElementFactory> factory(gst_element_factory_find(element));
        if (!factory)
            missing << QStringLiteral("%1 (%2)").arg(QLatin1String(element), QLatin1String(package));
    }
    return missing;
}

QImage FirstVideoPicture(const QString& file, QString& why) {
    InitGStreamer();
    ClipPictures clip(file);
    clip.advance(0);
    why = clip.failed() ? clip.error() : QString();
    return clip.picture();
}

presentation::LiveMedia FirstVideoPictures(const presentation::Message& message, int index) {
    presentation::LiveMedia live;
    const QVector<presentation::Item>& items = message.frames.at(index).items;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].kind != presentation::ItemKind::Video || items[i].file.isEmpty() ||
            !QFileInfo(items[i].file).isFile())
            continue;
        QString why;
        const QImage first = FirstVideoPicture(items[i].file, why);
        if (!first.isNull())
            live.video[i] = first;
        else if (!why.isEmpty())
            live.failed.insert(i);
    }
    return live;
}

QSize VideoSize(QSize message, int scale) {
    const auto even = [](int side) { return side + side % 2; };
    return {even(message.width() * scale), even(message.height() * scale)};
}

bool ExportVideo(const presentation::Message& message, const QString& out,
                 const VideoExportOptions& options) {
    if (options.scale < 1 || options.scale > kMaxVideoScale)
        Fail(out, QStringLiteral("放大倍数%1不在1到%2之间").arg(options.scale).arg(kMaxVideoScale));
    if (message.frames.isEmpty()) Fail(out, QStringLiteral("彩信没有帧"));
    const QStringList missing = MissingVideoElements();
    if (!missing.isEmpty())
        Fail(out, QStringLiteral("缺少GStreamer插件: %1").arg(missing.join(QStringLiteral(", "))));

    const QFileInfo target(out);
    if (target.isDir()) Fail(out, QStringLiteral("这是一个文件夹"));
    try {
        Export job(message, options);
        if (job.length() > options.maxLengthMs)
            Fail(out, QStringLiteral("彩信播放%1秒, 超过视频的最大长度%2秒 (--max-length 可以放宽)")
                          .arg(job.length() / 1000)
                          .arg(options.maxLengthMs / 1000));
        // An unnamed file named only when whole: a failed export, or one killed by any signal,
        // leaves what was there and nothing beside it.
        package::SaveFile file(out);
        if (!job.run(file.descriptor())) return false;
        file.commit();
    } catch (const Encoder::Failure& failure) {
        Fail(out, failure.why);
    } catch (const package::FileError& e) {
        throw VideoExportError(e.what());
    }
    return true;
}
