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
        setTitle(QStringLiteral("第[%1]帧").arg(index));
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

TImage* tilePicture(QGroupBox* tile) {
    return tile->findChild<TImage*>(QString(), Qt::FindDirectChildrenOnly);
}

// Takes `tile` out of the strip: the tiles after it move down one place, and the tile now at its
// place (or the last one, when it was last) becomes current.
// Where the tile of frame `index` lies in the strip.
QPoint tilePlace(const TFrmMain& form, int index) {
    return {index * (form.GroupX->width() + 5) + 5, form.GroupX->y()};
}

// RefreshFrameStrip renumbers the tiles after it.
void dropTile(TFrmMain& form, QGroupBox* tile) {
    const int d = Tag(tile);
    const int n = form.FrameX.size();
    form.FrameX.remove(d);
    delete tile;
    form.curFrame = form.FrameX.value(std::min(d, n - 2), nullptr);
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
    curFrame = nullptr;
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

void TFrmMain::AddFrameTile(int position) {
    const int n = FrameX.size();
    const int p = std::clamp(position == -1 || !curFrame ? n : Tag(curFrame) + position, 0, n);
    QGroupBox* tile = MakeFrameTile(p);
    FrameX.insert(p, tile);
    curFrame = tile;
    RefreshFrameStrip();
}

void TFrmMain::ShowTilePictures() {
    TileTimer.stop();
    // Every tile's picture has the same size: the client area of a tile.
    const QSize size = FrameX.isEmpty() ? GroupX->contentsRect().size() : tilePicture(FrameX[0])->size();
    // The tiles in view, a few at a time, so that clicks are answered while a strip of photos is
    // drawn; the others when scrolled into view.
    constexpr int kDrawingMs = 30;
    QWidget* view = ScrFrame->viewport();
    // Before the window is shown nothing is in view yet: every tile is drawn.
    const auto inView = [this, view](int i) {
        return i < FrameX.size() &&
               (!view->isVisible() ||
                QRect(FrameX[i]->mapTo(view, QPoint()), FrameX[i]->size()).intersects(view->rect()));
    };
    const QVector<QImage> pictures = TileSource.Pictures(xdoc, StartingMedia{spath, placeholderJpeg(), {}},
                                                         size, QDeadlineTimer(kDrawingMs), inView);
    for (int i = 0; i < FrameX.size() && i < pictures.size(); ++i) {
        TImage* picture = tilePicture(FrameX[i]);
        // A tile that already shows its picture is not painted again; one not drawn yet keeps
        // what it shows.
        if (!pictures[i].isNull() && picture->Picture().cacheKey() != pictures[i].cacheKey())
            picture->SetPicture(pictures[i]);
    }
    if (TileSource.Pending()) TileTimer.start();
}

void TFrmMain::BuildFrameStrip() {
    const size_t frames = SelectFrames(xdoc).size();
    for (size_t i = 0; i < frames; ++i) FrameX.append(MakeFrameTile(int(i)));
    ShowTilePictures();
    curFrame = FrameX.value(0, nullptr);
    RefreshFrameStrip();
    ResetEditors();
    ShowCurrentFrame();
}

void TFrmMain::RefreshFrameStrip() {
    const QColor text = palette().color(QPalette::WindowText);
    const QColor highlight = palette().color(QPalette::Highlight);
    for (int i = 0; i < FrameX.size(); ++i) {
        auto* tile = static_cast<FrameTile*>(FrameX[i]);
        tile->Place(i, tilePlace(*this, i));
        tile->Mark(tile == curFrame, tile == curFrame ? highlight : text);
    }
    ScrFrame->UpdateRange();
    if (curFrame) ScrFrame->ScrollInView(curFrame);
    Session.CurrentFrame = curFrame ? Tag(curFrame) : -1;
}

bool TFrmMain::BuildFrameFromLayout(TImage* layout) {
    try {
        const FrameLayout* areas = layout ? FindFrameLayout(layout->objectName()) : nullptr;
        if (!areas || !curFrame) throw EDocumentError("没有选择帧的版式");
        tilePicture(curFrame)->SetPicture(layout->Picture());

        EDUR->setText(TrimControls(EDUR->text()));
        QString dur = DurationFromField(EDUR->text());
        if (dur.isEmpty()) {
            EDUR->setText(QStringLiteral("5"));
            dur = QStringLiteral("5s");
        }
        // A new tile that is not the last takes the place of the frame that was there.
        const int before = Tag(curFrame) != FrameX.size() - 1 ? Tag(curFrame) : -1;
        // The tile count names the frame unless a remaining frame already uses that number.
        const int number = Session.FreeFrameNumber(FrameX.size());
        Session.AddFrame(*areas, dur, before, number, StartingMedia{spath, placeholderJpeg(), FitModeText()});

        const bool video = layout == ImgVideo || layout == ImgVideoText;
        BtnAudio->setEnabled(!video);
        BtnAudioClear->setEnabled(!video);
        MediaPlayer1->hide();
        return true;
    } catch (const ui::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // A tile whose frame never reached the document would put the strip out of step: the
        // strip had a tile per frame before the command added one.
        if (curFrame && SelectFrames(xdoc).size() < size_t(FrameX.size())) {
            dropTile(*this, curFrame);
            RefreshFrameStrip();
        }
        ShowInfo(QString::fromUtf8(e.what()), false);
    }
    return false;
}

void TFrmMain::RunAddFrame(const QString& name, const std::function<bool()>& addFrame) {
    // A new frame holds what its layout starts with and shows the layout's picture already; no
    // other frame changed, so the tiles are not drawn again for it, unless something before it
    // asked for that.
    const bool tilesDue = TileTimer.isActive();
    bool made = false;
    try {
        Session.Edit(name, EditSession::Reach::CommandsOnly, [&] { made = addFrame(); });
    } catch (const ui::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // A frame that failed has said why; its text fails to reach the folder for that reason.
        if (made) ShowInfo(QString::fromUtf8(e.what()), false);
    }
    if (made && !tilesDue) TileTimer.stop();
    ShowDocument();
    // The canvas follows the new current frame, so that no command works on one frame's par
    // with the editors of another.
    ResetEditors();
    ShowCurrentFrame();
}

void TFrmMain::BtnAppendFrameClick(QObject* Sender) {
    SaveOpenTexts();
    if (!CurImg) {
        // The text layout by default. This counts as a palette click for the timing of the next
        // one, but never completes a double click itself: one command, one frame.
        markLayout(*this, ImgText);
        TX = GetTickCount();
    }
    RunAddFrame(Sender == BtnAppendFrame ? QStringLiteral("追加帧") : QStringLiteral("插入帧"), [&] {
        if (!curFrame)
            AddFrameTile(-1);
        else
            AddFrameTile(Sender == BtnAppendFrame ? 1 : 0);
        return BuildFrameFromLayout(CurImg);
    });
}

void TFrmMain::BtnDelFrameClick(QObject*) {
    if (!curFrame) return;
    SaveOpenTexts();
    RunCommand([&] {
        Session.Edit(QStringLiteral("删除帧"), EditSession::Reach::CommandsOnly, [&] {
            Session.DeleteFrame(Tag(curFrame));
            dropTile(*this, curFrame);
            RefreshFrameStrip();
        });
    });
    ResetEditors();
    ShowDocument();
    ShowCurrentFrame();
}

void TFrmMain::BtnForwardFrameClick(QObject* Sender) {
    if (!curFrame) return;
    const int a = Tag(curFrame);
    const int b = Sender == BtnForwardFrame ? a - 1 : a + 1;
    if (b < 0 || b >= FrameX.size()) return;

    SaveOpenTexts();
    Session.Edit(QStringLiteral("移动帧"), EditSession::Reach::CommandsOnly, [&] {
        if (!Session.MoveFrame(a, b)) throw EDocumentError("帧与文档不一致，无法移动");
        FrameX.swapItemsAt(a, b);
        RefreshFrameStrip();
    });
    ShowDocument();
}

void TFrmMain::GroupXClick(QObject* Sender) {
    auto* tile = qobject_cast<QGroupBox*>(Sender);
    if (!tile && Sender) tile = qobject_cast<QGroupBox*>(Sender->parent());
    if (!FrameX.contains(tile)) return;
    SaveOpenTexts();
    curFrame = tile;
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
        RunAddFrame(QStringLiteral("追加帧"), [&] {
            AddFrameTile(curFrame ? 1 : -1);
            return BuildFrameFromLayout(image);
        });
    }
    // Counted from the end of this click, so a third quick click makes one more frame.
    TX = GetTickCount();
}
