#pragma once
// Every modal interaction of both programs goes through one replaceable object, so that tests can
// answer boxes and dialogs from a script and a handler never blocks headless.

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QWidget;

namespace ui {

// A font with its colour, as the font dialog gives them; an invalid colour is the window-text colour.
struct FontChoice {
    QFont font;
    QColor color;
};

// Answers of a question box, as the callers compare them.
enum Answer { Yes = 6, No = 7, Cancel = 2 };

class Modal {
public:
    virtual ~Modal() = default;
    // A box with one OK button and no icon.
    virtual void information(QWidget* owner, const QString& caption, const QString& text) = 0;
    // A box with Yes (default), No and Cancel; Escape or the close box is Cancel.
    virtual int question(QWidget* owner, const QString& caption, const QString& text) = 0;
    // The toolkit's standard error box for an error nobody handled.
    virtual void error(QWidget* owner, const QString& text) = 0;
    // File dialogs; `filter` is in the "description|pattern|..." form, `folder` where they open
    // (empty: the toolkit's choice). Empty result: cancelled.
    virtual std::optional<QString> openFile(QWidget* owner, const QString& filter, const QString& folder) = 0;
    virtual std::optional<QString> saveFile(QWidget* owner, const QString& filter, const QString& defaultExt,
                                            const QString& folder) = 0;
    virtual std::optional<FontChoice> font(QWidget* owner, const FontChoice& initial) = 0;
    virtual std::optional<QColor> color(QWidget* owner, const QColor& initial) = 0;
};

// The object in use: the real dialogs unless a test installed another.
Modal& modal();
// Installs `m` (not owned) in place of the real dialogs; nullptr brings the real ones back.
void setModal(Modal* m);

// "description|pattern|description|pattern" to Qt's "description (pattern);;..." form.
QString qtFilter(const QString& filter);

}  // namespace ui
