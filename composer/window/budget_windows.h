#pragma once
// The two small windows of the size budget: the check's list of findings, and the limit dialog.

#include "common/message/check.h"
#include "common/message/message.h"
#include "composer/editing/preferences.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

// "检查": what the message core finds in the message as it would be saved, a row per finding with
// its frame, a row for each smaller content class with why the message is outside it, then the
// class it fits. Stays open beside the editor; a double click on a row of a frame asks the editor
// to show it.
class TFrmCheck : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCheck(QWidget* owner);

    // Fills the list from `report` on `message` (its size finding already added); `bytes`, the
    // package's size, against `limit`.
    void ShowReport(const mms::CheckReport& report, const mms::Message& message, qint64 bytes, qint64 limit);
    // The message changed since: the list says so and no longer leads to frames that may have moved.
    void MarkOutdated();

    QTreeWidget* ListFindings;
    QLabel* LblSize;   // the package's size against the limit
    QLabel* LblClass;  // the content class the message fits

signals:
    // A row of frame `frame` (from 0) was double-clicked; `region` is its item's region, empty
    // for audio or a finding about the frame as a whole.
    void ItemChosen(int frame, const QString& region);

private:
    void RowDoubleClicked(QTreeWidgetItem* row);
};

// "287K / 300K": the package's size against the limit, in K of 1024 rounded up.
QString SizeAgainstLimit(qint64 bytes, qint64 limit);

// The limit a message must keep under: one of the OMA content classes, the carriers' common cap,
// or a size of the person's own in K.
class TFrmLimit : public QDialog {
    Q_OBJECT
public:
    TFrmLimit(QWidget* owner, const Preferences::SizeLimit& limit);

    // The limit as the dialog shows it now.
    Preferences::SizeLimit Limit() const;

    QComboBox* CmbLimit;   // the classes, the carriers' cap, then "自定义"
    QSpinBox* EdCustom;    // K, for "自定义"

private:
    void ChoiceChanged();
};
