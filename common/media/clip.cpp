#include "common/media/clip.h"

#include "common/message/source.h"
#include "common/program/modules.h"

namespace media {

QString ClipInfo::describe() const {
    QString codecs = video;
    if (!audio.isEmpty() && (audio != container || !video.isEmpty()))
        codecs += (codecs.isEmpty() ? QString() : QStringLiteral("/")) + audio;
    QString text =
        codecs.isEmpty() || codecs == container ? container : QStringLiteral("%1 %2").arg(codecs, container);
    if (size.isValid()) text += QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
    return text;
}

const ClipModule& LoadClipModule() {
    static ClipModule module;
    if (module.probe) return module;
    QString error;
    module.probe = reinterpret_cast<ProbeClipFn>(program::ResolveModule("media_convert", "ProbeClip", error));
    if (module.probe)
        module.convert =
            reinterpret_cast<ConvertClipFn>(program::ResolveModule("media_convert", "ConvertClip", error));
    if (!module.convert) {
        module.probe = nullptr;
        throw mms::MessageError(error);
    }
    return module;
}

}  // namespace media
