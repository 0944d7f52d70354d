/*
 * Puts a clip's contents into words and fetches the two functions of the conversion module, once
 * for the whole program.
 */
#include "common/media/clip.h"

#include "common/message/source.h"
#include "common/program/modules.h"

namespace media {

QString ClipInfo::describe() const {
    QString codecs = video;
    // Sound named like its container is left out when there is no picture, so an MP3 file reads
    // "MP3" and not "MP3 MP3".
    if (!audio.isEmpty() && (audio != container || !video.isEmpty()))
        codecs += (codecs.isEmpty() ? QString() : QStringLiteral("/")) + audio;
    QString text =
        codecs.isEmpty() || codecs == container ? container : QStringLiteral("%1 %2").arg(codecs, container);
    if (size.isValid()) text += QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
    return text;
}

const ClipModule& LoadClipModule() {
    // Loaded once, by whichever thread comes first; a failure is tried again next time.
    static const ClipModule module = [] {
        QString error;
        ClipModule m;
        m.probe = reinterpret_cast<ProbeClipFn>(program::ResolveModule("media_convert", "ProbeClip", error));
        if (m.probe)
            m.convert =
                reinterpret_cast<ConvertClipFn>(program::ResolveModule("media_convert", "ConvertClip", error));
        // `convert` stays null when either lookup fails, so one test covers both and `error` tells
        // of the one that failed.
        if (!m.convert) throw mms::MessageError(error);
        return m;
    }();
    return module;
}

}  // namespace media
