#include "common/ui/modal.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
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

    std::optional<QString> openFile(QWidget* owner, const QString& filter) override {
        QString path = QFileDialog::getOpenFileName(owner, QString(), QString(), qtFilter(filter));
        if (path.isEmpty()) return std::nullopt;
        return path;
    }

    std::optional<QString> saveFile(QWidget* owner, const QString& filter,
                                    const QString& defaultExt) override {
        QFileDialog dialog(owner, QString(), QString(), qtFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(defaultExt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().first();
    }

    std::optional<QFont> font(QWidget* owner, const QFont& initial) override {
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, initial, owner);
        if (!ok) return std::nullopt;
        return f;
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

QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt takes the patterns from the description's parentheses; add them where it has none.
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << (parts[i].contains(u'(') ? parts[i] : QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace ui
