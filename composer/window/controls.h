#pragma once
// Small controls the editor window is made of: panels and labels with their own colour, pictures
// that report clicks, memos with key-up, scroll boxes that lay their children out by hand.

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QWidget>
#include <functional>

// The tag every control carries (0 unless set); the skin leaves tag 99 alone.
int Tag(const QObject* control);
void SetTag(QObject* control, int tag);
// Hint texts are data fields of the editors, never shown.
QString Hint(const QObject* control);
void SetHint(QObject* control, const QString& hint);

enum class TBevel { None, Soft };
// The selection mark of an element editor.
void SetBevel(QFrame* control, TBevel bevel);
TBevel Bevel(const QFrame* control);

enum class TFontPitch { Default, Variable, Fixed };

// A font as the window keeps it: name, size in points, colour value, style and pitch.
struct TFont {
    QString Name = QStringLiteral("Tahoma");
    int Size = 8;
    qint32 Color = static_cast<qint32>(0xFF000008);  // window text
    bool Italic = false;
    bool Bold = false;
    TFontPitch Pitch = TFontPitch::Default;

    // The font to draw with (pixel size from points at 96 dots per inch, as the message is laid out).
    QFont ToQFont() const;
    // Takes name, size, style and pitch from a dialog's font; the colour stays.
    void Assign(const QFont& font);
    bool operator==(const TFont& o) const;
};

// A panel: its own colour, a centred caption, an optional selection bevel. Children lie on top.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);
    qint32 Color() const { return color_; }
    void SetColor(qint32 colour);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TFont Font() const { return font_; }
    void SetFont(const TFont& font);

signals:
    void DoubleClicked();
    void MouseEntered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    qint32 color_;
    QString caption_;
    TFont font_;
};

// A label with a background colour and a font of its own (colour swatches and font samples).
class TLabel : public QLabel {
    Q_OBJECT
public:
    TLabel(const QString& caption, QWidget* parent);
    qint32 Color() const { return color_; }
    void SetColor(qint32 colour);
    TFont Font() const { return font_; }
    void SetFont(const TFont& font);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Restyle();
    qint32 color_;
    TFont font_;
};

// A picture control: draws its picture stretched or at its own size from the top left.
class TImage : public QFrame {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);
    const QImage& Picture() const;
    void SetPicture(const QImage& picture);
    // The picture of a file, decoded when it is first drawn or read: a picture hidden at start
    // costs nothing until then.
    void SetPictureFile(const QString& path);
    bool Stretch = false;

signals:
    void Clicked();
    void DoubleClicked();
    void MouseEntered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    mutable QImage picture_;
    mutable QString file_;  // not decoded yet
};

// A memo. Text() gives back exactly the text last set (line ends included) until the user edits.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);
    QString Text() const;
    void SetText(const QString& text);
    // With this set, a text set while the memo is hidden reaches the view when it is shown: a long
    // text set again and again costs nothing while nobody looks at it. Text() is the same either way.
    bool FillWhenShown = false;
    // Background colour value and font (with its colour), as the document's styles give them.
    qint32 Color() const { return color_; }
    void SetColor(qint32 colour);
    TFont Font() const { return font_; }
    void SetFont(const TFont& font);

signals:
    void KeyUp();
    void MouseEntered();

protected:
    bool event(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Restyle();
    void Fill();
    QString exact_;
    bool pending_ = false;                            // exact_ is not in the view yet
    qint32 color_ = static_cast<qint32>(0xFF000005);  // window background
    TFont font_;
};

// A scroll box: children are placed by hand on its content; the range follows them.
class TScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TScrollBox(QWidget* parent);
    QWidget* Content() const { return content_; }
    int ClientWidth() const;
    int ClientHeight() const;
    // Grows or shrinks the scrollable area to hold every visible child, or what `extent` says
    // they cover when given (an owner that knows it without a walk over them all).
    void UpdateRange();
    void SetExtent(std::function<QRect()> extent) { extent_ = std::move(extent); }
    // Scrolls so that `child` is in view.
    void ScrollInView(QWidget* child);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
    std::function<QRect()> extent_;
};

// A rectangle outline (the palette's selection mark): transparent inside, coloured pen.
class TShape : public QWidget {
    Q_OBJECT
public:
    TShape(const QColor& pen, int penWidth, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor pen_;
    int penWidth_;
};
