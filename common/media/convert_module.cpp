// The conversion of clips to phone formats as GStreamer pipelines, built as the module
// "media_convert": only a program that converts loads GStreamer's encoders.
#include "common/media/clip.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace {

// GStreamer objects released when the scope ends.
struct Unref {
    // A unique_ptr calls its deleter for non-null pointers alone, so an Element may hold the
    // result of a lookup that found nothing.
    void operator()(gpointer p) const { gst_object_unref(p); }
};
using Element = std::unique_ptr<GstElement, Unref>;

// The two statics make GStreamer start once per process, on the first call. A failure is
// remembered with its GError, which is kept for good, so a later call reports the same reason
// instead of trying again.
bool initialised(QString& error) {
    static GError* failure = nullptr;
    static const bool ok = gst_init_check(nullptr, nullptr, &failure);
    if (!ok)
        error = QStringLiteral("GStreamer cannot start: %1")
                    .arg(QString::fromUtf8(failure ? failure->message : ""));
    return ok;
}

// Looks at the first structure alone; null or empty caps give an empty string, which nameOf turns
// into an empty name. The name belongs to the caps, so it is copied into the QString before the
// caller releases them.
QString structureName(const GstCaps* caps) {
    return caps && gst_caps_get_size(caps) > 0
               ? QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)))
               : QString();
}

// The value stays 0 when the caps are null or empty, or when the field is absent or no integer,
// since gst_structure_get_int leaves it untouched then.
int intField(const GstCaps* caps, const char* field) {
    int v = 0;
    if (caps && gst_caps_get_size(caps) > 0)
        gst_structure_get_int(gst_caps_get_structure(caps, 0), field, &v);
    return v;
}

// A codec's or container's short name from its caps.
QString nameOf(const GstCaps* caps) {
    // Two media types need a second look: mpegversion tells MPEG-4 from older MPEG video and MP3
    // from AAC, and the variant tells 3GP from MP4. A type not listed falls through to its subtype
    // without "x-", so "audio/x-foo" becomes "foo".
    const QString n = structureName(caps);
    if (n == u"video/x-h264") return QStringLiteral("H.264");
    if (n == u"video/x-h265") return QStringLiteral("H.265");
    if (n == u"video/x-h263") return QStringLiteral("H.263");
    if (n == u"video/mpeg")
        return intField(caps, "mpegversion") == 4
                   ? QStringLiteral("MPEG-4")
                   : QStringLiteral("MPEG-%1").arg(intField(caps, "mpegversion"));
    if (n == u"video/x-vp8") return QStringLiteral("VP8");
    if (n == u"video/x-vp9") return QStringLiteral("VP9");
    if (n == u"video/x-theora") return QStringLiteral("Theora");
    if (n == u"audio/mpeg")
        return intField(caps, "mpegversion") == 1 ? QStringLiteral("MP3") : QStringLiteral("AAC");
    if (n == u"audio/AMR") return QStringLiteral("AMR-NB");
    if (n == u"audio/AMR-WB") return QStringLiteral("AMR-WB");
    if (n == u"audio/x-vorbis") return QStringLiteral("Vorbis");
    if (n == u"audio/x-opus") return QStringLiteral("Opus");
    if (n == u"audio/x-flac") return QStringLiteral("FLAC");
    if (n == u"audio/x-raw") return QStringLiteral("PCM");
    if (n == u"video/quicktime") {
        // Reaching this line means the caps have a first structure, because its name has just
        // matched. The variant may be absent, which counts as MP4.
        const gchar* variant = gst_structure_get_string(gst_caps_get_structure(caps, 0), "variant");
        return variant && qstrcmp(variant, "3gpp") == 0 ? QStringLiteral("3GP") : QStringLiteral("MP4");
    }
    if (n == u"application/x-3gp") return QStringLiteral("3GP");
    if (n == u"video/x-msvideo") return QStringLiteral("AVI");
    if (n == u"application/ogg" || n == u"audio/ogg" || n == u"video/ogg") return QStringLiteral("Ogg");
    if (n == u"audio/x-wav") return QStringLiteral("WAV");
    if (n == u"video/x-matroska" || n == u"video/webm") return QStringLiteral("Matroska");
    if (n == u"application/x-id3") return QStringLiteral("MP3");
    if (n == u"video/x-flv") return QStringLiteral("FLV");
    return n.section(u'/', 1).remove(QStringLiteral("x-"));
}

// The GStreamer elements a conversion needs, each with the Debian package that brings it.
struct Needed {
    const char* element;
    const char* package;
};

// Returns the first missing element in list order, or an empty string when the registry has them
// all. Asking before the pipeline is parsed lets the message name the package to install.
QString missingElement(const std::initializer_list<Needed>& needed) {
    for (const Needed& n : needed) {
        GstElementFactory* f = gst_element_factory_find(n.element);
        if (!f)
            return QStringLiteral("the GStreamer element %1 is missing (package %2)")
                .arg(QLatin1String(n.element), QLatin1String(n.package));
        // The find returns a reference of its own, which has to be given back.
        gst_object_unref(f);
    }
    return {};
}

// The encoder's frames get their times by count at the conversion's constant frame rate, from the
// start of their segment: avenc_mpeg4 hands them on with none, which leaves the 3GP's time table
// empty. Neither encoder reorders frames.
struct FrameClock {
    // The conversion's constant rate; it divides in restamp, so it must not be 0.
    int fps;
    // Start of the current segment in nanoseconds. The frame count below runs from that segment
    // and not from the clip's first frame.
    GstClockTime start = 0;
    guint64 frame = 0;
};

// Runs on the encoder's source pad, in its streaming thread, for buffers and downstream events
// alike. Events pass unchanged; a segment event resets the count so that the frames after it are
// timed from its start.
GstPadProbeReturn restamp(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* clock = static_cast<FrameClock*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            // A start counted in bytes or another unit is no time, so 0 stands in for it.
            clock->start = segment->format == GST_FORMAT_TIME ? segment->start : 0;
            clock->frame = 0;
        }
        return GST_PAD_PROBE_OK;
    }
    // The buffer may be shared, so it is made writable before its times change. That can yield a
    // different buffer, which is why it is put back into the probe info below.
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    // Each time is computed from the frame number, not by adding a rounded duration, so rounding
    // does not build up. At 15 frames a second frame 1 starts at 66666666 ns and frame 2 at
    // 133333333 ns; frame 1 lasts the difference, 66666667 ns, and leaves no gap.
    const GstClockTime at = gst_util_uint64_scale(clock->frame, GST_SECOND, clock->fps);
    GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = clock->start + at;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(clock->frame + 1, GST_SECOND, clock->fps) - at;
    ++clock->frame;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

// Ends a stream at `cut` nanoseconds of running time: a buffer from then on is dropped, and the
// encoder it was going to gets the end of the stream instead, so that the file is finished as at
// a clip's end (a seek with a stop position would flush the muxer after it has begun its file).
GstPadProbeReturn cutAt(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    // Points to the variable in ConvertClip, which outlives the run.
    const GstClockTime cut = *static_cast<GstClockTime*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    // Timestamps count within a segment, while the cut is in running time. The pad keeps the last
    // segment event as a sticky event, and the conversion needs it; the parsed segment belongs to
    // that event, so the event is released after the time is worked out.
    GstEvent* sticky = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    const GstSegment* segment = nullptr;
    if (sticky) gst_event_parse_segment(sticky, &segment);
    const GstClockTime at =
        segment && GST_BUFFER_PTS_IS_VALID(buffer)
            ? gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer))
            : GST_CLOCK_TIME_NONE;
    if (sticky) gst_event_unref(sticky);
    // A buffer without a usable time passes. With a cut of 12000 ms, one that starts at 11.99 s
    // still passes whole, so the result may run slightly over the cut.
    if (!GST_CLOCK_TIME_IS_VALID(at) || at < cut) return GST_PAD_PROBE_OK;
    // The event goes into the encoder's own sink pad, so the encoder can hand on what it still
    // holds before the end reaches the elements after it.
    gst_pad_send_event(pad, gst_event_new_eos());
    // A probe that answers HANDLED has taken over the buffer and must release it itself. The flow
    // return tells the elements upstream that this stream wants no more data.
    gst_buffer_unref(buffer);
    GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_EOS;
    return GST_PAD_PROBE_HANDLED;
}

// Runs `pipeline` to its end; false with GStreamer's own words on an error, and with none when
// `progress` stopped it. `cutMs`: where the input is cut, -1 when it is taken whole.
bool run(GstElement* pipeline, qint64 cutMs, const media::ConvertProgress& progress, QString& error) {
    GstBus* bus = gst_element_get_bus(pipeline);
    bool ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    GstMessage* msg = nullptr;
    bool stopped = false;
    // Looked at a few times a second, so that a stop is taken within a moment.
    while (ok && !msg && !stopped) {
        msg = gst_bus_timed_pop_filtered(bus, 100 * GST_MSECOND,
                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        // Without a progress function there is nothing to ask, and the loop just waits for the
        // next message.
        if (msg || !progress) continue;
        // With a cut the percentage runs to the cut and not to the original's length: at 3 s of a
        // 12 s cut it is 25. For -1 the product here is meaningless and is replaced by the queried
        // duration.
        gint64 at = 0, length = cutMs * gint64(GST_MSECOND);
        const bool known = gst_element_query_position(pipeline, GST_FORMAT_TIME, &at) &&
                           (cutMs >= 0 || gst_element_query_duration(pipeline, GST_FORMAT_TIME, &length));
        // Stays 0 while the position or the length is unknown. The clamp holds it at 100 when the
        // position passes the length.
        const int percent = known && length > 0 ? int(std::clamp<gint64>(at * 100 / length, 0, 100)) : 0;
        stopped = !progress(percent);
    }
    // Success means that the end of the stream was seen. A failed start or a stop leaves msg null,
    // and an error message is no EOS.
    ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    // A stop leaves the error untouched; ConvertClip tells it from a failure by the empty text.
    if (!ok && !stopped) {
        GError* e = nullptr;
        if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) gst_message_parse_error(msg, &e, nullptr);
        error = e ? QString::fromUtf8(e->message) : QStringLiteral("the pipeline did not start");
        if (e) g_error_free(e);
    }
    if (msg) gst_message_unref(msg);
    // Going to NULL ends the streaming threads, so no probe runs after this function returns.
    // ConvertClip relies on it: the probes point to its local variables. An element must also be
    // in this state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    return ok;
}

}  // namespace

// Fills `info` from GStreamer's discoverer and returns true when the file has a stream of video or
// audio and a length. On failure `error` holds the reason, and `info` may be partly filled. The
// steps form a chain in which each runs when the one before succeeded, so `e` is set at most once
// and all cleanup can wait for the end.
extern "C" Q_DECL_EXPORT bool ProbeClip(const QString& path, media::ClipInfo& info, QString& error) {
    if (!initialised(error)) return false;
    GError* e = nullptr;
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), &e);
    // A local file's headers are read in well under a second; a file that keeps the demuxer
    // waiting (a damaged RealMedia file does) would hold the editor that long.
    GstDiscoverer* discoverer = uri ? gst_discoverer_new(10 * GST_SECOND, &e) : nullptr;
    GstDiscovererInfo* found = discoverer ? gst_discoverer_discover_uri(discoverer, uri, &e) : nullptr;
    const GstDiscovererResult result = found ? gst_discoverer_info_get_result(found) : GST_DISCOVERER_ERROR;
    bool ok = false;
    if (result == GST_DISCOVERER_MISSING_PLUGINS) {
        QStringList missing;
        // Each string is a list of fields parted by "|"; the one at index 3 is the readable
        // description of what is missing. The array belongs to the discoverer info and is not
        // freed here.
        if (const gchar** details = gst_discoverer_info_get_missing_elements_installer_details(found))
            for (; *details; ++details) missing << QString::fromUtf8(*details).section(u'|', 3, 3);
        error = QStringLiteral("cannot be read as video or audio: GStreamer has no plug-in for %1")
                    .arg(missing.isEmpty() ? QStringLiteral("it") : missing.join(QStringLiteral(", ")));
    } else if (result == GST_DISCOVERER_TIMEOUT) {
        error = QStringLiteral("cannot be read as video or audio: GStreamer gave no answer in 10 s");
    } else if (result != GST_DISCOVERER_OK) {
        error = QStringLiteral("cannot be read as video or audio: %1")
                    .arg(e ? QString::fromUtf8(e->message) : QStringLiteral("GStreamer cannot read it"));
    } else {
        // Cleared first, so that nothing from an earlier probe remains in fields this clip does
        // not set.
        info = {};
        // Whole milliseconds, rounded down: a clip shorter than one ends up with no length and is
        // turned down below.
        info.lengthMs = qint64(gst_discoverer_info_get_duration(found) / GST_MSECOND);
        if (GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(found)) {
            // For a bare stream the top entry is the stream itself and no container; the name is
            // then taken from the codec below.
            if (GST_IS_DISCOVERER_CONTAINER_INFO(top)) {
                GstCaps* caps = gst_discoverer_stream_info_get_caps(top);
                info.container = nameOf(caps);
                if (caps) gst_caps_unref(caps);
            }
            gst_discoverer_stream_info_unref(top);
        }
        // A file may hold several video or audio streams; the first of each describes the clip.
        GList* videos = gst_discoverer_info_get_video_streams(found);
        if (videos) {
            auto* v = static_cast<GstDiscovererVideoInfo*>(videos->data);
            GstCaps* caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(v));
            info.video = nameOf(caps);
            if (caps) gst_caps_unref(caps);
            const guint parN = gst_discoverer_video_info_get_par_num(v),
                        parD = gst_discoverer_video_info_get_par_denom(v);
            const int w = int(gst_discoverer_video_info_get_width(v));
            // The width is corrected for the pixel shape, so that the size is the one displayed:
            // 176 wide with pixels of 12:11 gives 192. A ratio with a 0 leaves the width as it is.
            // The product is taken in 64 bits so that it cannot overflow.
            info.size = QSize(parN && parD ? int(qint64(w) * parN / parD) : w,
                              int(gst_discoverer_video_info_get_height(v)));
            const guint fn = gst_discoverer_video_info_get_framerate_num(v),
                        fd = gst_discoverer_video_info_get_framerate_denom(v);
            // A rate with denominator 0 is recorded as 0 frames a second.
            info.fps = fd ? double(fn) / fd : 0;
        }
        // This drops the references to the streams too, so nothing may use `v` afterwards; an
        // empty list is fine.
        gst_discoverer_stream_info_list_free(videos);
        GList* audios = gst_discoverer_info_get_audio_streams(found);
        if (audios) {
            GstCaps* caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(audios->data));
            info.audio = nameOf(caps);
            if (caps) gst_caps_unref(caps);
        }
        gst_discoverer_stream_info_list_free(audios);
        // A bare stream is its own container.
        if (info.container.isEmpty()) info.container = info.video.isEmpty() ? info.audio : info.video;
        if (info.video.isEmpty() && info.audio.isEmpty())
            error = QStringLiteral("cannot be read as video or audio: it holds neither");
        else if (info.lengthMs <= 0)
            error = QStringLiteral("the clip has no length");
        else
            ok = true;
    }
    if (e) g_error_free(e);
    if (found) gst_discoverer_info_unref(found);
    if (discoverer) g_object_unref(discoverer);
    g_free(uri);
    return ok;
}

// Writes `in` converted to `out` by building a pipeline description from `c`, attaching the probes
// for times and cut, and running it to the end. On false, an empty `error` means that `progress`
// stopped it, provided the caller passed an empty one; a partly written `out` may remain.
extern "C" Q_DECL_EXPORT bool ConvertClip(const QString& in, const QString& out, const media::Conversion& c,
                                          const media::ConvertProgress& progress, QString& error) {
    if (!initialised(error)) return false;
    // The AMR codec stands for a clip of sound alone, written as bare AMR; the others give a 3GP
    // with H.263 or MPEG-4 video, and AMR sound when `c.sound` asks for it.
    const bool video = c.codec != media::Codec::Amr;
    const bool sound = !video || c.sound;
    error = video ? missingElement(
                        {{c.codec == media::Codec::H263 ? "avenc_h263" : "avenc_mpeg4", "gstreamer1.0-libav"},
                         {"3gppmux", "gstreamer1.0-plugins-good"},
                         {"videoscale", "gstreamer1.0-plugins-base"},
                         {"videorate", "gstreamer1.0-plugins-base"},
                         {"aspectratiocrop", "gstreamer1.0-plugins-good"}})
                  : QString();
    if (error.isEmpty() && sound)
        error = missingElement(
            {{"amrnbenc", "gstreamer1.0-plugins-ugly"}, {"audioresample", "gstreamer1.0-plugins-base"}});
    if (!error.isEmpty()) {
        error = QStringLiteral("cannot be converted: %1").arg(error);
        return false;
    }

    // Only numbers from the conversion go into the description; the files are set by property.
    QString text = QStringLiteral("filesrc name=src ! decodebin name=d ");
    if (video) {
        // Slice crops to the target's shape before scaling, so the frame is filled without
        // distortion; Fill stretches; other fits keep the shape and add borders. The queues give
        // each branch its own thread, so that the muxer waiting for one stream does not block the
        // other. At 10 frames a second the key frame distance is 20 frames.
        const int w = c.size.width(), h = c.size.height();
        const QString shape =
            c.fit == mms::Fit::Slice
                ? QStringLiteral("aspectratiocrop aspect-ratio=%1/%2 ! videoscale").arg(w).arg(h)
            : c.fit == mms::Fit::Fill ? QStringLiteral("videoscale add-borders=false")
                                      : QStringLiteral("videoscale add-borders=true");
        // Every 2 s a key frame: a phone can start anywhere and a lost packet costs little.
        text += QStringLiteral(
                    "d. ! queue ! videoconvert ! videorate ! video/x-raw,framerate=%1/1 ! %2 ! "
                    "video/x-raw,width=%3,height=%4,pixel-aspect-ratio=1/1 ! videoconvert ! "
                    "%5 name=venc bitrate=%6 gop-size=%7 ! queue ! mux. ")
                    .arg(c.fps)
                    .arg(shape)
                    .arg(w)
                    .arg(h)
                    .arg(c.codec == media::Codec::H263 ? QStringLiteral("avenc_h263")
                                                       : QStringLiteral("avenc_mpeg4"))
                    .arg(c.videoBitrate)
                    .arg(c.fps * 2);
    }
    // AMR-NB takes 8000 Hz mono. `amrRate` counts down from the best mode: 0 gives band-mode 7
    // (12.2 kbit/s) and 7 gives band-mode 0 (4.75 kbit/s).
    if (sound)
        text += QStringLiteral(
                    "d. ! queue ! audioconvert ! audioresample ! audio/x-raw,rate=8000,channels=1 ! "
                    "amrnbenc name=aenc band-mode=%1 ! %2 ")
                    .arg(7 - c.amrRate)
                    .arg(video ? QStringLiteral("queue ! mux. ") : QStringLiteral("sink. "));
    if (video) text += QStringLiteral("3gppmux name=mux ! sink. ");
    text += QStringLiteral("filesink name=sink");

    GError* e = nullptr;
    // The parser can return a pipeline and still set an error for something it could recover from;
    // that error is freed below and the run goes on.
    Element pipeline(gst_parse_launch(text.toUtf8().constData(), &e));
    if (!pipeline) {
        error = QStringLiteral("cannot be converted: %1").arg(QString::fromUtf8(e ? e->message : ""));
        if (e) g_error_free(e);
        return false;
    }
    if (e) g_error_free(e);
    Element src(gst_bin_get_by_name(GST_BIN(pipeline.get()), "src"));
    Element sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    // encodeName gives the bytes the file system uses for the name.
    g_object_set(src.get(), "location", QFile::encodeName(in).constData(), nullptr);
    g_object_set(sink.get(), "location", QFile::encodeName(out).constData(), nullptr);
    Element encoder(video ? gst_bin_get_by_name(GST_BIN(pipeline.get()), "venc") : nullptr);
    // Lives on the stack although streaming threads use it through the probe; run() has stopped
    // them before it returns.
    FrameClock clock{c.fps};
    if (encoder) {
        // The source pad, since the times must be set after the encoder and before the muxer reads
        // them.
        GstPad* pad = gst_element_get_static_pad(encoder.get(), "src");
        gst_pad_add_probe(pad,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          restamp, &clock, nullptr);
        gst_object_unref(pad);
    }
    GstClockTime cut = c.lengthMs * GST_MSECOND;
    // Both streams are cut at the same running time, so sound and picture end together. A name the
    // pipeline does not have, such as "venc" in a sound-only conversion, gives null and is
    // skipped, as are both when the length is -1.
    for (const char* name : {"venc", "aenc"}) {
        Element encoder(c.lengthMs >= 0 ? gst_bin_get_by_name(GST_BIN(pipeline.get()), name) : nullptr);
        if (!encoder) continue;
        GstPad* pad = gst_element_get_static_pad(encoder.get(), "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, cutAt, &cut, nullptr);
        gst_object_unref(pad);
    }
    // The prefix is added to a real message alone, which keeps a stop recognisable by its empty
    // text.
    if (!run(pipeline.get(), c.lengthMs, progress, error)) {
        if (!error.isEmpty()) error = QStringLiteral("cannot be converted: %1").arg(error);
        return false;
    }
    if (video) return true;
    // The encoder gives bare frames; the storage format starts with its mark.
    QFile file(out);
    // The whole file is read into memory because the mark has to go in front; it is then written
    // anew. The mark is 6 bytes, so the write must report the frames' size plus 6, and a short
    // write counts as a failure.
    QByteArray frames;
    if (file.open(QIODevice::ReadOnly)) frames = file.readAll();
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write("#!AMR\n" + frames) != frames.size() + 6) {
        error = QStringLiteral("cannot be converted: %1").arg(file.errorString());
        return false;
    }
    return true;
}
