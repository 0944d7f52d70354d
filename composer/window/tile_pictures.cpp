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
#include <future>

namespace {

// An element's name and attributes, as a drawing depends on them.
void appendElement(QByteArray& key, pugi::xml_node node) {
    key += node.name();
    for (pugi::xml_attribute a : node.attributes()) {
        key += '\x1f';
        key += a.name();
        key += '=';
        key += a.value();
    }
    key += '\x1e';
}

}  // namespace

TilePictures::TilePictures(std::function<QImage(const FrameLayout&)> layoutPicture)
    : layoutPicture_(std::move(layoutPicture)) {}

void TilePictures::FilesChanged(const QStringList& names) {
    for (const QString& name : names) versions_[name] = ++writes_;
}

void TilePictures::Forget() {
    versions_.clear();
    drawn_.clear();
    whole_.clear();
}

QVector<QImage> TilePictures::Pictures(const pugi::xml_document& doc, const StartingMedia& media, QSize size,
                                       QDeadlineTimer deadline, const std::function<bool(int)>& wanted) {
    // The message's size, ground and font reach every frame's picture.
    const pugi::xml_node root = mms::RootLayout(doc);
    QByteArray whole = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
    if (root) appendElement(whole, root);
    if (whole != whole_) {
        drawn_.clear();
        whole_ = whole;
    }
    // Regions by id, the first of an id as a lookup finds it.
    QHash<QByteArray, pugi::xml_node> regions;
    const pugi::xml_node layout = root ? root.parent() : doc.document_element().child("head").child("layout");
    for (pugi::xml_node r : layout.children("region")) {
        const QByteArray id(r.attribute("id").value());
        if (!regions.contains(id)) regions.insert(id, r);
    }

    QVector<QImage> pictures;
    QVector<QByteArray> keys;
    QHash<QByteArray, QImage> drawn;
    // Frames to draw as the viewer does, each once however many frames share what it shows.
    struct Due {
        QByteArray key;
        pugi::xml_node par;
        std::vector<pugi::xml_node> regions;
    };
    std::vector<Due> due;
    QSet<QByteArray> dueKeys;
    for (const pugi::xpath_node& frame : SelectFrames(doc)) {
        const pugi::xml_node par = frame.node();
        QByteArray key;
        std::vector<pugi::xml_node> used;
        appendElement(key, par);
        for (pugi::xml_node item : par.children()) {
            if (item.type() != pugi::node_element) continue;
            appendElement(key, item);
            if (const pugi::xml_node region = regions.value(QByteArray(item.attribute("region").value()))) {
                appendElement(key, region);
                used.push_back(region);
            }
            key += QByteArray::number(versions_.value(GetAttrText(item, "src")));
        }
        const int index = int(pictures.size());
        keys << key;
        pictures << QImage();
        if (drawn.contains(key) || dueKeys.contains(key)) continue;
        if (const auto before = drawn_.constFind(key); before != drawn_.constEnd()) {
            drawn.insert(key, *before);
        } else if (const FrameLayout* layout = MatchFrameLayout(par);
                   layout && HoldsStartingMedia(par, media)) {
            drawn.insert(key, layoutPicture_(*layout));
        } else if (!wanted || wanted(index)) {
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
        for (std::size_t i = next; i < end; ++i) drawn.insert(due[i].key, running[i - next].get());
        next = end;
    }
    pending_ = next < due.size();
    for (int i = 0; i < pictures.size(); ++i) pictures[i] = drawn.value(keys[i]);
    // Only what the frames show now is kept.
    drawn_ = std::move(drawn);
    return pictures;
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
