/*
 * Small widgets for the window: a panel, a label, a picture, a memo, a scroll box and an outline,
 * styled by TFont values and integer colours that ScreenColor resolves against a palette. Setters
 * store a value and then either ask for a repaint or rebuild the widget's font and palette, and
 * mouse and key events are passed on as plain signals. The picture and the memo can put off their
 * costly work: an image file is read when first asked for, and a memo's text may wait until it is
 * shown.
 */
#include "composer/window/controls.h"

#include "common/message/style_text.h"
#include "composer/style_values.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <cmath>

// Tag and Hint live as dynamic properties, so any QObject can carry them; one never set reads as 0
// or as an empty string.
int Tag(const QObject* control) { return control->property("Tag").toInt(); }
void SetTag(QObject* control, int tag) { control->setProperty("Tag", tag); }
QString Hint(const QObject* control) { return control->property("Hint").toString(); }
void SetHint(QObject* control, const QString& hint) { control->setProperty("Hint", hint); }

void SetBevel(QFrame* control, TBevel bevel) {
    control->setProperty("Bevel", static_cast<int>(bevel));
    if (bevel == TBevel::Soft) {
        control->setFrameStyle(QFrame::Box | QFrame::Plain);
        control->setLineWidth(2);
        // A plain box frame is drawn in the WindowText colour, so the mark's blue has to go there.
        QPalette p = control->palette();
        p.setColor(QPalette::WindowText, QColor(0x33, 0x99, 0xFF));
        control->setPalette(p);
    } else {
        control->setFrameStyle(QFrame::NoFrame);
        control->setLineWidth(0);
    }
}

TBevel Bevel(const QFrame* control) { return static_cast<TBevel>(control->property("Bevel").toInt()); }

QFont TFont::ToQFont() const {
    QFont f(Name);
    // Points become pixels at a fixed 96 per inch, whatever the screen's own density: 9 gives 12,
    // and 10 gives 13.33, rounded to 13. Qt refuses a pixel size below 1, hence the lower bound.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(Size * 96.0 / 72.0))));
    f.setItalic(Italic);
    f.setBold(Bold);
    f.setFixedPitch(Pitch == TFontPitch::Fixed);
    return f;
}

// Color keeps its value, because a QFont carries none.
void TFont::Assign(const QFont& font) {
    Name = font.family();
    // A font set in pixels reports a point size of -1 and is converted instead: 12 pixels give 9
    // points.
    Size = font.pointSize() > 0 ? font.pointSize() : static_cast<int>(font.pixelSize() * 72 / 96);
    Italic = font.italic();
    Bold = font.bold();
    // A font chosen by name has variable pitch unless it is a fixed one. The dialog's font does not
    // say so itself; the font the system matches for it does.
    Pitch = font.fixedPitch() || QFontInfo(font).fixedPitch() ? TFontPitch::Fixed : TFontPitch::Variable;
}

bool TFont::operator==(const TFont& o) const {
    return Name == o.Name && Size == o.Size && Color == o.Color && Italic == o.Italic && Bold == o.Bold &&
           Pitch == o.Pitch;
}

TPanel::TPanel(QWidget* parent) : QFrame(parent), color_(static_cast<qint32>(0xFF00000F)) {
    SetBevel(this, TBevel::None);
}

void TPanel::SetColor(qint32 colour) {
    color_ = colour;
    update();
}

void TPanel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TPanel::SetFont(const TFont& font) {
    font_ = font;
    update();
}

void TPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Resolved at each paint, so a changed palette shows without the colour being set again.
    const QColor ground = ScreenColor(color_, palette());
    painter.fillRect(rect(), ground);
    if (!caption_.isEmpty()) {
        // A placeholder as the picture's is: a dashed frame and the words, readable on any ground.
        const QColor ink = QColor::fromRgb(mms::ContrastingInk(ground.rgb()));
        QColor line = ink;
        line.setAlphaF(0.45);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(line, 1.5, Qt::DashLine));
        // The inset keeps the dashes clear of the selection mark, which takes the outer 2 pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 6, 6);
        painter.setFont(font_.ToQFont());
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, caption_);
    }
    // The base class opens its own painter on this widget, and two may not be active at once.
    // Painting the frame last also keeps the selection mark above the background.
    painter.end();
    QFrame::paintEvent(event);
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    emit DoubleClicked();
    // Accepted without calling the base class, so the double click does not travel on to the
    // parent widget.
    event->accept();
}

void TPanel::enterEvent(QEnterEvent* event) {
    emit MouseEntered();
    QFrame::enterEvent(event);
}

TLabel::TLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent), color_(static_cast<qint32>(0x00FFFFFF)) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Restyle();
}

void TLabel::SetColor(qint32 colour) {
    color_ = colour;
    Restyle();
}

void TLabel::SetFont(const TFont& font) {
    font_ = font;
    Restyle();
}

void TLabel::Restyle() {
    setFont(font_.ToQFont());
    // Taken from the application, as the label's own palette already holds the colours of an
    // earlier call.
    const QPalette system = QApplication::palette(this);
    QPalette p = palette();
    p.setColor(QPalette::Window, ScreenColor(color_, system));
    p.setColor(QPalette::WindowText, ScreenColor(font_.Color, system));
    setPalette(p);
    // Without this a label leaves its background unpainted and the Window colour would not show.
    setAutoFillBackground(true);
    update();
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Counted on release and inside the label, so dragging off before letting go cancels the
    // click. A slot must not delete the label directly, since the base class still handles the
    // event afterwards.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
    QLabel::mouseReleaseEvent(event);
}

TImage::TImage(QWidget* parent) : QFrame(parent) {}

// Reads a waiting file on first use. The path is cleared even if loading fails, so an unreadable
// file is tried once and then stays a null image until another is set.
const QImage& TImage::Picture() const {
    if (!file_.isEmpty()) {
        picture_ = QImage(file_);
        file_.clear();
    }
    return picture_;
}

void TImage::SetPictureFile(const QString& path) {
    file_ = path;
    // Frees the old image at once; giving the same path again makes the file be read anew.
    picture_ = QImage();
    update();
}

void TImage::SetPicture(const QImage& picture) {
    // A path still waiting would otherwise replace this picture at the next call of Picture().
    file_.clear();
    picture_ = picture;
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (const QImage& picture = Picture(); !picture.isNull()) {
        // At its own size the picture keeps its place whether or not a selection mark is drawn
        // over its edge.
        if (Stretch)
            painter.drawImage(contentsRect(), picture);
        else
            painter.drawImage(QPoint(0, 0), picture);
    }
    painter.end();
    QFrame::paintEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
    QFrame::mouseReleaseEvent(event);
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    emit DoubleClicked();
    event->accept();
}

void TImage::enterEvent(QEnterEvent* event) {
    emit MouseEntered();
    QFrame::enterEvent(event);
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // With the bar always there the wrapping width stays the same when the text outgrows the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The window's history takes typing back, with the rest of the message.
    setUndoRedoEnabled(false);
}

bool TMemo::event(QEvent* event) {
    // Qt offers a key to the focused widget in this form before trying shortcuts, and accepting it
    // would keep the key for the memo. The two combinations are named outright because the
    // platform's standard redo may be only one of them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Left to the window's undo and redo keys.
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
            key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
            event->ignore();
            return false;
        }
    }
    return QPlainTextEdit::event(event);
}

QString TMemo::Text() const {
    // Text nobody edited comes back exactly as it was set, with line ends such as "\r\n" that the
    // document would not preserve. While a fill is pending the document still holds the previous
    // text and must not be read.
    if (pending_ || !document()->isModified()) return exact_;
    // Raw, as the plain-text view would turn a typed no-break space into a space.
    QString text = document()->toRawText();
    // The raw text separates paragraphs and soft line breaks with Unicode separators; both become
    // plain newlines.
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void TMemo::SetText(const QString& text) {
    exact_ = text;
    // With FillWhenShown a hidden memo only remembers its text, and showEvent does the fill.
    pending_ = FillWhenShown && !isVisible();
    if (!pending_) Fill();
}

void TMemo::Fill() {
    pending_ = false;
    setPlainText(exact_);
    // From here until the next edit Text() may answer with exact_.
    document()->setModified(false);
}

void TMemo::showEvent(QShowEvent* event) {
    if (pending_) Fill();
    QPlainTextEdit::showEvent(event);
}

void TMemo::SetColor(qint32 colour) {
    color_ = colour;
    Restyle();
}

void TMemo::SetFont(const TFont& font) {
    font_ = font;
    Restyle();
}

void TMemo::Restyle() {
    setFont(font_.ToQFont());
    // System colours are the desktop's, not whatever this memo was given for the last text.
    const QPalette system = QApplication::palette(this);
    QPalette p = palette();
    // A text view paints its background with Base, not with Window as a label does.
    p.setColor(QPalette::Base, ScreenColor(color_, system, QPalette::Base));
    p.setColor(QPalette::Text, ScreenColor(font_.Color, system, QPalette::Text));
    setPalette(p);
}

void TMemo::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    emit KeyUp();
}

void TMemo::enterEvent(QEnterEvent* event) {
    emit MouseEntered();
    QPlainTextEdit::enterEvent(event);
}

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setWidgetResizable(false);
    // The scroll area takes ownership of the content widget, whose size is then set by UpdateRange
    // alone.
    setWidget(content_);
    content_->resize(0, 0);
}

// From the frame and the scroll bars shown, so that it is right before the window is first shown.
int TScrollBox::ClientWidth() const {
    const QScrollBar* bar = verticalScrollBar();
    return contentsRect().width() - (bar->isVisibleTo(this) ? bar->sizeHint().width() : 0);
}

int TScrollBox::ClientHeight() const {
    const QScrollBar* bar = horizontalScrollBar();
    return contentsRect().height() - (bar->isVisibleTo(this) ? bar->sizeHint().height() : 0);
}

// Sizes the content to its children, or to what extent_ reports, but never below the visible area.
// Nothing here watches the children, so code that moves, shows or hides one has to call this.
void TScrollBox::UpdateRange() {
    QRect extent;
    if (extent_)
        extent = extent_();
    else
        for (QWidget* child : content_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isHidden()) extent = extent.united(child->geometry());
    // QRect's right edge is inclusive: a child at 10 with width 100 ends at 109 and needs 110. An
    // empty rectangle ends at -1 and gives 0, so the client size wins.
    content_->resize(std::max(extent.right() + 1, ClientWidth()),
                     std::max(extent.bottom() + 1, ClientHeight()));
}

void TScrollBox::ScrollInView(QWidget* child) { ensureWidgetVisible(child, 0, 0); }

void TScrollBox::resizeEvent(QResizeEvent* event) {
    // The base class updates the scroll bars first, since the client size depends on which of them
    // are shown.
    QScrollArea::resizeEvent(event);
    UpdateRange();
}

TShape::TShape(const QColor& pen, int penWidth, QWidget* parent)
    : QWidget(parent), pen_(pen), penWidth_(penWidth) {
    // The outline may lie over other controls, and clicks pass through to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int half = penWidth_ / 2;
    painter.setPen(QPen(pen_, penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The pen is centred on its path, so the path is moved inwards to keep the whole line inside.
    // With width 3 on 100 pixels the path runs from 1 to 98 and covers 0 to 2 and 97 to 99; an odd
    // width needs the extra pixel on the right and bottom.
    painter.drawRect(rect().adjusted(half, half, -half - penWidth_ % 2, -half - penWidth_ % 2));
}
