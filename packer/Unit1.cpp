#include "packer/Unit1.h"

#include "common/codepage/codepage.h"
#include "common/codepage/text_fields.h"
#include "common/package/package_files.h"
#include "common/ui/guard.h"
#include "common/ui/modal.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

QPlainTextEdit* makeMemo(QWidget* parent, const char* name, int top) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setGeometry(16, top, 441, 33);
    // A path field, not a text editor: Tab moves on, no scroll bars in a two-line box.
    memo->setTabChangesFocus(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Edit-control margins, so a wrapped path shows its second line.
    memo->document()->setDocumentMargin(2);
    return memo;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                        int width, int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, width, height);
    return button;
}

// The entry name: the file-name part of `path` in code page 936. Windows separators count too, so
// a path typed the Windows way still gives its bare name.
QByteArray entryName(const QString& path) {
    const QString name = package::fileNamePart(path);
    if (name.isEmpty()) fail(QStringLiteral("路径“%1”没有文件名").arg(path));
    // The editor's reader refuses such names; a package it cannot open is not made.
    const QString fault = package::bareNameFault(name);
    if (!fault.isEmpty()) fail(QStringLiteral("文件“%1”不能存入包中: %2").arg(path, fault));
    try {
        return codepage::toAnsiStrict(name);
    } catch (const codepage::Unrepresentable& e) {
        fail(QStringLiteral("文件“%1”不能存入包中: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("tms保存器"));
    // MS Sans Serif 8 pt is 11 pixels high; fontconfig substitutes it and falls back for Chinese.
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    // 602 x 493 outside, less the frame and title bar of the system the layout was made on.
    setFixedSize(594, 466);
    move(133, 170);

    const QString browse = QStringLiteral("浏览...");
    ButtonSave = makeButton(this, "ButtonSave", QStringLiteral("保存"), 208, 432, 105, 25);
    Memo1 = makeMemo(this, "Memo1", 8);
    Button1 = makeButton(this, "Button1", browse, 472, 8, 73, 25);
    Memo2 = makeMemo(this, "Memo2", 48);
    Memo3 = makeMemo(this, "Memo3", 88);
    Button2 = makeButton(this, "Button2", browse, 472, 56, 75, 25);
    Button3 = makeButton(this, "Button3", browse, 472, 96, 75, 25);
    Memo4 = makeMemo(this, "Memo4", 128);
    Memo5 = makeMemo(this, "Memo5", 176);
    Memo6 = makeMemo(this, "Memo6", 216);
    Memo7 = makeMemo(this, "Memo7", 256);
    Memo8 = makeMemo(this, "Memo8", 296);
    Memo9 = makeMemo(this, "Memo9", 336);
    Memo10 = makeMemo(this, "Memo10", 376);
    Button4 = makeButton(this, "Button4", browse, 472, 128, 73, 25);
    Button5 = makeButton(this, "Button5", browse, 472, 176, 73, 25);
    Button6 = makeButton(this, "Button6", browse, 472, 216, 73, 25);
    Button7 = makeButton(this, "Button7", browse, 472, 256, 73, 25);
    Button8 = makeButton(this, "Button8", browse, 472, 296, 73, 25);
    Button9 = makeButton(this, "Button9", browse, 472, 328, 73, 25);
    Button10 = makeButton(this, "Button10", browse, 472, 376, 73, 25);

    SaveDialog1.DefaultExt = QStringLiteral("tms");
    SaveDialog1.Filter = QStringLiteral("*.tms|*.tms");

    connect(ButtonSave, &QPushButton::clicked, this, ui::guarded(this, [this] { ButtonSaveClick(); }));
    connect(Button1, &QPushButton::clicked, this, ui::guarded(this, [this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, ui::guarded(this, [this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, ui::guarded(this, [this] { Button3Click(); }));
    connect(Button4, &QPushButton::clicked, this, ui::guarded(this, [this] { Button4Click(); }));
    connect(Button5, &QPushButton::clicked, this, ui::guarded(this, [this] { Button5Click(); }));
    connect(Button6, &QPushButton::clicked, this, ui::guarded(this, [this] { Button6Click(); }));
    connect(Button7, &QPushButton::clicked, this, ui::guarded(this, [this] { Button7Click(); }));
    connect(Button8, &QPushButton::clicked, this, ui::guarded(this, [this] { Button8Click(); }));
    connect(Button9, &QPushButton::clicked, this, ui::guarded(this, [this] { Button9Click(); }));
    connect(Button10, &QPushButton::clicked, this, ui::guarded(this, [this] { Button10Click(); }));
}

std::array<QPlainTextEdit*, 10> TForm1::pathFields() const {
    return {Memo1, Memo2, Memo3, Memo4, Memo5, Memo6, Memo7, Memo8, Memo9, Memo10};
}

void TForm1::browseInto(QPlainTextEdit* field) {
    if (OpenDialog1.Execute()) field->setPlainText(OpenDialog1.FileName);
}

void TForm1::Button1Click() { browseInto(Memo1); }
void TForm1::Button2Click() { browseInto(Memo2); }
void TForm1::Button3Click() { browseInto(Memo3); }
void TForm1::Button4Click() { browseInto(Memo4); }
void TForm1::Button5Click() { browseInto(Memo5); }
void TForm1::Button6Click() { browseInto(Memo6); }
void TForm1::Button7Click() { browseInto(Memo7); }
void TForm1::Button8Click() { browseInto(Memo8); }
void TForm1::Button9Click() { browseInto(Memo9); }
void TForm1::Button10Click() { browseInto(Memo10); }

void TForm1::ButtonSaveClick() {
    if (!SaveDialog1.Execute()) return;
    // The package file is replaced only after the last file is in: any error leaves it as it was.
    package::PackageFile out(SaveDialog1.FileName);
    for (QPlainTextEdit* field : pathFields()) {
        const QString path = TrimControls(field->toPlainText());
        if (path.isEmpty()) continue;
        const QByteArray name = entryName(path);
        out.addFile({name.constData(), std::size_t(name.size())}, path);
    }
    out.commit();
    ui::modal().information(this, windowTitle(), QStringLiteral("success"));
}
