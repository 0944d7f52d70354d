/*
 * Two dialogs of the size budget are built and run here. The findings list turns a check report
 * into rows, and each row carries its frame index and region id as hidden data, so a double click
 * can emit ItemChosen without parsing what is displayed. Its enabled state doubles as the mark of
 * freshness: ShowReport turns it on and MarkOutdated turns it off until the next report. The limit
 * dialog keeps no limit of its own, but works it out from the combo box and the spin box when
 * asked.
 */
#include "composer/window/budget_windows.h"

#include "composer/UnitLibEditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are the column indexes, so they must keep the order of the header labels and of the
// text lists given to the rows in ShowReport.
enum Column { FrameColumn, SeverityColumn, WhereColumn, TextColumn };
// Both are stored on FrameColumn of a row and must be read back from there.
enum Role { FrameRole = Qt::UserRole, RegionRole };

// The region of the item a finding of frame `frame` names; empty when it names none (the frame
// itself, or an item with no region such as audio).
QString regionOf(const mms::Message& message, const mms::Finding& finding) {
    if (finding.frame < 0 || finding.frame >= message.frames.size()) return {};
    // Findings name an item by its label, so the label finds it again.
    for (const mms::Item& item : message.frames[finding.frame].items)
        if (mms::ItemLabel(finding.frame, item) == finding.where) return item.region.id;
    // A finding about the frame as a whole matches no label and ends here; where two items share a
    // label, the first one's region has already been returned.
    return {};
}

// Where a finding lies, its frame numbered as the strip numbers it ("第[0]帧, 图片 …"), not as
// the core counts for tmstool ("第1帧, …").
QString StripNumbered(const mms::Finding& finding) {
    if (finding.frame < 0) return finding.where;
    const QString counted = mms::FrameLabel(finding.frame);
    // Text that does not open with the core's label is passed on whole, since cutting that many
    // characters off would damage it. With frame 0, "第1帧, 图片" loses "第1帧" and gets the strip's
    // caption in front of ", 图片".
    if (!finding.where.startsWith(counted)) return finding.where;
    return FrameCaption(finding.frame) + finding.where.mid(counted.size());
}

}  // namespace

QString SizeAgainstLimit(qint64 bytes, qint64 limit) {
    // Rounding up keeps an excess visible: 307201 bytes against 307200 reads "301K / 300K", where
    // rounding down would show two equal numbers.
    return QStringLiteral("%1K / %2K").arg(mms::KilobytesUp(bytes)).arg(mms::KilobytesUp(limit));
}

TFrmCheck::TFrmCheck(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FrmCheck"));
    setWindowTitle(QStringLiteral("检查"));
    resize(620, 320);
    ListFindings = new QTreeWidget(this);
    ListFindings->setObjectName(QStringLiteral("ListFindings"));
    ListFindings->setRootIsDecorated(false);
    ListFindings->setAlternatingRowColors(true);
    ListFindings->setHeaderLabels(
        {QStringLiteral("帧"), QStringLiteral("级别"), QStringLiteral("位置"), QStringLiteral("说明")});
    ListFindings->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ListFindings->header()->setStretchLastSection(true);
    ListFindings->setWordWrap(true);
    LblSize = new QLabel(this);
    LblSize->setObjectName(QStringLiteral("LblSize"));
    LblClass = new QLabel(this);
    LblClass->setObjectName(QStringLiteral("LblClass"));
    LblClass->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListFindings, 1);
    layout->addWidget(LblSize);
    layout->addWidget(LblClass);
    // A double click on any column acts on the whole row.
    connect(ListFindings, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { RowDoubleClicked(row); });
}

void TFrmCheck::ShowReport(const mms::CheckReport& report, const mms::Message& message, qint64 bytes, qint64 limit) {
    ListFindings->clear();
    // Undoes MarkOutdated, so the new rows can be double-clicked again.
    ListFindings->setEnabled(true);
    auto addRow = [this](int frame, mms::Severity severity, const QString& where, const QString& text,
                         const QString& region) {
        const bool error = severity == mms::Severity::Error;
        auto* row = new QTreeWidgetItem(ListFindings);
        row->setText(FrameColumn, frame >= 0 ? QString::number(frame) : QStringLiteral("—"));
        row->setText(SeverityColumn, error                                 ? QStringLiteral("错误")
                                     : severity == mms::Severity::Warning ? QStringLiteral("警告")
                                                                          : QStringLiteral("提示"));
        row->setText(WhereColumn, where);
        row->setText(TextColumn, text);
        row->setToolTip(TextColumn, text);
        // The index is kept as data because the shown "—" would read back as number 0, a real
        // frame.
        row->setData(FrameColumn, FrameRole, frame);
        row->setData(FrameColumn, RegionRole, region);
        if (error) row->setForeground(SeverityColumn, QColor(Qt::red));
    };
    for (const mms::Finding& f : report.findings)
        addRow(f.frame, f.severity, StripNumbered(f), f.text, regionOf(message, f));
    // Tested before the content class rows are added, so a message without findings gets this row
    // even when such rows follow.
    if (ListFindings->topLevelItemCount() == 0) {
        auto* row = new QTreeWidgetItem(ListFindings, {QString(), QString(), QString(), QStringLiteral("没有发现问题")});
        // Data never set would read as 0 and lead a double click to the first frame; -1 leads
        // nowhere.
        row->setData(FrameColumn, FrameRole, -1);
    }
    // Why the message is outside each smaller content class: "Image Basic: the reason".
    for (const QString& line : report.notFitting) {
        // Only the first separator splits the line: in "Image Basic: the reason" it stands at 11,
        // so the name is the first 11 characters and the reason starts at 13.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        auto* row = new QTreeWidgetItem(ListFindings, {QStringLiteral("—"), QStringLiteral("不符合"),
                                                       line.left(colon), line.mid(colon + 2)});
        row->setToolTip(TextColumn, row->text(TextColumn));
        row->setData(FrameColumn, FrameRole, -1);
    }

    LblSize->setText(QStringLiteral("大小 ") + SizeAgainstLimit(bytes, limit) +
                     (bytes > limit ? QStringLiteral(", 超出限额") : QString()));
    // A size equal to the limit is still within it. The empty sheet removes the red left by an
    // earlier report.
    LblSize->setStyleSheet(bytes > limit ? QStringLiteral("color: red;") : QString());
    if (report.fits >= 0) {
        const mms::ContentClass& cc = mms::ContentClasses()[std::size_t(report.fits)];
        LblClass->setText(QStringLiteral("符合的内容类别: %1 (%2K 以内)")
                              .arg(QLatin1String(cc.name))
                              .arg(mms::KilobytesUp(cc.maxBytes)));
    } else {
        LblClass->setText(QStringLiteral("不符合任何 MMS 内容类别"));
    }
}

void TFrmCheck::MarkOutdated() {
    // Already marked, so a run of edits after the first one changes nothing here.
    if (!ListFindings->isEnabled()) return;
    // A disabled list receives no mouse events, which is what stops its rows from leading to
    // frames.
    ListFindings->setEnabled(false);
    LblSize->setStyleSheet(QString());
    LblSize->setText(QStringLiteral("彩信已改动, 请再次检查"));
    LblClass->clear();
}

void TFrmCheck::RowDoubleClicked(QTreeWidgetItem* row) {
    const int frame = row->data(FrameColumn, FrameRole).toInt();
    if (frame >= 0) emit ItemChosen(frame, row->data(FrameColumn, RegionRole).toString());
}

TFrmLimit::TFrmLimit(QWidget* owner, const Preferences::SizeLimit& limit) : QDialog(owner) {
    setObjectName(QStringLiteral("FrmLimit"));
    setWindowTitle(QStringLiteral("彩信大小限额"));
    CmbLimit = new QComboBox(this);
    CmbLimit->setObjectName(QStringLiteral("CmbLimit"));
    for (const mms::ContentClass& cc : mms::ContentClasses())
        CmbLimit->addItem(QStringLiteral("%1 (%2K)").arg(QLatin1String(cc.name)).arg(cc.maxBytes / 1024),
                          QString::fromLatin1(cc.name));
    CmbLimit->addItem(QStringLiteral("运营商常用上限 (%1K)").arg(Preferences::kDefaultLimitBytes / 1024),
                      Preferences::kCarrierLimit);
    CmbLimit->addItem(QStringLiteral("自定义"), Preferences::kCustomLimit);
    EdCustom = new QSpinBox(this);
    EdCustom->setObjectName(QStringLiteral("EdCustom"));
    // Up to 100 MB: far beyond any carrier, and still a whole number of K in 32 bits.
    EdCustom->setRange(1, 100 * 1024);
    EdCustom->setSuffix(QStringLiteral(" K"));
    EdCustom->setValue(int(mms::KilobytesUp(limit.bytes)));
    // A stored choice the list does not know falls back to the custom entry, and its size survives
    // in the spin box: 307200 bytes shows as 300 K.
    const int at = CmbLimit->findData(limit.choice);
    CmbLimit->setCurrentIndex(at >= 0 ? at : CmbLimit->findData(Preferences::kCustomLimit));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("彩信大小不超过:"), this));
    layout->addWidget(CmbLimit);
    layout->addWidget(EdCustom);
    layout->addWidget(buttons);
    // Connected only now because adding the first entry already changes the current index, at a
    // time when EdCustom does not exist yet. The initial state is therefore set by the direct call
    // below.
    connect(CmbLimit, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(); });
    ChoiceChanged();
}

// For a custom choice the spin box is left as it is, so switching from a class to custom starts at
// that class's size.
void TFrmLimit::ChoiceChanged() {
    const QString choice = CmbLimit->currentData().toString();
    EdCustom->setEnabled(choice == Preferences::kCustomLimit);
    // A chosen class shows its size, which a custom size then starts from.
    if (choice != Preferences::kCustomLimit) EdCustom->setValue(int(Limit().bytes / 1024));
}

Preferences::SizeLimit TFrmLimit::Limit() const {
    const QString choice = CmbLimit->currentData().toString();
    // The spin box counts in K, so 300 gives 307200 bytes.
    if (choice == Preferences::kCustomLimit) return {choice, qint64(EdCustom->value()) * 1024};
    if (choice == Preferences::kCarrierLimit) return {choice, Preferences::kDefaultLimitBytes};
    for (const mms::ContentClass& cc : mms::ContentClasses())
        if (choice == QLatin1String(cc.name)) return {choice, cc.maxBytes};
    // Reached when the current entry's key matches no class; the carriers' cap stands in.
    return {Preferences::kCarrierLimit, Preferences::kDefaultLimitBytes};
}
