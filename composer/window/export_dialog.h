#pragma once
// "导出": the format the message is written in, and what that format carries besides the message.

#include "tmstool/mm7.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

enum class ExportFormat { Mms, Mime, Mm7, Video };

// What the export dialog was told.
struct ExportAnswers {
    ExportFormat format = ExportFormat::Mms;
    std::vector<tmstool::Address> to;  // none for a video
    QString subject;
    QString vaspId, vasId;  // MM7 only
};

// The save dialog's filter and the extension a typed name gets, for a format.
struct ExportFile {
    QString filter, extension;
};
ExportFile ExportFileOf(ExportFormat format);

class TFrmExport : public QDialog {
    Q_OBJECT
public:
    // Starts with the message's `subject`.
    TFrmExport(QWidget* owner, const QString& subject);

    // The answers as the dialog shows them now.
    ExportAnswers Answers() const;

    QComboBox* CmbFormat;  // "彩信 (MMS PDU)", "MIME 邮件", "MM7 SubmitReq", "MP4 视频"
    QLineEdit* ETo;        // recipients, separated by "," or ";"
    QLineEdit* ESubject;
    QLineEdit* EVaspId;
    QLineEdit* EVasId;
    QLabel* LblError;  // why OK did not close the dialog

    void accept() override;

private:
    // Only the fields the chosen format carries are shown.
    void FormatChanged();
    QFormLayout* form_;
};
