// Delivery in the editor: the subject field and its steps, the export of the message as a PDU, a
// MIME message, an MM7 SubmitReq and an MP4 video (read back by tshark, Python's email, the MM7
// reader and ffprobe), and the fields of a table in the text editors with the preview of one
// merged row.

#include "common/codepage/html_text.h"
#include "common/message/message.h"
#include "common/message/title.h"
#include "common/ui/launcher.h"
#include "composer/window/budget_windows.h"
#include "composer/window/export_dialog.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/media_tools.h"
#include "tests/support/received_fixture.h"
#include "tests/support/wireshark.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

namespace {

const QString kSupport = QStringLiteral(TEST_DATA_DIR "/../support/");

class DeliveryTest : public FrameTest {
protected:
    // Types `text` into the subject field and leaves it with Return, as a person does.
    void typeSubject(const QString& text, bool leave = true) {
        form->ESUBJECT->selectAll();
        // As an input method delivers the characters it made.
        QTest::sendKeyEvent(QTest::Click, form->ESUBJECT, Qt::Key_unknown, text, Qt::NoModifier);
        if (leave) QTest::keyClick(form->ESUBJECT, Qt::Key_Return);
    }
    // The package Save writes now, at a path of the test's.
    QString saved() {
        const QString path = appPath() + QStringLiteral("存.tms");
        EXPECT_TRUE(form->SavePackage(path, false));
        return path;
    }
    static QString titleOf(const QString& package) {
        return mms::ReadTitle(mms::MessageSource::open(package));
    }

    // The export dialog "导出..." opened; none when it is not open.
    TFrmExport* exportDialog() {
        for (TFrmExport* dialog : form->findChildren<TFrmExport*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
    // Opens the export dialog, fills it in and presses OK.
    void exportAs(ExportFormat format, const QString& to, const QString& vasp = {}) {
        form->BtnExport->click();
        TFrmExport* dialog = exportDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->CmbFormat->setCurrentIndex(int(format));
        dialog->ETo->setText(to);
        dialog->EVaspId->setText(vasp);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCoreApplication::processEvents();
    }
    // A frame with a typed text and the placeholder picture, and a subject.
    void makeMessage() {
        makeFrame(form->ImgTextImg);
        form->MemoE1->SetText(QStringLiteral("您好, 本周特价"));
        form->BtnE12Click();
        typeSubject(QStringLiteral("周末特价"));
    }

    FakeLauncher launcher;
};

// The field edits the document's title in one step each: undo and redo show it again, the meter
// counts it as the save writes it, and a save takes a subject still being typed.
TEST_F(DeliveryTest, SubjectFieldIsOneStepCountedAndSaved) {
    makeFrame(form->ImgText);
    const qint64 before = form->Session.PackageBytes();
    const size_t steps = form->Session.UndoSteps();
    typeSubject(QStringLiteral("新年快乐, 一个长一些的主题"));
    EXPECT_EQ(form->Session.UndoSteps(), steps + 1);
    EXPECT_EQ(form->Session.Subject(), QStringLiteral("新年快乐, 一个长一些的主题"));
    EXPECT_TRUE(form->Memo1->Text().contains(
        QStringLiteral("<meta name=\"title\" content=\"新年快乐, 一个长一些的主题\"")))
        << form->Memo1->Text().toStdString();
    EXPECT_GT(form->Session.PackageBytes(), before);
    const QString path = saved();
    EXPECT_EQ(form->Session.PackageBytes(), QFileInfo(path).size());
    EXPECT_EQ(form->SizeMeter->text(),
              QStringLiteral("大小 ") + SizeAgainstLimit(QFileInfo(path).size(), form->Limit.bytes));
    EXPECT_EQ(titleOf(path), QStringLiteral("新年快乐, 一个长一些的主题"));

    form->ActUndo->trigger();
    EXPECT_EQ(form->ESUBJECT->text(), QString());
    EXPECT_EQ(form->Session.PackageBytes(), before);
    form->ActRedo->trigger();
    EXPECT_EQ(form->ESUBJECT->text(), QStringLiteral("新年快乐, 一个长一些的主题"));

    // Typed and not left: the save (Ctrl+S does not move the focus) still takes it.
    typeSubject(QStringLiteral("改过"), false);
    EXPECT_EQ(titleOf(saved()), QStringLiteral("改过"));
    // Emptied, the title goes.
    form->ESUBJECT->selectAll();
    QTest::keyClick(form->ESUBJECT, Qt::Key_Delete);
    QTest::keyClick(form->ESUBJECT, Qt::Key_Return);
    EXPECT_EQ(form->Session.Subject(), QString());
    EXPECT_FALSE(form->Memo1->Text().contains(QStringLiteral("name=\"title\"")));
}

// A received message's subject reaches the field when it opens, and goes on with the package a
// save writes and the PDU an export writes; a new message has none.
TEST_F(DeliveryTest, ReceivedSubjectIsShownAndKept) {
    const QString received = appPath() + QStringLiteral("收到.mms");
    WriteFile(received, received::Pdu());
    modal->expectInformation();  // what the conversion rewrote
    form->OpenDroppedPackage(received);
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(form->ESUBJECT->text(), received::kSubject);
    EXPECT_EQ(titleOf(saved()), received::kSubject);
    const QString pdu = appPath() + QStringLiteral("转发.mms");
    modal->expectSaveFile(pdu).expectInformation();
    exportAs(ExportFormat::Mms, QStringLiteral("13800138000"));
    ASSERT_TRUE(modal->done());
    EXPECT_TRUE(ReadAll(pdu).contains(received::kSubject.toUtf8()));

    form->Session.MarkSaved(QString());
    form->BtnNewClick();
    EXPECT_EQ(form->ESUBJECT->text(), QString());
}

// A character the document's code page cannot hold is refused with a message; the field keeps
// what was typed and the message stays as it was.
TEST_F(DeliveryTest, SubjectTheDocumentCannotHoldIsRefused) {
    makeFrame(form->ImgText);
    const size_t steps = form->Session.UndoSteps();
    modal->expectInformation();
    typeSubject(QStringLiteral("好😀"));
    EXPECT_EQ(modal->messages(), QStringList{QStringLiteral("主题中的“😀”无法保存在彩信中")});
    EXPECT_EQ(form->ESUBJECT->text(), QStringLiteral("好😀"));
    EXPECT_EQ(form->Session.UndoSteps(), steps);
    EXPECT_EQ(form->Session.Subject(), QString());
}

// Each format written through the dialog, read back by a reader that is not ours: tshark for the
// PDU, Python's email for MIME, the MM7 reader for the SubmitReq, ffprobe for the video.
TEST_F(DeliveryTest, ExportWritesEachFormatAsItsReadersTakeIt) {
    const struct {
        const char* name;
        ExportFormat format;
        QString file;
        std::function<void(const QString& file)> check;
    } cases[] = {
        {"MMS PDU", ExportFormat::Mms, QStringLiteral("消息.mms"),
         [&](const QString& file) {
             const QByteArray pdu = ReadAll(file);
             // Wireshark shows no charset of a header: the subject's bytes, tagged UTF-8.
             const QByteArray subject = QStringLiteral("周末特价").toUtf8();
             EXPECT_TRUE(
                 pdu.contains(QByteArray("\x96") + char(subject.size() + 3) + "\xEA\x7F" + subject + '\0'));
             const QString shown = DecodedByWireshark(pdu, appPath());
             for (const QString& line : {QStringLiteral("X-Mms-Message-Type: m-send-req (0x80)"),
                                         QStringLiteral("To: +8613800138000/TYPE=PLMN"),
                                         QStringLiteral("To: 10086/TYPE=PLMN"), QStringLiteral("Subject: ")})
                 EXPECT_TRUE(shown.contains(line)) << line.toStdString() << "\n" << shown.toStdString();
             EXPECT_EQ(shown.count(QStringLiteral("Part: ")), 3) << shown.toStdString();
             for (const char* bad : {"Malformed", "Warns (", "Errors (", "Notes ("})
                 EXPECT_FALSE(shown.contains(QLatin1String(bad))) << bad << "\n" << shown.toStdString();
         }},
        {"MIME message", ExportFormat::Mime, QStringLiteral("消息.eml"),
         [&](const QString& file) {
             const QString script = appPath() + QStringLiteral("read.py");
             WriteFile(script, R"(
import email, email.policy, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
parts = [{'type': p.get_content_type(), 'body': p.get_payload(decode=True).hex()} for p in m.iter_parts()]
print(json.dumps({'type': m.get_content_type(), 'subject': str(m['subject']), 'to': str(m['to']),
                  'defects': len(m.defects) + sum(len(p.defects) for p in m.iter_parts()), 'parts': parts}))
)");
             int status = 0;
             const QString shown = RunProgram(QStringLiteral("python3"), {script, file}, status);
             ASSERT_EQ(status, 0) << shown.toStdString();
             const QJsonObject o = QJsonDocument::fromJson(shown.toUtf8()).object();
             EXPECT_EQ(o["type"].toString(), "multipart/related");
             EXPECT_EQ(o["subject"].toString(), QStringLiteral("周末特价"));
             EXPECT_EQ(o["to"].toString(), "+8613800138000/TYPE=PLMN, 10086/TYPE=PLMN");
             EXPECT_EQ(o["defects"].toInt(), 0);
             const QJsonArray parts = o["parts"].toArray();
             ASSERT_EQ(parts.size(), 3);
             EXPECT_EQ(parts[0]["type"].toString(), "application/smil");
             EXPECT_EQ(parts[1]["type"].toString(), "text/plain");
             EXPECT_EQ(QByteArray::fromHex(parts[1]["body"].toString().toLatin1()),
                       QStringLiteral("您好, 本周特价").toUtf8());
             EXPECT_EQ(parts[2]["type"].toString(), "image/jpeg");
             EXPECT_EQ(QByteArray::fromHex(parts[2]["body"].toString().toLatin1()),
                       workFile(QStringLiteral("id1_img1.jpg")));
         }},
        {"MM7 SubmitReq", ExportFormat::Mm7, QStringLiteral("消息.xml"),
         [&](const QString& file) {
             int status = 0;
             const QString shown =
                 RunProgram(QStringLiteral("python3"), {kSupport + "read_mm7.py", file}, status);
             ASSERT_EQ(status, 0) << shown.toStdString();
             const QJsonObject m = QJsonDocument::fromJson(shown.toUtf8()).object();
             EXPECT_EQ(m["typeParam"].toString(), "text/xml");
             EXPECT_EQ(m["defects"].toInt(), 0);
             QJsonObject req;
             for (const QJsonValue& body : m["envelope"]["children"].toArray())
                 for (const QJsonValue& c : body["children"].toArray())
                     if (c["name"] == "SubmitReq") req = c.toObject();
             QStringList names, recipients;
             QString subject, vasp;
             for (const QJsonValue& c : req["children"].toArray()) {
                 names << c["name"].toString();
                 if (c["name"] == "Subject") subject = c["text"].toString();
                 for (const QJsonValue& g : c["children"].toArray()) {
                     if (g["name"] == "VASPID") vasp = g["text"].toString();
                     for (const QJsonValue& a : g["children"].toArray()) recipients << a["text"].toString();
                 }
             }
             EXPECT_EQ(names.mid(0, 3), (QStringList{"MM7Version", "SenderIdentification", "Recipients"}));
             EXPECT_EQ(subject, QStringLiteral("周末特价"));
             EXPECT_EQ(vasp, "sp001");
             EXPECT_EQ(recipients, (QStringList{"+8613800138000", "10086"}));
             const QJsonArray parts = m["parts"].toArray();
             ASSERT_EQ(parts.size(), 3);
             EXPECT_EQ(parts[0]["type"].toString(), "application/smil");
             EXPECT_EQ(m["contentStart"].toString(), parts[0]["id"].toString());
         }},
        {"MP4 video", ExportFormat::Video, QStringLiteral("消息.mp4"),
         [&](const QString& file) {
             const VideoFacts facts = Probe(file);
             EXPECT_NEAR(facts.duration, 5.0, 0.2);
             EXPECT_EQ(facts.size, QSize(240, 320));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.format == ExportFormat::Video && !MissingVideoTools().isEmpty()) {
            ADD_FAILURE() << MissingVideoTools().toStdString();
            continue;
        }
        StartEditor();
        makeMessage();
        const QString file = appPath() + c.file;
        modal->expectSaveFile(file).expectInformation();
        exportAs(c.format, QStringLiteral("+8613800138000, 10086"), QStringLiteral("sp001"));
        ASSERT_TRUE(modal->done());
        ASSERT_TRUE(QFileInfo(file).isFile());
        EXPECT_EQ(modal->messages().back().left(4),
                  c.format == ExportFormat::Video ? "视频已写" : "已导出到");
        c.check(file);
        EXPECT_EQ(form->Session.Subject(), QStringLiteral("周末特价"));
        EXPECT_FALSE(form->HasSave()) << "an export is no save of the message";
    }
}

// Recipients are checked before anything is asked: one that is no address, or none where the
// format needs some, keeps the dialog open and says why.
TEST_F(DeliveryTest, ExportDialogAsksForTheRecipientsTheFormatNeeds) {
    makeMessage();
    form->show();
    const struct {
        ExportFormat format;
        QString to;
        QString error;  // empty: accepted
    } cases[] = {
        {ExportFormat::Mms, QString(), QStringLiteral("请输入收件人")},
        {ExportFormat::Mm7, QStringLiteral("  "), QStringLiteral("请输入收件人")},
        {ExportFormat::Mms, QStringLiteral("13800138000；张三"),
         QStringLiteral("“张三”不是电话号码、短号码或电子邮件地址")},
        {ExportFormat::Mime, QString(), QString()},
        {ExportFormat::Mime, QStringLiteral("a@example.com 12"),
         QStringLiteral("“12”不是电话号码、短号码或电子邮件地址")},
        {ExportFormat::Video, QStringLiteral("张三"), QString()},  // a video goes to no one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        // Opened by its key, which needs the window active again after each dialog.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
        TFrmExport* dialog = exportDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->CmbFormat->setCurrentIndex(int(c.format));
        EXPECT_EQ(dialog->ETo->isVisibleTo(dialog), c.format != ExportFormat::Video);
        EXPECT_EQ(dialog->EVaspId->isVisibleTo(dialog), c.format == ExportFormat::Mm7);
        EXPECT_EQ(dialog->ESubject->text(), QStringLiteral("周末特价"));
        dialog->ETo->setText(c.to);
        // Accepted, the save dialog comes next: cancelled here.
        if (c.error.isEmpty()) modal->expectSaveFile(std::nullopt);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(modal->done());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(dialog->LblError->text(), c.error);
            EXPECT_TRUE(dialog->LblError->isVisibleTo(dialog));
            EXPECT_TRUE(dialog->isVisible());
            dialog->reject();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(exportDialog(), nullptr);
    }
}

// Over the limit or with errors the export asks first, as a save does; No writes nothing, Yes
// writes. A video goes to no phone and is not asked about.
TEST_F(DeliveryTest, ExportAsksTheBudgetFirst) {
    makeMessage();
    form->Limit.bytes = 1024;
    const QString question = QStringLiteral("彩信超出限额 (%1), 仍然导出?")
                                 .arg(SizeAgainstLimit(form->Session.PackageBytes(), form->Limit.bytes));
    const QString file = appPath() + QStringLiteral("超.mms");
    modal->expectQuestion(7);
    exportAs(ExportFormat::Mms, QStringLiteral("13800138000"));
    EXPECT_TRUE(modal->done());
    ASSERT_EQ(modal->shown.size(), 1u);
    EXPECT_EQ(modal->shown[0].text, question);
    EXPECT_FALSE(QFileInfo::exists(file));

    modal->expectQuestion(6).expectSaveFile(file).expectInformation();
    exportAs(ExportFormat::Mms, QStringLiteral("13800138000"));
    EXPECT_TRUE(modal->done());
    EXPECT_TRUE(QFileInfo(file).size() > 0);

    // A file already there is replaced only when the person says so.
    const QByteArray before = ReadAll(file);
    modal->expectQuestion(6).expectSaveFile(file).expectQuestion(7);
    exportAs(ExportFormat::Mime, QString());
    EXPECT_TRUE(modal->done());
    EXPECT_EQ(modal->shown.back().text, QStringLiteral("“超.mms”已存在, 要替换它吗?"));
    EXPECT_EQ(ReadAll(file), before);

    const size_t asked = modal->shown.size();
    modal->expectSaveFile(std::nullopt);
    exportAs(ExportFormat::Video, QString());
    EXPECT_TRUE(modal->done());
    ASSERT_EQ(modal->shown.size(), asked + 1) << "no budget question for a video";
    EXPECT_EQ(modal->shown.back().kind, ScriptedModal::SaveFile);
    EXPECT_EQ(modal->lastDefaultExt, "mp4");

    // Under the limit, errors a phone cannot lay out are asked about too.
    form->Limit.bytes = 300 * 1024;
    form->ImageE1MouseEnter(form->ImageE1);
    form->ELEFTX->setText(QStringLiteral("50"));  // the picture past the right edge
    form->BtnUpdX->click();
    modal->expectQuestion(7);
    exportAs(ExportFormat::Mm7, QStringLiteral("13800138000"));
    EXPECT_TRUE(modal->done());
    EXPECT_EQ(modal->shown.back().text,
              QStringLiteral("彩信有1个错误, 手机可能无法显示 (详见“检查”), 仍然导出?"));
}

// The working folder holds the files the export reads: nothing is written there, not even over
// one of the message's own files.
TEST_F(DeliveryTest, ExportNeverWritesIntoTheWorkingFolder) {
    makeMessage();
    const QByteArray picture = workFile(QStringLiteral("id1_img1.jpg"));
    modal->expectSaveFile(workPath() + QStringLiteral("id1_img1.jpg")).expectInformation();
    exportAs(ExportFormat::Mime, QString());
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(modal->messages(),
              QStringList{QStringLiteral("不能导出到编辑文件夹“%1”中, 请另选一个文件夹").arg(workPath())});
    EXPECT_EQ(workFile(QStringLiteral("id1_img1.jpg")), picture);
}

// The fields of a chosen table go in at the cursor as placeholders, one step each; the preview of
// a row starts the viewer on that row's merged message, its texts and subject filled in.
TEST_F(DeliveryTest, TableFieldsInsertedAndARowPreviewed) {
    makeFrame(form->ImgText);
    form->MemoE1->SetText(QStringLiteral("您好, 。"));
    form->BtnE12Click();
    const QString table = appPath() + QStringLiteral("客户 表.csv");
    WriteFile(table, "\xEF\xBB\xBF名字,券号\r\n张三,A1\r\n\"李,四\",B2\r\n");

    std::unique_ptr<QMenu> menu(form->MakeTextMenu(form->MemoE1));
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("ActPreviewRow"))->isEnabled()) << "no table yet";
    modal->expectOpenFile(table);
    menu->findChild<QAction*>(QStringLiteral("ActChooseTable"))->trigger();
    ASSERT_TRUE(modal->done());
    EXPECT_EQ(form->MergeColumns, (QStringList{QStringLiteral("名字"), QStringLiteral("券号")}));

    // At the cursor: after "您好, ".
    QTextCursor cursor = form->MemoE1->textCursor();
    cursor.setPosition(4);
    form->MemoE1->setTextCursor(cursor);
    menu.reset(form->MakeTextMenu(form->MemoE1));
    QMenu* fields = menu->findChild<QMenu*>(QStringLiteral("FieldMenu"));
    QStringList offered;
    for (QAction* a : fields->actions()) offered << a->text();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("名字"), QStringLiteral("券号"), QString(),
                                    QStringLiteral("选择表格...")}));
    const size_t steps = form->Session.UndoSteps();
    fields->actions()[0]->trigger();
    EXPECT_EQ(form->MemoE1->Text(), QStringLiteral("您好, {{名字}}。"));
    EXPECT_EQ(
        codepage::decodeTextItem(workFile(QStringLiteral("id1_text.txt")), QStringLiteral("id1_text.txt")),
        QStringLiteral("您好, {{名字}}。"));
    EXPECT_EQ(form->Session.UndoSteps(), steps + 1);
    typeSubject(QStringLiteral("给{{名字}}的券"));

    // Row 2, picked in the menu.
    menu.reset(form->MakeTextMenu(form->MemoE1));
    menu->findChild<QSpinBox*>(QStringLiteral("EdMergeRow"))->setValue(2);
    QAction* preview = menu->findChild<QAction*>(QStringLiteral("ActPreviewRow"));
    EXPECT_EQ(preview->text(), QStringLiteral("预览第2行"));
    preview->trigger();
    EXPECT_TRUE(modal->messages().isEmpty()) << modal->messages().join('\n').toStdString();
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, appPath() + QStringLiteral("Lumaret"));
    const QString merged = launcher.started[0].arguments.last();
    const mms::MessageSource source = mms::MessageSource::open(merged);
    EXPECT_EQ(mms::ReadTitle(source), QStringLiteral("给李,四的券"));
    EXPECT_EQ(codepage::decodeTextItem(source.read(source.find(QStringLiteral("id1_text.txt"))),
                                       QStringLiteral("id1_text.txt")),
              QStringLiteral("您好, 李,四。"));
    // The template in the editor is untouched.
    EXPECT_EQ(form->MemoE1->Text(), QStringLiteral("您好, {{名字}}。"));

    // A row the table lacks is said, and nothing starts.
    modal->expectInformation();
    form->PreviewMergedRow(9);
    ASSERT_EQ(modal->messages().size(), 1);
    EXPECT_TRUE(modal->messages()[0].startsWith(QStringLiteral("无法预览第9行:\n")))
        << modal->messages()[0].toStdString();
    // Said by the editor, not by a program of the command line.
    EXPECT_TRUE(modal->messages()[0].endsWith("\n" + table + QStringLiteral(": no row 9: the table has 2 rows")))
        << modal->messages()[0].toStdString();
    EXPECT_EQ(launcher.started.size(), 1u);
}

// A table that cannot be read is said, and the columns chosen before stay; a column no
// placeholder can name is not offered.
TEST_F(DeliveryTest, TableThatCannotBeReadIsSaid) {
    makeFrame(form->ImgText);
    const QString good = appPath() + QStringLiteral("好.csv"), empty = appPath() + QStringLiteral("空.csv");
    WriteFile(good, "a,b,{c}, d,\n1,2,3,4,5\n");
    WriteFile(empty, "");
    modal->expectOpenFile(good);
    EXPECT_TRUE(form->ChooseMergeTable());
    modal->expectOpenFile(empty).expectInformation();
    EXPECT_FALSE(form->ChooseMergeTable());
    ASSERT_EQ(modal->messages().size(), 1);
    EXPECT_TRUE(modal->messages()[0].startsWith(QStringLiteral("无法读取表格: ")))
        << modal->messages()[0].toStdString();
    EXPECT_EQ(form->MergeTable, good);
    EXPECT_EQ(form->MergeColumns, (QStringList{"a", "b", "{c}", "d", ""}));
    // Only the columns a placeholder can name are offered.
    std::unique_ptr<QMenu> menu(form->MakeTextMenu(form->MemoE1));
    QStringList offered;
    for (QAction* a : menu->findChild<QMenu*>(QStringLiteral("FieldMenu"))->actions()) offered << a->text();
    EXPECT_EQ(offered, (QStringList{"a", "b", "d", QString(), QStringLiteral("选择表格...")}));
}

}  // namespace
