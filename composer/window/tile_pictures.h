#pragma once
// What each frame's tile shows: its layout's picture while the frame holds only what the layout
// started it with, else the frame as the viewer draws it, made small, on worker threads. Each
// picture is kept with what it was drawn from, so that after a command only the frames the command
// changed are drawn again.

#include "common/picture/picture_reader.h"
#include "composer/document/frame_layouts.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <QVector>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <utility>
#include <vector>

// What a tile's picture was drawn from, as a 128-bit digest.
struct TileKey {
    quint64 a = 0xCBF29CE484222325ULL, b = 0x84222325CBF29CE4ULL;
    // Mixes in a text (none: a mark between elements) or a number.
    void mix(const char* text);
    void mix(quint64 number);
    bool operator==(const TileKey& o) const { return a == o.a && b == o.b; }
    bool operator!=(const TileKey& o) const { return !(*this == o); }
};
inline size_t qHash(const TileKey& key, size_t seed = 0) { return qHashMulti(seed, key.a, key.b); }

// Frame indices from `first` up to, not including, `last`.
struct TileRange {
    int first = 0, last = std::numeric_limits<int>::max();
};

class TilePictures {
public:
    // `layoutPicture` gives a layout's palette picture; the frames' pictures are decoded through
    // `pictures`, which the canvas may share.
    explicit TilePictures(std::function<QImage(const FrameLayout&)> layoutPicture,
                          std::shared_ptr<SharedPictures> pictures = std::make_shared<SharedPictures>());
    // Frames still being drawn are let go: nothing is told of them any more.
    ~TilePictures();
    TilePictures(const TilePictures&) = delete;
    TilePictures& operator=(const TilePictures&) = delete;

    // Told on the worker thread, and never after this object has gone, each time a frame has been
    // drawn; the next Pictures call takes it.
    void SetDrawn(std::function<void()> drawn);

    // The files `names` of the working folder were written or removed: frames showing them are
    // drawn again.
    void FilesChanged(const QStringList& names);
    // Forgets every picture: the working folder holds another message.
    void Forget();
    // The children of a layout or a body in their order, each with a number that stays while its
    // markup does (none: unknown), so that what a frame or region mixes into its frame's key is
    // taken from it only once.
    using Stamps = std::vector<std::pair<pugi::xml_node, quint64>>;
    void SetStamps(std::function<Stamps(pugi::xml_node parent)> stamps) { stamps_ = std::move(stamps); }
    // The document's frames as SelectFrames gives them, from an owner that knows them without a
    // walk over the whole document.
    void SetFrames(std::function<pugi::xpath_node_set()> frames) { frames_ = std::move(frames); }
    // One picture of `size` per frame of `doc`, in frame order; the media lie in `media.folder`
    // and start as `media` says. Only the frames of `wanted` and `margin` more on either side are
    // looked at, so that the cost follows the tiles in view, not the message. Frames of `wanted`
    // not drawn yet are drawn on worker threads, each once; this waits for them until
    // `deadline`. The others and those not drawn by then are null pictures, and Pending() holds
    // while a wanted one is being drawn.
    QVector<QImage> Pictures(const pugi::xml_document& doc, const StartingMedia& media, QSize size,
                             QDeadlineTimer deadline = QDeadlineTimer::Forever, TileRange wanted = {},
                             int margin = 0);
    bool Pending() const { return pending_; }

    // Decodes the pictures of the first `frames` frames of the package at `path` on worker
    // threads, at the sizes their tiles draw them, into `pictures`, while the package is still
    // being unpacked; nothing comes of a file that is no package.
    static void Prefetch(const QString& path, int frames, std::shared_ptr<SharedPictures> pictures);

private:
    // Frames drawn on worker threads, not yet taken by Pictures.
    struct Finished {
        std::mutex mutex;
        std::condition_variable arrived;
        QHash<TileKey, QImage> pictures;
        std::function<void()> drawn;
        QThreadPool* painters = nullptr;  // none once this object has gone
    };
    // Starts drawing frame `par` with `regions` on a worker thread, its picture to go by `key`.
    void start(const TileKey& key, pugi::xml_node root, pugi::xml_node par,
               const std::vector<pugi::xml_node>& regions, const StartingMedia& media, QSize size);
    // Moves the frames drawn meanwhile into `into`.
    void take(QHash<TileKey, QImage>& into);

    // What `node` (with its items when `items`) mixes into a key, kept by its `stamp` (0: none).
    TileKey part(pugi::xml_node node, quint64 stamp, bool items);

    std::function<QImage(const FrameLayout&)> layoutPicture_;
    std::shared_ptr<SharedPictures> pictures_;
    std::shared_ptr<Finished> finished_ = std::make_shared<Finished>();
    QThreadPool painters_;    // the threads that paint the frames, their pictures decoded
    QSet<TileKey> drawing_;   // started, not taken yet
    quint64 generation_ = 0;  // Forget calls: what was started before cannot match
    std::function<Stamps(pugi::xml_node)> stamps_;
    std::function<pugi::xpath_node_set()> frames_;
    struct Part {
        quint64 stamp = 0, round = 0;
        TileKey key;
    };
    QHash<const void*, Part> parts_;       // by node
    quint64 round_ = 0;                    // Pictures calls
    QHash<QByteArray, quint64> versions_;  // by file name in UTF-8: the write that last changed it
    quint64 writes_ = 0;
    TileKey whole_;  // the root-layout and tile size the pictures were drawn for
    // By what the frame's picture was drawn from: those of the frames last looked at, and those a
    // tile may still show (the picture shared), so that a tile scrolled into view again, or
    // showing another frame after an undo, is not drawn again.
    struct Drawn {
        QImage picture;
        quint64 round = 0;    // the last Pictures call that looked at it
        bool layout = false;  // a layout's own picture
    };
    QHash<TileKey, Drawn> drawn_;
    std::size_t pruned_ = 0;  // pictures kept after the last pruning
    bool pending_ = false;
};
