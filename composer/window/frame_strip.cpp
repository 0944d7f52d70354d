// The frame strip and the layout palette: one tile per frame, in frame order, and the commands
// that make, delete, move and select frames. Tiles and `par` elements change together.

#include "common/codepage/text_fields.h"
#include "common/ui/guard.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "composer/system_clock.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <functional>

namespace {

// A frame tile: a group box whose picture fills its client area. A click on the box itself is
// reported here; a click on the picture comes through the picture's own signal. The tile keeps
// the place and the mark it shows, so that a command restyles only the tiles it changed.
class FrameTile : public QGroupBox {
public:
    explicit FrameTile(QWidget* parent) : QGroupBox(parent), picture(new TImage(this)) {
        picture->Stretch = true;
    }

    TImage* const picture;
    std::function<void()> clicked;

    // Captions, tags and places the tile as frame `index`; nothing when it already shows it.
    void Place(int index, const QPoint& at) {
        if (index == shownIndex_) return;
        shownIndex_ = index;
        SetTag(this, index);
        setTitle(FrameCaption(index));
        move(at);
    }

    // Marks the tile as the current one or not; nothing when it already shows that.
    void Mark(bool current, const QColor& colour) {
        const int mark = current ? 1 : 0;
        if (mark == shownMark_) return;
        shownMark_ = mark;
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        p.setColor(QPalette::Text, colour);  // some styles draw the title in this role
        setPalette(p);
        QFont f = font();
        f.setBold(current);
        setFont(f);
    }

protected:
    bool event(QEvent* e) override {
        const bool handled = QGroupBox::event(e);
        // The title and the style decide where the client area lies.
        if (e->type() == QEvent::Resize || e->type() == QEvent::ContentsRectChange ||
            e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)
            picture->setGeometry(contentsRect());
        return handled;
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint at = e->position().toPoint();
        // A release on the picture arrives here too once the picture has passed it on.
        if (e->button() == Qt::LeftButton && rect().contains(at) && !childAt(at) && clicked) clicked();
        QGroupBox::mouseReleaseEvent(e);
    }

private:
    int shownIndex_ = -1;  // none yet
    int shownMark_ = -1;
};

TImage* tilePicture(QGroupBox* tile) { return static_cast<FrameTile*>(tile)->picture; }

// How far from the strip's left the tile of frame `index` begins, with tiles `width` wide.
int tileLeft(int index, int width) { return index * (width + 5) + 5; }

// From one tile's left edge to the next one's.
int tileStep(const TFrmMain& form) {
    return tileLeft(1, form.GroupX->width()) - tileLeft(0, form.GroupX->width());
}

// Tiles in a view's width: PlaceTiles and the tile pictures look after as many again on either
// side of the view, so that a short scroll finds them ready.
int viewTiles(const TFrmMain& form) { return form.ScrFrame->viewport()->width() / tileStep(form) + 1; }

// Where the tile of frame `index` lies in the strip.
QPoint tilePlace(const TFrmMain& form, int index) {
    return {tileLeft(index, form.GroupX->width()), form.GroupX->y()};
}

// The placeholder's own JPEG bytes: new pictures are written from them, never re-encoded.
QByteArray placeholderJpeg() {
    QFile file(QStringLiteral(":/pictures/nopic.jpg"));
    if (!file.open(QIODevice::ReadOnly)) throw EInOutError("找不到占位图片 nopic.jpg");
    return file.readAll();
}

// Makes `image` the current layout and frames it with Shape1, behind the palette images.
void markLayout(TFrmMain& form, TImage* image) {
    form.CurImg = image;
    form.Shape1->setGeometry(image->x() - 2, image->y() - 2, image->width() + 5, image->height() + 5);
    form.Shape1->show();
    form.Shape1->lower();
}

}  // namespace

void TFrmMain::ClearFrameStrip() {
    for (auto it = FrameX.rbegin(); it != FrameX.rend(); ++it) delete *it;
    TileSource.Forget();
    FrameX.clear();
    Session.CurrentFrame = -1;
    ResetEditors();
    PanelX->setEnabled(false);
}

QGroupBox* TFrmMain::MakeFrameTile(int index) {
    auto* tile = new FrameTile(ScrFrame->Content());
    tile->resize(GroupX->size());
    tile->Place(index, tilePlace(*this, index));
    tile->clicked = ui::guarded(this, [this, tile] { GroupXClick(tile); });
    Connect(tile->picture, &TImage::Clicked, [this, picture = tile->picture] { GroupXClick(picture); });
    tile->show();
    return tile;
}

int TFrmMain::TilesAtStart() {
    int tiles = 0;
    while (tileLeft(tiles, kModelTile.width()) < kFrameStrip.width()) ++tiles;
    return tiles;
}

void TFrmMain::ShowTilePictures() {
    TileTimer.stop();
    // Every tile's picture has the same size: the client area of a tile.
    const QSize size = FrameX.isEmpty() ? GroupX->contentsRect().size() : tilePicture(FrameX[0])->size();
    // The tiles in view, drawn on worker threads, so that clicks are answered while a strip of
    // photos is drawn; each shows its picture once drawn, the others when scrolled into view.
    // Those near it take what is drawn already.
    const int margin = viewTiles(*this);
    const TileRange near = TilesInView(margin);
    const QVector<QImage> pictures = TileSource.Pictures(xdoc, StartingMedia{spath, placeholderJpeg(), {}},
                                                         size, QDeadlineTimer(0), TilesInView(0), margin);
    for (int i = near.first; i < near.last && i < pictures.size(); ++i) {
        TImage* picture = tilePicture(FrameX[i]);
        // A tile that already shows its picture is not painted again; one not drawn yet keeps
        // what it shows.
        if (!pictures[i].isNull() && picture->Picture().cacheKey() != pictures[i].cacheKey())
            picture->SetPicture(pictures[i]);
    }
}

void TFrmMain::BuildFrameStrip() {
    const int frames = Session.Frames();
    for (int i = 0; i < frames; ++i) FrameX.append(MakeFrameTile(i));
    ShowTilePictures();
    Session.CurrentFrame = frames > 0 ? 0 : -1;
    RefreshFrameStrip();
    ResetEditors();
    ShowCurrentFrame();
}

TileRange TFrmMain::TilesInView(int margin) const {
    const int frames = int(FrameX.size());
    // Before the window is shown nothing is in view yet: every tile.
    const QWidget* view = ScrFrame->viewport();
    if (!view->isVisible()) return {0, frames};
    const int step = tileStep(*this), left = ScrFrame->horizontalScrollBar()->value();
    // A tile covers its step less the gap after it.
    const int first = left / step, last = (left + view->width() - tileLeft(0, 0) + step - 1) / step;
    return {std::max(0, first - margin), std::min(frames, last + margin)};
}

void TFrmMain::PlaceTiles() {
    const QColor text = palette().color(QPalette::WindowText);
    const QColor highlight = palette().color(QPalette::Highlight);
    QGroupBox* const current = CurrentTile();
    const TileRange near = TilesInView(viewTiles(*this));
    for (int i = near.first; i < near.last; ++i) {
        auto* tile = static_cast<FrameTile*>(FrameX[i]);
        tile->Place(i, tilePlace(*this, i));
        tile->Mark(tile == current, tile == current ? highlight : text);
    }
}

void TFrmMain::RefreshFrameStrip() {
    QGroupBox* const current = CurrentTile();
    if (MarkedTile && MarkedTile != current)
        static_cast<FrameTile*>(MarkedTile.data())->Mark(false, palette().color(QPalette::WindowText));
    MarkedTile = current;
    // The current tile at its place first, wherever it lies, so that it can be scrolled to.
    if (current) {
        auto* tile = static_cast<FrameTile*>(current);
        tile->Place(Session.CurrentFrame, tilePlace(*this, Session.CurrentFrame));
        tile->Mark(true, palette().color(QPalette::Highlight));
    }
    ScrFrame->UpdateRange();
    if (current) ScrFrame->ScrollInView(current);
    PlaceTiles();
}

QRect TFrmMain::TilesExtent() const {
    if (FrameX.isEmpty()) return {};
    return {tilePlace(*this, 0),
            QSize(int(FrameX.size() - 1) * tileStep(*this) + GroupX->width(), GroupX->height())};
}

bool TFrmMain::BuildFrameFromLayout(TImage* layout, int position) {
    // A new frame holds what its layout starts with and shows the layout's picture already; no
    // other frame changed, so the tiles are not drawn again for it, unless something before it
    // asked for that.
    const bool tilesDue = TileTimer.isActive();
    const int frames = FrameX.size();
    bool made = false;
    try {
        const FrameLayout* areas = layout ? FindFrameLayout(layout->objectName()) : nullptr;
        if (!areas) throw EDocumentError("没有选择帧的版式");
        EDUR->setText(TrimControls(EDUR->text()));
        QString dur = DurationFromField(EDUR->text());
        if (dur.isEmpty()) {
            EDUR->setText(QStringLiteral("5"));
            dur = QStringLiteral("5s");
        }
        const int current = Session.CurrentFrame;
        const int at = position == -1 || current < 0 ? frames : std::clamp(current + position, 0, frames);
        Session.AddFrame(*areas, dur, at, StartingMedia{spath, placeholderJpeg(), FitModeText()});
        made = true;
        const bool video = layout == ImgVideo || layout == ImgVideoText;
        BtnAudio->setEnabled(!video);
        BtnAudioClear->setEnabled(!video);
        MediaPlayer1->hide();
    } catch (const ui::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        ShowInfo(QString::fromUtf8(e.what()), false);
    }
    // The strip follows the frames: a tile for a frame that reached the document, even one whose
    // text failed to reach the folder.
    if (Session.Frames() > frames) {
        QGroupBox* tile = MakeFrameTile(Session.CurrentFrame);
        FrameX.insert(Session.CurrentFrame, tile);
        tilePicture(tile)->SetPicture(layout->Picture());
        if (made && !tilesDue) TileTimer.stop();
    }
    RefreshFrameStrip();
    ShowDocument();
    // The canvas follows the new current frame, so that no command works on one frame's par
    // with the editors of another.
    ResetEditors();
    ShowCurrentFrame();
    return made;
}

void TFrmMain::BtnAppendFrameClick(QObject* Sender) {
    SaveOpenTexts();
    if (!CurImg) {
        // The text layout by default. This counts as a palette click for the timing of the next
        // one, but never completes a double click itself: one command, one frame.
        markLayout(*this, ImgText);
        TX = GetTickCount();
    }
    BuildFrameFromLayout(CurImg, Sender == BtnAppendFrame ? 1 : 0);
}

void TFrmMain::BtnDelFrameClick(QObject*) {
    const int d = Session.CurrentFrame;
    if (d < 0) return;
    SaveOpenTexts();
    RunCommand([&] { Session.DeleteFrame(d); });
    // The tile goes with its frame, even when the document's text failed to reach the folder.
    if (Session.Frames() < FrameX.size()) delete FrameX.takeAt(d);
    RefreshFrameStrip();
    ResetEditors();
    ShowDocument();
    ShowCurrentFrame();
}

void TFrmMain::BtnForwardFrameClick(QObject* Sender) {
    const int a = Session.CurrentFrame;
    if (a < 0) return;
    const int b = Sender == BtnForwardFrame ? a - 1 : a + 1;
    if (b < 0 || b >= FrameX.size()) return;

    SaveOpenTexts();
    RunCommand([&] {
        if (!Session.MoveFrame(a, b)) throw EDocumentError("帧与文档不一致，无法移动");
    });
    // The current frame went with its frame when the frames moved.
    if (Session.CurrentFrame == b) FrameX.swapItemsAt(a, b);
    RefreshFrameStrip();
    ShowDocument();
}

void TFrmMain::GroupXClick(QObject* Sender) {
    auto* tile = qobject_cast<QGroupBox*>(Sender);
    if (!tile && Sender) tile = qobject_cast<QGroupBox*>(Sender->parent());
    // By its place in the strip: a tile far from the view may not be captioned yet.
    const int index = int(FrameX.indexOf(tile));
    if (index < 0) return;
    SaveOpenTexts();
    Session.CurrentFrame = index;
    RefreshFrameStrip();
    ResetEditors();
    ShowCurrentFrame();
}

void TFrmMain::ImgSel(QObject* Sender) {
    auto* image = qobject_cast<TImage*>(Sender);
    if (!image) return;
    const quint32 t = GetTickCount();
    markLayout(*this, image);
    // Unsigned, so that a tick count that wrapped around still measures the gap.
    if (t - TX <= static_cast<quint32>(GetDoubleClickTime())) {
        SaveOpenTexts();
        BuildFrameFromLayout(image, 1);
    }
    // Counted from the end of this click, so a third quick click makes one more frame.
    TX = GetTickCount();
}
