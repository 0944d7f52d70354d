#include "composer/window/tile_pictures.h"

#include "common/message/document.h"
#include "common/message/message.h"
#include "common/presentation/renderer.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"

#include <QFileInfo>
#include <QPainter>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <future>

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

TilePictures::TilePictures(std::function<QImage(const FrameLayout&)> layoutPicture)
    : layoutPicture_(std::move(layoutPicture)) {}

void TilePictures::FilesChanged(const QStringList& names) {
    for (const QString& name : names) versions_[name.toUtf8()] = ++writes_;
}

void TilePictures::Forget() {
    versions_.clear();
    parts_.clear();
    drawn_.clear();
    pruned_ = 0;
    whole_ = {};
}

QVector<QImage> TilePictures::Pictures(const pugi::xml_document& doc, const StartingMedia& media, QSize size,
                                       QDeadlineTimer deadline, TileRange wanted) {
    // The message's size, ground and font reach every frame's picture.
    const pugi::xml_node root = mms::RootLayout(doc);
    TileKey whole;
    whole.mix(quint64(size.width()) << 32 | quint64(size.height()));
    if (root) appendElement(whole, root);
    if (whole != whole_) {
        drawn_.clear();
        pruned_ = 0;
        whole_ = whole;
    }
    ++round_;
    const pugi::xpath_node_set frames = frames_ ? frames_() : SelectFrames(doc);
    const int first = std::clamp(wanted.first, 0, int(frames.size()));
    const int last = std::clamp(wanted.last, first, int(frames.size()));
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
    // Frames to draw as the viewer does, each once however many frames share what it shows.
    struct Due {
        TileKey key;
        pugi::xml_node par;
        std::vector<pugi::xml_node> regions;
    };
    std::vector<Due> due;
    QSet<TileKey> dueKeys;
    StampWalk frameStamps(stamps_ && first < last ? stamps_(frames[0].node().parent()) : Stamps());
    for (int index = first; index < last; ++index) {
        const pugi::xml_node par = frames[index].node();
        TileKey key;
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
        if (dueKeys.contains(key)) continue;
        if (const auto before = drawn_.find(key); before != drawn_.end()) {
            before->round = round_;
        } else if (const FrameLayout* layout = MatchFrameLayout(par);
                   layout && HoldsStartingMedia(par, media)) {
            drawn_.insert(key, {layoutPicture_(*layout), round_, true});
        } else {
            dueKeys.insert(key);
            due.push_back({key, par, std::move(used)});
        }
    }
    // A round of frames at once, one a processor, until the deadline; the window answers between
    // calls. The document is only read meanwhile.
    const std::size_t round = std::size_t(std::clamp(QThread::idealThreadCount(), 1, 8));
    std::size_t next = 0;
    while (next < due.size() && (next == 0 || !deadline.hasExpired())) {
        const std::size_t end = std::min(due.size(), next + round);
        std::vector<std::future<QImage>> running;
        for (std::size_t i = next; i < end; ++i)
            running.push_back(std::async(
                std::launch::async, [&, i] { return draw(root, due[i].par, due[i].regions, media, size); }));
        for (std::size_t i = next; i < end; ++i) drawn_.insert(due[i].key, {running[i - next].get(), round_});
        next = end;
    }
    pending_ = next < due.size();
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

QImage TilePictures::draw(pugi::xml_node root, pugi::xml_node par, const std::vector<pugi::xml_node>& regions,
                          const StartingMedia& media, QSize size) {
    // The frame alone, read as the viewer reads a message: drawing one tile reads no other
    // frame's files.
    pugi::xml_document alone;
    pugi::xml_node smil = alone.append_child("smil");
    pugi::xml_node layout = smil.append_child("head").append_child("layout");
    if (root) layout.append_copy(root);
    for (pugi::xml_node region : regions) layout.append_copy(region);
    smil.append_child("body").append_copy(par);
    QStringList files;
    for (pugi::xml_node item : par.children())
        if (const QString src = GetAttrText(item, "src"); !src.isEmpty()) files << QFileInfo(src).fileName();
    files.removeDuplicates();
    QImage frame;
    try {
        const mms::Message message = mms::ReadMessage(alone, mms::MessageSource::folder(media.folder, files));
        presentation::MediaCache cache;
        frame = presentation::RenderFrame(message, 0, cache);
    } catch (const mms::MessageError&) {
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
