/*
 * Asks for an export format and the envelope data that goes with it, and refuses OK until the
 * recipients parse. The format combo drives everything: its index is cast straight to
 * ExportFormat, and each change shows or hides form rows and drops an old error. The fields stay
 * the only store, so the OK check and the later reading of the answers both split and parse the
 * recipient text afresh. Answers are therefore meant to be read after acceptance.
 */
#include "composer/window/export_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The recipients as typed: separated by commas, semicolons or spaces.
QStringList recipientTexts(const QString& text) {
    // A run of separators counts as one, and SkipEmptyParts drops what a trailing one leaves:
    // "123, 456；" gives "123" and "456".
    static const QRegularExpression separators(QStringLiteral("[,;，；\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

}  // namespace

ExportFile ExportFileOf(ExportFormat format) {
    // In the order of ExportFormat.
    static const ExportFile files[] = {
        {QStringLiteral("彩信(*.mms)|*.mms"), QStringLiteral("mms")},
        {QStringLiteral("MIME 邮件(*.eml)|*.eml"), QStringLiteral("eml")},
        {QStringLiteral("MM7 请求(*.xml)|*.xml"), QStringLiteral("xml")},
        {QStringLiteral("MP4视频(*.mp4)|*.mp4"), QStringLiteral("mp4")},
    };
    // The enum value is the index, so Video (3) picks the mp4 entry; a new format needs its entry
    // at the same position here and in the combo box.
    return files[int(format)];
}

TFrmExport::TFrmExport(QWidget* owner, const QString& subject) : QDialog(owner) {
    setObjectName(QStringLiteral("FrmExport"));
    setWindowTitle(QStringLiteral("导出"));
    CmbFormat = new QComboBox(this);
    CmbFormat->setObjectName(QStringLiteral("CmbFormat"));
    // In the order of ExportFormat.
    CmbFormat->addItems({QStringLiteral("彩信 (MMS PDU)"), QStringLiteral("MIME 邮件"),
                         QStringLiteral("MM7 SubmitReq"), QStringLiteral("MP4 视频")});
    const auto field = [this](const char* name, const QString& text) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    ETo = field("ETo", QString());
    ETo->setPlaceholderText(QStringLiteral("电话号码、短号码或电子邮件地址, 以逗号分隔"));
    ESubject = field("ESubject", subject);
    EVaspId = field("EVaspId", QString());
    EVasId = field("EVasId", QString());
    LblError = new QLabel(this);
    LblError->setObjectName(QStringLiteral("LblError"));
    LblError->setStyleSheet(QStringLiteral("color: red"));
    LblError->setWordWrap(true);

    form_ = new QFormLayout;
    form_->addRow(QStringLiteral("格式"), CmbFormat);
    form_->addRow(QStringLiteral("收件人"), ETo);
    form_->addRow(QStringLiteral("主题"), ESubject);
    form_->addRow(QStringLiteral("VASP ID"), EVaspId);
    form_->addRow(QStringLiteral("VAS ID"), EVasId);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmExport::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFrmExport::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addWidget(LblError);
    layout->addWidget(buttons);
    // Connected only after the items are added and form_ is filled, because FormatChanged uses
    // form_; the call below sets up the first format by hand.
    connect(CmbFormat, &QComboBox::currentIndexChanged, this, [this] { FormatChanged(); });
    FormatChanged();
    resize(420, height());
}

void TFrmExport::FormatChanged() {
    const auto format = ExportFormat(CmbFormat->currentIndex());
    for (QWidget* field : {ETo, ESubject}) form_->setRowVisible(field, format != ExportFormat::Video);
    for (QWidget* field : {EVaspId, EVasId}) form_->setRowVisible(field, format == ExportFormat::Mm7);
    LblError->clear();
    LblError->hide();
    // As tall as the rows shown.
    layout()->activate();
    // The activated layout has taken in the hidden rows, so the size hint is current; the width is
    // kept.
    resize(width(), sizeHint().height());
}

// A text that does not parse is left out silently here; accept() is what keeps such a text from
// getting this far.
ExportAnswers TFrmExport::Answers() const {
    ExportAnswers answers;
    answers.format = ExportFormat(CmbFormat->currentIndex());
    // Hidden fields keep what was typed under another format, so they are not read for a video,
    // nor the two IDs outside MM7.
    if (answers.format == ExportFormat::Video) return answers;
    for (const QString& text : recipientTexts(ETo->text()))
        if (const std::optional<tmstool::Address> address = tmstool::ParseAddress(text))
            answers.to.push_back(*address);
    answers.subject = ESubject->text();
    if (answers.format == ExportFormat::Mm7) {
        answers.vaspId = EVaspId->text().trimmed();
        answers.vasId = EVasId->text().trimmed();
    }
    return answers;
}

void TFrmExport::accept() {
    const auto format = ExportFormat(CmbFormat->currentIndex());
    // The dialog stays open and says why, under the fields.
    const auto refuse = [this](const QString& why) {
        LblError->setText(why);
        LblError->show();
        ETo->setFocus();
    };
    // Recipients left over from another format do not block a video.
    if (format != ExportFormat::Video) {
        const QStringList texts = recipientTexts(ETo->text());
        // The first text that fails is the one named; an empty list passes through to the next
        // check.
        for (const QString& text : texts)
            if (!tmstool::ParseAddress(text))
                return refuse(QStringLiteral("“%1”不是电话号码、短号码或电子邮件地址").arg(text));
        // A phone's m-send-req and a SubmitReq go to someone; a MIME file may be sent on later.
        if (texts.isEmpty() && format != ExportFormat::Mime) return refuse(QStringLiteral("请输入收件人"));
    }
    QDialog::accept();
}
