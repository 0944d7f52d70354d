// The text editors' right-click menu for messages merged with a table: the columns of a chosen
// table inserted as placeholders, and one row's message shown by the viewer as tmstool merge
// --row makes it.

#include "common/table/csv_reader.h"
#include "composer/UnitLibEditor.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"
#include "tmstool/export.h"
#include "tmstool/merge.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QWidgetAction>
#include <limits>

QMenu* TFrmMain::MakeTextMenu(TMemo* memo) {
    QMenu* menu = memo->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("TextMenu"));
    menu->addSeparator();
    QMenu* fields = menu->addMenu(QStringLiteral("插入字段"));
    fields->setObjectName(QStringLiteral("FieldMenu"));
    for (const QString& column : MergeColumns) {
        // A name no placeholder can give: {{...}} holds no braces and names something.
        if (column.isEmpty() || column.contains(u'{') || column.contains(u'}')) continue;
        Connect(fields->addAction(column), &QAction::triggered,
                [this, memo, column] { InsertField(memo, column); });
    }
    if (!MergeColumns.isEmpty()) fields->addSeparator();
    QAction* choose = fields->addAction(QStringLiteral("选择表格..."));
    choose->setObjectName(QStringLiteral("ActChooseTable"));
    Connect(choose, &QAction::triggered, [this] { ChooseMergeTable(); });

    // The row to show, picked in the menu itself, and the command that shows it.
    auto* pick = new QWidgetAction(menu);
    auto* box = new QWidget(menu);
    auto* row = new QSpinBox(box);
    row->setObjectName(QStringLiteral("EdMergeRow"));
    row->setRange(1, std::numeric_limits<int>::max());
    row->setValue(MergeRow);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(8, 2, 8, 2);
    line->addWidget(new QLabel(QStringLiteral("行"), box));
    line->addWidget(row, 1);
    pick->setDefaultWidget(box);
    QAction* preview = menu->addAction(QStringLiteral("预览第%1行").arg(MergeRow));
    preview->setObjectName(QStringLiteral("ActPreviewRow"));
    menu->insertAction(preview, pick);
    connect(row, &QSpinBox::valueChanged, preview, [this, preview](int n) {
        MergeRow = n;
        preview->setText(QStringLiteral("预览第%1行").arg(n));
    });
    preview->setEnabled(!MergeTable.isEmpty());
    pick->setEnabled(!MergeTable.isEmpty());
    Connect(preview, &QAction::triggered, [this] { PreviewMergedRow(MergeRow); });
    return menu;
}

bool TFrmMain::ChooseMergeTable() {
    if (!RunDialog(OpenDialogTable, QStringLiteral("table"))) return false;
    return RunCommand([this] {
        try {
            MergeColumns = table::CsvReader(OpenDialogTable.FileName).columns();
        } catch (const table::TableError& e) {
            throw EInOutError(QStringLiteral("无法读取表格: %1").arg(e.text()).toStdString());
        }
        MergeTable = OpenDialogTable.FileName;
    });
}

void TFrmMain::InsertField(TMemo* memo, const QString& column) {
    memo->textCursor().insertText(QStringLiteral("{{%1}}").arg(column));
    memo->setFocus();
    // One step of its own, as the editor's 保存 makes it.
    if (memo == MemoE1)
        BtnE12Click();
    else
        BtnE22Click();
}

void TFrmMain::PreviewMergedRow(int row) {
    if (MergeTable.isEmpty()) return;
    // The message as the preview saves it is the template; the merged package lies in a folder of
    // its own, kept until the next preview, since the viewer reads it after it starts.
    if (!SavePackage(PreviewPath(), false)) return;
    QString merged;
    if (!RunCommand([&] {
            MergePreviewRemoval.reset();
            MergePreview =
                std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/composer-merge-XXXXXX"));
            if (!MergePreview->isValid())
                throw EInOutError(
                    QStringLiteral("无法创建临时文件夹: %1").arg(MergePreview->errorString()).toStdString());
            MergePreviewRemoval = std::make_unique<program::RemovedOnSignal>(MergePreview->path());
            try {
                merged = tmstool::MergeRow(PreviewPath(), MergeTable, row, MergePreview->path());
            } catch (const tmstool::ToolError& e) {
                // The merge's lines name their program; here the editor says them.
                static const QRegularExpression program(QStringLiteral("^tmstool: "),
                                                        QRegularExpression::MultilineOption);
                const QString said = e.text().remove(program);
                throw EInOutError(QStringLiteral("无法预览第%1行:\n%2").arg(row).arg(said).toStdString());
            }
        }))
        return;
    StartViewer(merged);
}
