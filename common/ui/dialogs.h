#pragma once
// The window's dialogs as components: set the properties, call Execute, read the result.

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace ui {

class TOpenDialog {
public:
    explicit TOpenDialog(QWidget* owner) : owner_(owner) {}
    QString Filter;      // "description|pattern|..."; empty: every file
    QString FileName;    // the chosen path after a confirmed Execute
    QString InitialDir;  // the folder it opens in; empty: the toolkit's choice
    // Shows the dialog; true when the user chose a file.
    bool Execute();

private:
    QWidget* owner_;
};

class TSaveDialog {
public:
    explicit TSaveDialog(QWidget* owner) : owner_(owner) {}
    QString Filter;
    QString DefaultExt;  // appended when the typed name has no extension
    QString FileName;
    QString InitialDir;
    // Shows the dialog (no overwrite question); true when the user chose a path.
    bool Execute();

private:
    QWidget* owner_;
};

class TFontDialog {
public:
    explicit TFontDialog(QWidget* owner) : owner_(owner) {}
    QFont Font;    // start font, and the chosen one after a confirmed Execute
    QColor Color;  // its colour the same way; invalid: the window-text colour
    bool Execute();

private:
    QWidget* owner_;
};

class TColorDialog {
public:
    explicit TColorDialog(QWidget* owner) : owner_(owner) {}
    QColor Color = Qt::black;  // opens on the colour it returned last
    bool Execute();

private:
    QWidget* owner_;
};

}  // namespace ui
