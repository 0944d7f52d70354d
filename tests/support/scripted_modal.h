#pragma once
// Answers the programs' boxes and dialogs from a script; a call the script does not expect fails
// the test instead of blocking. Installed for its lifetime.

#include "common/ui/modal.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <deque>
#include <optional>
#include <vector>

class ScriptedModal : public ui::Modal {
public:
    enum Kind { Information, Question, Error, OpenFile, SaveFile, Font, Color };

    // One call the program made: its kind and the texts it showed.
    struct Shown {
        Kind kind;
        QString caption;
        QString text;  // message text, or the filter of a file dialog
    };

    ScriptedModal();
    ~ScriptedModal() override;  // fails the test when expected calls were not made

    ScriptedModal& expectInformation();
    ScriptedModal& expectQuestion(int answer);
    ScriptedModal& expectError();
    ScriptedModal& expectOpenFile(std::optional<QString> path);
    ScriptedModal& expectSaveFile(std::optional<QString> path);
    // A chosen font (and colour: invalid keeps the window-text colour), or cancelled.
    ScriptedModal& expectFont(std::optional<QFont> font, QColor color = QColor());
    ScriptedModal& expectColor(std::optional<QColor> color);

    // Every call made so far, in order.
    std::vector<Shown> shown;
    // The texts of the information and error boxes shown so far, in order.
    QStringList messages() const;
    // True when every expected call was made.
    bool done() const { return steps_.empty(); }

    void information(QWidget*, const QString& caption, const QString& text) override;
    int question(QWidget*, const QString& caption, const QString& text) override;
    void error(QWidget*, const QString& text) override;
    std::optional<QString> openFile(QWidget*, const QString& filter, const QString& folder) override;
    std::optional<QString> saveFile(QWidget*, const QString& filter, const QString& defaultExt,
                                    const QString& folder) override;
    std::optional<ui::FontChoice> font(QWidget*, const ui::FontChoice& initial) override;
    std::optional<QColor> color(QWidget*, const QColor& initial) override;

    QString lastDefaultExt;  // what the last save dialog was given
    QString lastFolder;      // the folder the last file dialog opened in
    QFont lastInitialFont;   // what the last font dialog opened on
    QColor lastInitialFontColor;
    QColor lastInitialColor;  // what the last colour dialog opened on

private:
    struct Step {
        explicit Step(Kind k) : kind(k) {}
        Kind kind;
        int answer = ui::Cancel;
        std::optional<QString> path;
        std::optional<QFont> font;
        std::optional<QColor> color;
        QColor fontColor;
    };
    // Takes the next step, failing the test when it is not of `kind`.
    std::optional<Step> next(Kind kind, const QString& text);
    std::deque<Step> steps_;
};
