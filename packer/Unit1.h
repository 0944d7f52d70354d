#pragma once
// The assembler's window: ten path fields, each with a browse button, and Save, which packs the
// files they name into one package in field order.

#include "common/ui/dialogs.h"

#include <QWidget>
#include <array>

class QPlainTextEdit;
class QPushButton;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // Controls in creation order, which is also the tab order.
    QPushButton* ButtonSave;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPlainTextEdit* Memo2;
    QPlainTextEdit* Memo3;
    QPushButton* Button2;
    QPushButton* Button3;
    QPlainTextEdit* Memo4;
    QPlainTextEdit* Memo5;
    QPlainTextEdit* Memo6;
    QPlainTextEdit* Memo7;
    QPlainTextEdit* Memo8;
    QPlainTextEdit* Memo9;
    QPlainTextEdit* Memo10;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QPushButton* Button8;
    QPushButton* Button9;
    QPushButton* Button10;

    // One open dialog serves every browse button.
    ui::TOpenDialog OpenDialog1{this};
    ui::TSaveDialog SaveDialog1{this};

    // Asks for a package path and writes the files of the non-blank path fields into it.
    void ButtonSaveClick();
    // Each puts the path of a chosen file into the path field of its own number.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();

private:
    // Replaces the whole text of `field` with a chosen file's path; a cancel changes nothing.
    void browseInto(QPlainTextEdit* field);
    // The path fields in the order their files are packed.
    std::array<QPlainTextEdit*, 10> pathFields() const;
};
