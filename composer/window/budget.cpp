// The size budget: the meter of the package a save would write against the person's limit, the
// limit dialog, the conformance check and its question before a save, and the pictures and clips
// fitted under the limit.

#include "common/message/check.h"
#include "common/message/document.h"
#include "common/message/message.h"
#include "common/picture/fit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/budget_windows.h"
#include "composer/window/fit_progress.h"
#include "composer/window/message_boxes.h"
#include "composer/window/saved_message.h"

#include <QApplication>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <optional>

SavedMessage ReadSavedMessage(const pugi::xml_document& doc, const QString& folder) {
    QStringList entries{QString::fromLatin1(kDocumentFile)};
    for (const pugi::xpath_node& par : SelectFrames(doc))
        for (pugi::xml_node item : par.node().children()) {
            // A file the folder lacks is no entry: its item names nothing, as in a package without it.
            const QString src = GetAttrText(item, "src");
            if (!src.isEmpty() && QFileInfo(folder + src).isFile()) entries << src;
        }
    mms::MessageSource source = mms::MessageSource::folder(folder, entries);
    mms::Message message = mms::ReadMessage(source);
    return {std::move(source), std::move(message)};
}

namespace {

// The files of the opened message (`unpacked`, its entries) still in `folder` that no item of `doc`
// names: a save packs only what the document names, so these are left out. Its document aside.
QStringList LeftOutFiles(const QStringList& unpacked, const pugi::xml_document& doc, const QString& folder) {
    QSet<QString> named{QString::fromLatin1(kDocumentFile)};
    if (const int document = mms::DocumentEntry(unpacked); document >= 0) named.insert(unpacked[document]);
    for (const pugi::xpath_node& par : SelectFrames(doc))
        for (pugi::xml_node item : par.node().children()) named.insert(GetAttrText(item, "src"));
    QStringList left;
    for (const QString& name : unpacked)
        if (!named.contains(name) && !left.contains(name) && QFileInfo(folder + name).isFile()) left << name;
    return left;
}

// A line for each file of the opened message that the save would leave out, saying what it is.
void AddLeftOutFiles(mms::CheckReport& report, const QStringList& left, const QString& folder) {
    if (left.isEmpty()) return;
    // With the document, which names none of them, every one is a file no frame shows.
    const mms::Message files = mms::ReadMessage(
        mms::MessageSource::folder(folder, QStringList{QString::fromLatin1(kDocumentFile)} + left));
    for (const mms::Attachment& a : files.attachments)
        report.findings.push_back(
            {mms::Severity::Warning, QStringLiteral("文件 %1").arg(a.name),
             QStringLiteral("打开的彩信带有这个文件 (%1), 但没有一帧用到它: 保存时不会存入彩信包")
                 .arg(a.kind),
             -1});
}

}  // namespace

void TFrmMain::ShowSize() {
    const qint64 bytes = Session.PackageBytes();
    SizeMeter->setText(QStringLiteral("大小 ") + SizeAgainstLimit(bytes, Limit.bytes));
    const bool over = bytes > Limit.bytes;
    QPalette palette = SizeMeter->palette();
    palette.setColor(QPalette::ButtonText, over ? QColor(Qt::red) : QApplication::palette().color(QPalette::ButtonText));
    SizeMeter->setPalette(palette);
    QFont font = SizeMeter->font();
    font.setBold(over);
    SizeMeter->setFont(font);
    if (FrmCheck) FrmCheck->MarkOutdated();
}

void TFrmMain::SizeMeterClick() {
    if (FrmLimit) {
        FrmLimit->raise();
        return;
    }
    // Modal to the window but not waited for: the event loop goes on and the answer comes back.
    auto* dialog = new TFrmLimit(this, Limit);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    FrmLimit = dialog;
    connect(dialog, &QDialog::finished, this, [this] { FrmLimit = nullptr; });
    Connect(dialog, &QDialog::accepted, [this, dialog] {
        Limit = dialog->Limit();
        Prefs.SetLimit(Limit);
        ShowSize();
    });
    dialog->open();
}

void TFrmMain::BtnCheckClick() {
    SaveOpenTexts();
    std::optional<SavedMessage> saved;
    mms::CheckReport report;
    if (!RunCommand([&] {
            saved = ReadSavedMessage(xdoc, spath);
            report = mms::CheckMessage(saved->message, saved->source, Session.PackageBytes());
            mms::CheckBudget(report, Limit.bytes);
            AddLeftOutFiles(report, LeftOutFiles(UnpackedFiles, xdoc, spath), spath);
        }))
        return;
    if (!FrmCheck) {
        FrmCheck = new TFrmCheck(this);
        Connect(FrmCheck, &TFrmCheck::ItemChosen,
                [this](int frame, const QString& region) { GoToItem(frame, region); });
    }
    FrmCheck->ShowReport(report, saved->message, Session.PackageBytes(), Limit.bytes);
    FrmCheck->show();
    FrmCheck->raise();
}

void TFrmMain::BtnFitClick() {
    SaveOpenTexts();
    mms::FitPlan plan;
    bool finished = false;
    if (!RunCommand([&] {
            const SavedMessage saved = ReadSavedMessage(xdoc, spath);
            const qint64 bytes = Session.PackageBytes(), limit = Limit.bytes;
            finished =
                RunWithProgress(this, QStringLiteral("压缩到限额"), [&](const mms::FitProgress& progress) {
                    mms::FitOptions options;
                    options.media = true;
                    options.progress = progress;
                    plan = mms::FitToBudget(saved.message, saved.source, bytes, limit, options);
                });
        }) ||
        !finished)
        return;
    if (!plan.files.empty()) {
        // Every file it re-encoded is one step, taken back by one undo.
        RunCommand([&] { Session.ApplyFit(plan.files, plan.renamed); });
        ShowSession();
    }
    ShowInfo(mms::FitSummary(plan.report), false);
}

bool TFrmMain::ConfirmBudget(const QString& action) {
    // Typed text counts: it is what the save writes.
    SaveOpenTexts();
    const qint64 bytes = Session.PackageBytes();
    if (bytes > Limit.bytes)
        return AskYesNoCancel(QStringLiteral("彩信超出限额 (%1), 仍然%2?")
                                  .arg(SizeAgainstLimit(bytes, Limit.bytes), action)) == 6;
    mms::CheckReport report;
    try {
        const SavedMessage saved = ReadSavedMessage(xdoc, spath);
        // An item without its file fails the save, which says so itself: no question before that.
        for (const mms::Frame& frame : saved.message.frames)
            for (const mms::Item& item : frame.items)
                if (item.entry < 0) return true;
        report = mms::CheckMessage(saved.message, saved.source, bytes);
    } catch (const mms::MessageError&) {
        return true;  // a file that cannot be read: the save reports it
    }
    if (report.exitStatus() < 2) return true;
    const auto errors = std::count_if(report.findings.begin(), report.findings.end(),
                                      [](const mms::Finding& f) { return f.severity == mms::Severity::Error; });
    return AskYesNoCancel(QStringLiteral("彩信有%1个错误, 手机可能无法显示 (详见“检查”), 仍然%2?")
                              .arg(errors)
                              .arg(action)) == 6;
}

void TFrmMain::GoToItem(int frame, const QString& region) {
    if (frame < 0 || frame >= FrameX.size()) return;
    Page1->setCurrentWidget(Sheet1);
    if (frame != Session.CurrentFrame) GroupXClick(FrameX[frame]);
    if (region.isEmpty()) return;
    for (const ElementEditor& editor : Editors())
        if (editor.panel->isVisibleTo(this) && Hint(editor.panel) == region) {
            SelectElement(editor, nullptr);
            editor.control->setFocus();
            return;
        }
}
