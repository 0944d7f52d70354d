/*
 * Shows message boxes and pickers through Qt and turns their results into the values callers
 * compare. Calls reach the dialogs through modal(), which follows a pointer that setModal() can
 * redirect. The pickers report a cancelled dialog as an empty optional, whatever Qt itself returns
 * for it. Both file dialogs pass their filter through qtFilter() first.
 */
#include "common/ui/modal.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace ui {

namespace {

class RealModal : public Modal {
public:
    void information(QWidget* owner, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
        box.exec();
    }

    int question(QWidget* owner, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, caption, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        // Qt's button codes differ from the Answer values, so they are mapped here; anything but
        // Yes or No counts as Cancel.
        switch (box.exec()) {
            case QMessageBox::Yes:
                return Yes;
            case QMessageBox::No:
                return No;
            default:
                return Cancel;
        }
    }

    void error(QWidget* owner, const QString& text) override {
        QMessageBox::critical(owner, QStringLiteral("错误"), text);
    }

    std::optional<QString> openFile(QWidget* owner, const QString& filter, const QString& folder) override {
        QString path = QFileDialog::getOpenFileName(owner, QString(), folder, qtFilter(filter));
        if (path.isEmpty()) return std::nullopt;
        return path;
    }

    std::optional<QString> saveFile(QWidget* owner, const QString& filter, const QString& defaultExt,
                                    const QString& folder) override {
        QFileDialog dialog(owner, QString(), folder, qtFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // An existing name is accepted without a prompt, so a caller that wants confirmation has
        // to ask for it.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(defaultExt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().first();
    }

    std::optional<FontChoice> font(QWidget* owner, const FontChoice& initial) override {
        // Qt's font dialog has no colour of its own: a button under it picks one.
        QFontDialog dialog(initial.font, owner);
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        // The handlers below hold this local by reference, which works because exec() returns
        // before it goes out of scope.
        QColor color = initial.color;
        auto* pick = new QPushButton(QStringLiteral("颜色..."), &dialog);
        auto showColor = [pick, &color] {
            // An invalid colour is only displayed as the window-text colour; `color` itself stays
            // invalid and is returned so if the user picks none.
            const QColor shown = color.isValid() ? color : pick->palette().color(QPalette::WindowText);
            pick->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(shown.name()));
        };
        showColor();
        QObject::connect(pick, &QPushButton::clicked, &dialog, [&] {
            const QColor c = QColorDialog::getColor(color.isValid() ? color : QColor(Qt::black), &dialog);
            // A cancelled colour dialog yields an invalid colour; the earlier choice is then kept.
            if (c.isValid()) color = c;
            showColor();
        });
        // The layout belongs to Qt's dialog: in a grid the button gets a new row below the
        // existing ones, so it covers nothing.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(pick, grid->rowCount(), 0, 1, 1);
        else if (dialog.layout())
            dialog.layout()->addWidget(pick);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return FontChoice{dialog.selectedFont(), color};
    }

    std::optional<QColor> color(QWidget* owner, const QColor& initial) override {
        QColor c = QColorDialog::getColor(initial, owner);
        if (!c.isValid()) return std::nullopt;
        return c;
    }
};

RealModal realModal;
Modal* current = &realModal;

}  // namespace

Modal& modal() { return *current; }

void setModal(Modal* m) { current = m ? m : &realModal; }

// "Text|*.txt;*.log|All (*.*)|*.*" becomes "Text (*.txt *.log);;All (*.*)": the second description
// already has parentheses, so its own pattern part is not used. An empty filter gives an empty
// result.
QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts are taken in pairs; a last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt takes the patterns from the description's parentheses; add them where it has none.
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << (parts[i].contains(u'(') ? parts[i] : QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace ui
