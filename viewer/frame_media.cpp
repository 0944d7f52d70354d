/*
 * Delays loading the media module until a frame holds an audio or video item, then passes start,
 * pause, resume and stop on to the player it made. What the player reports through its callbacks
 * leaves as signals. Until there is a player, pause, resume and stop do nothing.
 */
#include "viewer/frame_media.h"

#include "common/program/modules.h"

#include <algorithm>

namespace {

bool IsClip(const mms::Item& item) {
    return item.kind == mms::ItemKind::Audio || item.kind == mms::ItemKind::Video;
}

}  // namespace

QtFrameMedia::QtFrameMedia() = default;
QtFrameMedia::~QtFrameMedia() = default;

void QtFrameMedia::start(const mms::Frame& frame, bool play) {
    if (!player_) {
        if (std::none_of(frame.items.begin(), frame.items.end(), IsClip)) return;
        QString error;
        using Make = FramePlayer* (*)();
        const auto make =
            reinterpret_cast<Make>(program::ResolveModule("viewer_media", "MakeFramePlayer", error));
        if (!make) {
            // Nothing plays; the frame's clips show as ones that cannot be played.
            for (int i = 0; i < frame.items.size(); ++i)
                if (IsClip(frame.items[i])) emit failed(i, error);
            return;
        }
        player_.reset(make());
        // Both callbacks are set before the first start(), as the player calls them without
        // checking.
        player_->showsImage = [this](int item, const QImage& image) { emit videoImage(item, image); };
        player_->fails = [this](int item, const QString& why) { emit failed(item, why); };
    }
    // Frames without clips go to an existing player too, since its start() stops the clips of the
    // frame before.
    player_->start(frame, play);
}

void QtFrameMedia::pause() {
    if (player_) player_->pause();
}

void QtFrameMedia::resume() {
    if (player_) player_->resume();
}

void QtFrameMedia::stop() {
    if (player_) player_->stop();
}
