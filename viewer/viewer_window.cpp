/*
 * Shows an opened package in a window and plays it. RunWindow reads the arguments, opens the
 * package and hands it to a ViewerWindow, whose Playback decides which frame is current and
 * whether time runs. Buttons and keys only ask Playback for a change; its signals come back to
 * showFrame and showPlaying, which move the canvas, the media and the time bar together. Pictures
 * from playing videos arrive by signal in the canvas's `live`, which is emptied at each frame
 * change. The window keeps the chosen zoom step, while the canvas works out the scale that really
 * fits.
 */
#include "viewer/viewer_window.h"

#include "common/codepage/escaped_text.h"
#include "common/ui/guard.h"
#include "common/ui/modal.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <csignal>

namespace {

const QColor kSurround(0x20, 0x20, 0x20);

// The media buttons' pictures, drawn rather than the style's: Fusion's are near-black on any palette.
enum class Glyph { Previous, Play, Pause, Next, Restart };

// Draws on a grid of 16 by 16 units and scales that to each pixmap size, so a bar 2 units wide is
// 6 pixels wide at 48. The ink is baked into the pixmaps, one set for enabled and one for disabled
// buttons, so a new palette needs new icons.
QIcon GlyphIcon(Glyph glyph, const QPalette& palette) {
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        const QColor ink = palette.color(mode == QIcon::Normal ? QPalette::Active : QPalette::Disabled,
                                         QPalette::ButtonText);
        for (const int side : {16, 24, 32, 48}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(side / 16.0, side / 16.0);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            // The order of the two x positions sets the direction: tip 13 and base 4 point right,
            // tip 5.5 and base 13 point left.
            const auto triangle = [&](double tip, double base) {
                p.drawPolygon(QPolygonF{{base, 3}, {tip, 8}, {base, 13}});
            };
            switch (glyph) {
                case Glyph::Previous:
                    p.drawRect(QRectF(3, 3, 2, 10));
                    triangle(5.5, 13);
                    break;
                case Glyph::Play:
                    triangle(13, 4);
                    break;
                case Glyph::Pause:
                    p.drawRect(QRectF(4, 3, 3, 10));
                    p.drawRect(QRectF(9, 3, 3, 10));
                    break;
                case Glyph::Next:
                    triangle(10.5, 3);
                    p.drawRect(QRectF(11, 3, 2, 10));
                    break;
                case Glyph::Restart:
                    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::FlatCap));
                    p.setBrush(Qt::NoBrush);
                    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three
                    // o'clock. This one runs from the top round the left to three o'clock, leaving
                    // the upper right quarter open for the arrowhead at its start.
                    p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
                    p.setPen(Qt::NoPen);
                    p.setBrush(ink);
                    p.drawPolygon(QPolygonF{{7, 0.5}, {11, 3}, {7, 5.5}});
                    break;
            }
            p.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

QToolButton* ControlButton(QWidget* parent, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // Keys belong to the window: Space must not press a focused button.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// Keeps a reference to the message, not a copy, so the message must stay in place for as long as
// the canvas paints or measures.
MessageCanvas::MessageCanvas(const mms::Message& message, QWidget* parent)
    : QWidget(parent), message_(message) {
    // Qt no longer clears the background before painting, so paintEvent must cover every pixel
    // itself; its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MessageCanvas::setFrame(int index) {
    frame_ = index;
    update();
}

// sizeHint depends on the zoom, so the layout has to be told that its cached wish is out of date
// before the window is fitted again.
void MessageCanvas::setZoom(double zoom) {
    zoom_ = zoom;
    updateGeometry();
    update();
}

// The tighter side decides. A 240x320 message on a 480x480 canvas fits at min(2, 1.5) = 1.5: zoom
// 2 then shows at 1.5, zoom 1 stays at 1, and full screen takes 1.5 whatever the zoom.
double MessageCanvas::scale() const {
    const QSize m = message_.size;
    const double fit = std::min(double(width()) / m.width(), double(height()) / m.height());
    return window()->isFullScreen() ? fit : std::min(zoom_, fit);
}

// Sides are cut to whole pixels, so the rectangle does not outgrow the canvas. In the 480x480 case
// at 1.5 it is 360x480, placed at 60, 0.
QRect MessageCanvas::messageRect() const {
    const double s = scale();
    const QSize shown(int(message_.size.width() * s), int(message_.size.height() * s));
    return {(width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height()};
}

// Uses the chosen zoom, not scale(), or a small window would keep itself small. Rounding up keeps
// the fit from falling under the zoom: 101 pixels at 1.25 ask for 127, not 126.
QSize MessageCanvas::sizeHint() const {
    return {int(std::ceil(message_.size.width() * zoom_)), int(std::ceil(message_.size.height() * zoom_))};
}

void MessageCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kSurround);
    const QRect at = messageRect();
    // The move comes before the scaling because the offset is in canvas pixels; from there on
    // PaintFrame draws in the message's own units.
    p.translate(at.topLeft());
    p.scale(scale(), scale());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    presentation::PaintFrame(p, message_, frame_, media, &live);
}

// The canvas refers to package_.message and Playback is given *clock_, so both work on the
// members, not on the moved-from parameters. clock_ is declared before playback_ and is therefore
// destroyed after it; keep that order.
ViewerWindow::ViewerWindow(OpenedPackage package, std::unique_ptr<Clock> clock,
                           std::unique_ptr<FrameMedia> media, QWidget* parent)
    : QWidget(parent), package_(std::move(package)), clock_(std::move(clock)), media_(std::move(media)) {
    QVector<qint64> durations;
    for (const mms::Frame& f : package_.message.frames) durations << f.durationMs;
    playback_ = std::make_unique<Playback>(durations, *clock_, mms::PlayingOrder(package_.message));

    // The system adds the program's name. A message is known by its subject: a received one's, else
    // the title its document keeps.
    const QString subject = package_.subject.isEmpty() ? package_.message.title : package_.subject;
    // With neither a subject nor a title, the file's name stands in.
    setWindowTitle(EscapeControls(subject.isEmpty() ? QFileInfo(package_.path).fileName() : subject));
    setFocusPolicy(Qt::StrongFocus);

    canvas = new MessageCanvas(package_.message, this);
    canvas->media = presentation::MediaCache(package_.source);
    previousButton = ControlButton(this, QCoreApplication::translate("Lumaret", "Previous frame (←, PageUp)"));
    playButton = ControlButton(this, QCoreApplication::translate("Lumaret", "Play/pause (Space)"));
    nextButton = ControlButton(this, QCoreApplication::translate("Lumaret", "Next frame (→, PageDown)"));
    restartButton = ControlButton(this, QCoreApplication::translate("Lumaret", "Play from the start (Home)"));
    counter = new QLabel(this);
    counter->setToolTip(QCoreApplication::translate("Lumaret", "Current frame / frames"));
    timeBar = new QProgressBar(this);
    timeBar->setToolTip(QCoreApplication::translate("Lumaret", "Time left in this frame"));
    timeBar->setTextVisible(true);
    timeBar->setMinimumWidth(60);
    zoomLabel = new QLabel(this);
    zoomLabel->setToolTip(QCoreApplication::translate("Lumaret", "Zoom (Ctrl++, Ctrl+-); full screen (F11)"));
    exportAction =
        new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("导出视频..."), this);
    exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Adding the action to the window makes Ctrl+E work there; adding it to the canvas as well
    // fills the canvas's context menu, which lists the widget's actions under this policy.
    addAction(exportAction);
    canvas->setContextMenuPolicy(Qt::ActionsContextMenu);
    canvas->addAction(exportAction);
    exportButton = ControlButton(this, QStringLiteral("导出视频... (Ctrl+E)"));
    exportButton->setIcon(exportAction->icon());
    // Needs playback_ and the four playback buttons to exist already, since the play button's
    // picture depends on whether time runs.
    paintIcons();

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(6, 4, 6, 4);
    for (QWidget* w : {static_cast<QWidget*>(previousButton), static_cast<QWidget*>(playButton),
                       static_cast<QWidget*>(nextButton), static_cast<QWidget*>(restartButton),
                       static_cast<QWidget*>(counter)})
        controls->addWidget(w);
    controls->addWidget(timeBar, 1);
    controls->addWidget(zoomLabel);
    controls->addWidget(exportButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(canvas, 1);
    layout->addLayout(controls);

    connect(previousButton, &QToolButton::clicked, this, [this] { playback_->previous(); });
    connect(playButton, &QToolButton::clicked, this, [this] { playback_->toggle(); });
    connect(nextButton, &QToolButton::clicked, this, [this] { playback_->next(); });
    connect(restartButton, &QToolButton::clicked, this, [this] { playback_->restart(); });
    // The button triggers the action instead of exporting itself, so button, menu and shortcut
    // share one guarded path.
    connect(exportButton, &QToolButton::clicked, exportAction, &QAction::trigger);
    connect(exportAction, &QAction::triggered, this, ui::guarded(this, [this] { exportVideo(); }));
    connect(playback_.get(), &Playback::frameChanged, this, &ViewerWindow::showFrame);
    connect(playback_.get(), &Playback::playingChanged, this, &ViewerWindow::showPlaying);
    connect(media_.get(), &FrameMedia::videoImage, this, [this](int item, const QImage& image) {
        canvas->live.video[item] = image;
        canvas->update();
    });
    // Only the item's number is kept for painting; the reason is not shown in the window.
    connect(media_.get(), &FrameMedia::failed, this, [this](int item, const QString&) {
        canvas->live.failed.insert(item);
        canvas->update();
    });
    // Twenty readings a second are enough for a label that shows tenths. The timer starts and
    // stops in showPlaying.
    tick_.setInterval(50);
    connect(&tick_, &QTimer::timeout, this, &ViewerWindow::refreshTimeBar);

    zoom_ = InitialZoom(package_.message.size, screen()->availableGeometry().size());
    canvas->setZoom(zoom_);
    // The first frame is put up directly, without waiting for a signal from Playback. Fitting
    // comes last, when the zoom and the layout are both set.
    showFrame(0);
    fitWindow();
}

// The signals are cut before stop(), so nothing emitted while stopping can reach the canvas
// through the connected lambdas.
ViewerWindow::~ViewerWindow() {
    // Nothing may call back into a window being taken apart.
    media_->disconnect(this);
    media_->stop();
}

// The steps must stay in ascending order: setZoom takes the first and last as its limits, and the
// searches for the next or largest step rely on it.
const QVector<double>& ViewerWindow::ZoomSteps() {
    static const QVector<double> steps{0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8};
    return steps;
}

double ViewerWindow::InitialZoom(QSize message, QSize available) {
    double best = 1;
    for (double step : ZoomSteps())
        if (step >= 1 && message.width() * step <= available.width() * 0.8 &&
            message.height() * step <= available.height() * 0.8)
            best = step;
    return best;
}

// The canvas learns the zoom first because fitWindow reads its size hint. The label is refreshed
// here too, since a window that keeps its size, as in full screen, gets no resize event.
void ViewerWindow::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, ZoomSteps().front(), ZoomSteps().back());
    canvas->setZoom(zoom_);
    fitWindow();
    showZoom();
}

// Shows the canvas's scale, so a step of 200% held down by a small window reads, say, 150%.
void ViewerWindow::showZoom() {
    zoomLabel->setText(QStringLiteral("%1%").arg(qRound(canvas->scale() * 100)));
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout has placed the canvas by now: its scale is the one shown.
    showZoom();
}

void ViewerWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) paintIcons();
}

void ViewerWindow::paintIcons() {
    const QPalette& colours = palette();
    previousButton->setIcon(GlyphIcon(Glyph::Previous, colours));
    nextButton->setIcon(GlyphIcon(Glyph::Next, colours));
    restartButton->setIcon(GlyphIcon(Glyph::Restart, colours));
    playButton->setIcon(GlyphIcon(playback_->playing() ? Glyph::Pause : Glyph::Play, colours));
}

// QRect::right() is the last pixel inside, hence the ones added. Beside a window covering x 100 to
// 899, a 500 wide one starts at 900 and ends within a 1920 screen. Beside one starting at 1000 and
// 800 wide it would end at 2300, so it goes left, to 500.
void ViewerWindow::placeBeside(const QRect& other) {
    const QScreen* on = QGuiApplication::screenAt(other.center());
    const QRect room = (on ? on : screen())->availableGeometry();
    const QSize size = frameGeometry().size();
    int x = other.right() + 1;
    if (x + size.width() > room.right() + 1) x = other.left() - size.width();
    if (x < room.left()) x = room.right() + 1 - size.width();
    // The inner maximum keeps the upper limit from falling below the lower one when the window is
    // taller than the screen; its top edge then stays visible. The last line does the same for the
    // left edge of a window that is too wide.
    const int y = std::clamp(other.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    move(std::max(x, room.left()), y);
}

// The zoom may lie between steps: from 1.1 this goes to 1.25 and zoomOut to 1. The tiny margin
// treats a value that differs only by rounding as being on the step. At the largest step nothing
// happens.
void ViewerWindow::zoomIn() {
    for (double step : ZoomSteps())
        if (step > zoom_ + 1e-9) {
            setZoom(step);
            return;
        }
}

// Searches from the largest step down, so the first smaller one found is the nearest.
void ViewerWindow::zoomOut() {
    const QVector<double>& steps = ZoomSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < zoom_ - 1e-9) {
            setZoom(*it);
            return;
        }
}

void ViewerWindow::toggleFullScreen() {
    if (isFullScreen()) {
        showNormal();
        // Zoom changes made in full screen did not resize the window, so it catches up with the
        // current zoom here.
        fitWindow();
    } else {
        showFullScreen();
    }
    canvas->update();
}

// Activating the layout makes it take in the canvas's new size hint at once; otherwise sizeHint()
// could still answer for the previous zoom. If the screen limits the size, the canvas scales the
// message down.
void ViewerWindow::fitWindow() {
    if (isFullScreen()) return;
    // The layout's wish, but never beyond the screen.
    layout()->activate();
    resize(sizeHint().boundedTo(screen()->availableGeometry().size()));
}

// The old pictures and failures go first: they are keyed by item number and would otherwise be
// drawn on the new frame's items. Media is told whether time runs, so a frame reached while paused
// does not start playing. A message without frames shows "0 / 0" and starts no media.
void ViewerWindow::showFrame(int index) {
    canvas->live = {};
    canvas->setFrame(index);
    const int count = playback_->count();
    counter->setText(count ? QStringLiteral("%1 / %2").arg(index + 1).arg(count) : QStringLiteral("0 / 0"));
    if (count) media_->start(package_.playable(index), playback_->playing());
    refreshTimeBar();
}

void ViewerWindow::showPlaying(bool playing) {
    playButton->setIcon(GlyphIcon(playing ? Glyph::Pause : Glyph::Play, palette()));
    if (playing) {
        media_->resume();
        tick_.start();
    } else {
        media_->pause();
        tick_.stop();
    }
    // One more reading after the timer stops leaves the bar at the moment of the pause, not at the
    // last tick.
    refreshTimeBar();
}

// A 4500 ms frame with 1300 ms left gives a range of 45, a value of 13 and the text "1.3 s". The
// range is at least 1 because a progress bar from 0 to 0 turns into a busy indicator, which frames
// under 100 ms would cause.
void ViewerWindow::refreshTimeBar() {
    const qint64 duration = playback_->duration();
    const qint64 left = playback_->remaining();
    // The bar counts in tenths of a second so that day-long frames still fit its int range.
    timeBar->setRange(0, int(std::max<qint64>(1, duration / 100)));
    timeBar->setValue(int(left / 100));
    timeBar->setFormat(QStringLiteral("%1 s").arg(double(left) / 1000, 0, 'f', 1));
}

// Keys not handled here go on to QWidget, which lets a parent have them; those that reach the end
// are accepted.
void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Space:
            playback_->toggle();
            break;
        case Qt::Key_Left:
        case Qt::Key_PageUp:
            playback_->previous();
            break;
        case Qt::Key_Right:
        case Qt::Key_PageDown:
            playback_->next();
            break;
        case Qt::Key_Home:
            playback_->restart();
            break;
        case Qt::Key_F11:
            toggleFullScreen();
            break;
        case Qt::Key_Escape:
            if (isFullScreen()) toggleFullScreen();
            break;
        // The equals key counts as plus, so that Ctrl and plus work without Shift on keyboards
        // that share the key.
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            if (!ctrl) return QWidget::keyPressEvent(event);
            zoomIn();
            break;
        case Qt::Key_Minus:
            if (!ctrl) return QWidget::keyPressEvent(event);
            zoomOut();
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
    event->accept();
}

int RunWindow(const QStringList& given) {
    const QString caption = QStringLiteral("Lumaret");
    QStringList arguments = given;
    std::optional<QRect> beside;
    if (arguments.value(0) == u"--beside") {
        const QStringList sides = arguments.value(1).split(u',');
        QVector<int> numbers;
        for (const QString& side : sides) {
            bool ok = false;
            numbers << side.toInt(&ok);
            if (!ok) numbers.clear();
        }
        if (numbers.size() == 4) beside = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
        // Both words are removed whether or not a rectangle came out of them; the minimum covers
        // "--beside" with nothing after it.
        arguments.remove(0, std::min<qsizetype>(2, arguments.size()));
    }
    if (arguments.size() > 1) {
        ui::modal().information(nullptr, caption,
                                QCoreApplication::translate("Lumaret", "Usage: Lumaret [PACKAGE.tms]"));
        return 1;
    }
    QString path;
    if (arguments.isEmpty()) {
        const auto chosen =
            ui::modal().openFile(nullptr,
                                 QCoreApplication::translate(
                                     "Lumaret", "Messages (*.tms *.mms *.eml)|*.tms;*.mms;*.eml|All files|*"),
                                 QString());
        // Cancelling the file dialog is an ordinary end, not an error.
        if (!chosen) return 0;
        path = *chosen;
    } else {
        path = arguments.first();
    }
    OpenedPackage package;
    try {
        package = OpenPackage(path);
    } catch (const ViewerError& e) {
        ui::modal().information(nullptr, caption, EscapeControls(QString::fromUtf8(e.what())));
        return 2;
    }
    // The window owns the package, clock and media and lives on this stack, so they are released
    // when the event loop ends and the function returns, also after a quit caused by a signal.
    ViewerWindow window(std::move(package), std::make_unique<SystemClock>(),
                        std::make_unique<QtFrameMedia>());
    if (beside) window.placeBeside(*beside);
    window.show();
    // The constructor leaves the first frame paused; time starts to run only after the window has
    // been told to show.
    window.playback().play();
    return QApplication::exec();
}

namespace {
// The signal handler writes to the first end and the event loop reads from the second; -1 means
// the pair is not made yet. It is global because a signal handler can be given no data of its own.
int signalPipe[2] = {-1, -1};
}

// A second call finds the pair in place and does nothing. If the pair cannot be made, the signals
// keep the handling they had. Quitting through the event loop lets RunWindow return and its
// destructors run, which ending inside the handler would not.
void QuitOnTerminationSignals() {
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    // The handler only writes a byte; the event loop does the rest.
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
    // Taking the byte out keeps the notifier from firing again for the same signal.
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        (void)::read(signalPipe[1], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    // A handler may call only functions that are safe during a signal; write() is one, most of Qt
    // is not.
    action.sa_handler = [](int) {
        const char c = 1;
        (void)::write(signalPipe[0], &c, 1);
    };
    sigemptyset(&action.sa_mask);
    // Lets system calls that a signal interrupts resume where the system supports it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}
