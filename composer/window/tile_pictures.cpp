#include "composer/window/tile_pictures.h"

#include "common/message/document.h"
#include "common/message/message.h"
#include "common/picture/picture_reader.h"
#include "common/presentation/renderer.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"

#include <QFileInfo>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// An element's name and attributes, as a drawing depends on them, mixed into `key` without a copy
// of them: every tile's key is taken again after each command.
void appendElement(TileKey& key, pugi::xml_node node) {
    key.mix(node.name());
    for (pugi::xml_attribute a : node.attributes()) {
        key.mix(a.name());
        key.mix(a.value());
    }
    key.mix(nullptr);
}

// The stamps of a parent's children, read in their order for children asked in that order.
class StampWalk {
public:
    explicit StampWalk(TilePictures::Stamps stamps) : stamps_(std::move(stamps)) {}
    // The stamp of `child`; 0 when it has none.
    quint64 operator()(pugi::xml_node child) {
        while (at_ < stamps_.size() && stamps_[at_].first != child) ++at_;
        return at_ < stamps_.size() ? stamps_[at_++].second : 0;
    }

private:
    TilePictures::Stamps stamps_;
    size_t at_ = 0;
};

// A tile's frame on its way: read, and its pictures decoded, on any worker thread; then painted on
// one of the few painting threads.
struct Tile {
    std::optional<mms::Message> message;  // none: a file could not be read
    presentation::MediaCache media;
};

// Reads the only frame of `alone`, its media the `files` of `folder`, as the viewer reads a
// message, and decodes its pictures.
std::shared_ptr<Tile> readTile(const pugi::xml_document& alone, const QString& folder,
                               const QStringList& files, const std::shared_ptr<SharedPictures>& pictures) {
    auto tile = std::make_shared<Tile>(Tile{std::nullopt, presentation::MediaCache({}, pictures)});
    try {
        tile->message = mms::ReadMessage(alone, mms::MessageSource::folder(folder, files));
        presentation::DecodeFramePictures(*tile->message, 0, tile->media);
    } catch (const mms::MessageError&) {
        tile->message.reset();
    }
    return tile;
}

// The tile's frame as the viewer draws it, made small into the middle of a picture of `size`.
QImage paintTile(Tile& tile, QSize size) {
    QImage frame;
    if (tile.message) {
        frame = presentation::RenderFrame(*tile.message, 0, tile.media);
    } else {
        // A file that cannot be read leaves the frame unseen, as a missing one does.
        frame = QImage(size, QImage::Format_RGB32);
        frame.fill(presentation::PlaceholderColor());
    }
    // The message's proportions kept, in the middle of the tile.
    const QImage small = frame.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawImage((size.width() - small.width()) / 2, (size.height() - small.height()) / 2, small);
    painter.end();
    return picture;
}

}  // namespace

void TileKey::mix(const char* text) {
    // Two FNV-1a runs of different primes over the bytes and a closing mark, so that ("ab", "c")
    // is not ("a", "bc"); inline, as it runs over every frame after each command.
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (; *p; ++p) {
        a = (a ^ *p) * 0x100000001B3ULL;
        b = (b ^ *p) * 0x9E3779B97F4A7C15ULL;
    }
    a = (a ^ 0x1F) * 0x100000001B3ULL;
    b = (b ^ 0x1F) * 0x9E3779B97F4A7C15ULL;
    if (!text) {
        a = (a ^ 0x1E) * 0x100000001B3ULL;
        b = (b ^ 0x1E) * 0x9E3779B97F4A7C15ULL;
    }
}

void TileKey::mix(quint64 number) {
    for (int i = 0; i < 8; ++i, number >>= 8) {
        a = (a ^ (number & 0xFF)) * 0x100000001B3ULL;
        b = (b ^ (number & 0xFF)) * 0x9E3779B97F4A7C15ULL;
    }
}

TilePictures::TilePictures(std::function<QImage(const FrameLayout&)> layoutPicture,
                           std::shared_ptr<SharedPictures> pictures)
    : layoutPicture_(std::move(layoutPicture)), pictures_(std::move(pictures)) {
    // Each painting thread loads fonts of its own, megabytes each, and painting a frame whose
    // pictures are decoded takes a millisecond or two: a few threads paint, any decode.
    painters_.setMaxThreadCount(std::min(3, QThread::idealThreadCount()));
    finished_->painters = &painters_;
}

TilePictures::~TilePictures() {
    std::lock_guard<std::mutex> lock(finished_->mutex);
    finished_->drawn = {};
    finished_->painters = nullptr;
}

void TilePictures::SetDrawn(std::function<void()> drawn) {
    // Under the lock: a worker telling of a frame holds it, so none tells once this returns.
    std::lock_guard<std::mutex> lock(finished_->mutex);
    finished_->drawn = std::move(drawn);
}

void TilePictures::FilesChanged(const QStringList& names) {
    for (const QString& name : names) versions_[name.toUtf8()] = ++writes_;
}

void TilePictures::Forget() {
    versions_.clear();
    parts_.clear();
    drawn_.clear();
    pruned_ = 0;
    drawing_.clear();
    whole_ = {};
    ++generation_;
}

void TilePictures::take(QHash<TileKey, QImage>& into) {
    std::lock_guard<std::mutex> lock(finished_->mutex);
    for (auto it = finished_->pictures.cbegin(); it != finished_->pictures.cend(); ++it) {
        // One started before Forget went with what it was drawn for.
        if (drawing_.remove(it.key())) into.insert(it.key(), it.value());
    }
    finished_->pictures.clear();
}

void TilePictures::start(const TileKey& key, pugi::xml_node root, pugi::xml_node par,
                         const std::vector<pugi::xml_node>& regions, const StartingMedia& media, QSize size) {
    // The frame alone, read as the viewer reads a message: drawing one tile reads no other
    // frame's files. Copied here, as the document changes while the worker draws.
    auto alone = std::make_shared<pugi::xml_document>();
    pugi::xml_node smil = alone->append_child("smil");
    pugi::xml_node layout = smil.append_child("head").append_child("layout");
    if (root) layout.append_copy(root);
    for (pugi::xml_node region : regions) layout.append_copy(region);
    smil.append_child("body").append_copy(par);
    QStringList files;
    for (pugi::xml_node item : par.children())
        if (const QString src = GetAttrText(item, "src"); !src.isEmpty()) files << QFileInfo(src).fileName();
    files.removeDuplicates();
    drawing_.insert(key);
    QThreadPool::globalInstance()->start(
        [alone, folder = media.folder, files, size, key, pictures = pictures_, finished = finished_] {
            const std::shared_ptr<Tile> tile = readTile(*alone, folder, files, pictures);
            std::lock_guard<std::mutex> lock(finished->mutex);
            if (!finished->painters) return;  // nobody waits for it any more
            finished->painters->start([tile, size, key, finished] {
                const QImage picture = paintTile(*tile, size);
                std::lock_guard<std::mutex> lock(finished->mutex);
                finished->pictures.insert(key, picture);
                finished->arrived.notify_all();
                if (finished->drawn) finished->drawn();
            });
        });
}

void TilePictures::Prefetch(const QString& path, int frames, std::shared_ptr<SharedPictures> pictures) {
    QThreadPool::globalInstance()->start([path, frames, pictures] {
        std::shared_ptr<const mms::MessageSource> source;
        std::shared_ptr<const mms::Message> message;
        try {
            source = std::make_shared<const mms::MessageSource>(mms::MessageSource::package(path));
            message = std::make_shared<const mms::Message>(mms::ReadMessage(*source));
        } catch (const mms::MessageError&) {
            return;  // the open says what is wrong with it
        }
        // At the message's size, as drawFrame draws: the same pictures at the same sizes.
        const auto render = [source, message, pictures](int index) {
            presentation::MediaCache cache(source, pictures);
            presentation::DecodeFramePictures(*message, index, cache);
        };
        const int count = std::min(frames, int(message->frames.size()));
        for (int i = 1; i < count; ++i) QThreadPool::globalInstance()->start([render, i] { render(i); });
        if (count > 0) render(0);
    });
}

QVector<QImage> TilePictures::Pictures(const pugi::xml_document& doc, const StartingMedia& media, QSize size,
                                       QDeadlineTimer deadline, TileRange wanted, int margin) {
    // The message's size, ground and font reach every frame's picture.
    const pugi::xml_node root = mms::RootLayout(doc);
    TileKey whole;
    whole.mix(quint64(size.width()) << 32 | quint64(size.height()));
    whole.mix(generation_);
    if (root) appendElement(whole, root);
    if (whole != whole_) {
        drawn_.clear();
        pruned_ = 0;
        whole_ = whole;
    }
    ++round_;
    const pugi::xpath_node_set frames = frames_ ? frames_() : SelectFrames(doc);
    const int count = int(frames.size());
    const int first = std::clamp(wanted.first - std::min(margin, wanted.first), 0, count);
    const int last = std::clamp(wanted.last > count - margin ? count : wanted.last + margin, first, count);
    const auto raw = [](const char* text) {
        return QByteArray::fromRawData(text, qsizetype(std::strlen(text)));
    };

    // The regions the wanted frames name, by id, the first of an id as a lookup finds it, with
    // what each mixes in; the ids are the document's own text, which stays while the pictures
    // are taken.
    QHash<QByteArray, std::pair<pugi::xml_node, TileKey>> regions;
    for (int i = first; i < last; ++i)
        for (pugi::xml_node item : frames[i].node().children())
            if (item.type() == pugi::node_element) regions.insert(raw(item.attribute("region").value()), {});
    const pugi::xml_node layout = root ? root.parent() : doc.document_element().child("head").child("layout");
    StampWalk layoutStamps(stamps_ && !regions.isEmpty() ? stamps_(layout) : Stamps());
    qsizetype found = 0;
    for (pugi::xml_node r = layout.child("region"); r && found < regions.size();
         r = r.next_sibling("region")) {
        const auto region = regions.find(raw(r.attribute("id").value()));
        if (region == regions.end() || region->first) continue;
        *region = {r, part(r, layoutStamps(r), false)};
        ++found;
    }

    QVector<QImage> pictures(frames.size());
    QVector<TileKey> keys;
    // Drawn by the workers since the last call: kept whether or not a frame looked at shows it,
    // as a tile scrolled near may.
    QHash<TileKey, QImage> arrived;
    take(arrived);
    const auto keepArrived = [&] {
        for (auto it = arrived.cbegin(); it != arrived.cend(); ++it)
            drawn_.insert(it.key(), {it.value(), round_});
        arrived.clear();
    };
    keepArrived();
    QSet<TileKey> awaited;  // wanted, being drawn
    StampWalk frameStamps(stamps_ && first < last ? stamps_(frames[0].node().parent()) : Stamps());
    for (int index = first; index < last; ++index) {
        const pugi::xml_node par = frames[index].node();
        // What was started for another size or message cannot match either.
        TileKey key = whole;
        std::vector<pugi::xml_node> used;
        const TileKey items = part(par, frameStamps(par), true);
        key.mix(items.a);
        key.mix(items.b);
        for (pugi::xml_node item : par.children()) {
            if (item.type() != pugi::node_element) continue;
            const auto region = regions.constFind(raw(item.attribute("region").value()));
            if (region != regions.constEnd() && region->first) {
                key.mix(region->second.a);
                key.mix(region->second.b);
                used.push_back(region->first);
            }
            key.mix(versions_.value(raw(item.attribute("src").value())));
        }
        keys << key;
        if (awaited.contains(key)) continue;
        if (const auto before = drawn_.find(key); before != drawn_.end()) {
            before->round = round_;
        } else if (const FrameLayout* layout = MatchFrameLayout(par);
                   layout && HoldsStartingMedia(par, media)) {
            drawn_.insert(key, {layoutPicture_(*layout), round_, true});
        } else if (index >= wanted.first && index < wanted.last) {
            if (!drawing_.contains(key)) start(key, root, par, used, media, size);
            awaited.insert(key);
        }
    }
    // The window answers meanwhile: it waits for none of them, or only until the deadline.
    {
        std::unique_lock<std::mutex> lock(finished_->mutex);
        const auto done = [&] {
            for (const TileKey& key : awaited)
                if (!finished_->pictures.contains(key)) return false;
            return true;
        };
        if (deadline.isForever())
            finished_->arrived.wait(lock, done);
        else
            finished_->arrived.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(), done);
    }
    take(arrived);
    keepArrived();
    pending_ = std::any_of(awaited.cbegin(), awaited.cend(),
                           [this](const TileKey& key) { return !drawn_.contains(key); });
    for (int i = first; i < last; ++i) pictures[i] = drawn_.value(keys[i - first]).picture;
    // Pictures no frame looked at showed and no tile shows any more go, and the layouts' own,
    // which cost nothing to take again; now and then, so that this costs no walk over them all
    // each time.
    if (std::size_t(drawn_.size()) > 2 * pruned_ + 64) {
        drawn_.removeIf([this](const auto& entry) {
            const Drawn& d = entry.value();
            return d.round != round_ && (d.layout || d.picture.isDetached());
        });
        pruned_ = std::size_t(drawn_.size());
    }
    // Parts of nodes no frame looked at uses, once they outnumber the rest.
    if (parts_.size() > 2 * (last - first + regions.size()) + 64)
        parts_.removeIf([this](const auto& entry) { return entry.value().round != round_; });
    return pictures;
}

TileKey TilePictures::part(pugi::xml_node node, quint64 stamp, bool items) {
    if (stamp) {
        const auto it = parts_.find(node.internal_object());
        if (it != parts_.end() && it->stamp == stamp) {
            it->round = round_;
            return it->key;
        }
    }
    TileKey key;
    appendElement(key, node);
    if (items)
        for (pugi::xml_node item : node.children())
            if (item.type() == pugi::node_element) appendElement(key, item);
    if (stamp) parts_.insert(node.internal_object(), {stamp, round_, key});
    return key;
}
