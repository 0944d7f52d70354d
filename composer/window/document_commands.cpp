// Start, New and the steps they share with Open: the save question and showing the document.

#include "composer/UnitGlobalEdit.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/system_clock.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"
#include "composer/working_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

void TFrmMain::TakeWorkingFolder() {
    WorkFolder = std::make_unique<WorkingFolder>(Global().WorkRoot);
    spath = WorkFolder->Path();
    Session.Folder = spath;
    if (WorkFolder->ReplacedLink())
        ShowInfo(QStringLiteral("工作文件夹“%1”原是指向“%2”的链接。为了不删除那里的文件，编辑器已把这个"
                                "链接换成自己的文件夹，“%2”没有被改动。")
                     .arg(spath.chopped(1), WorkFolder->LinkTarget()),
                 false);
}

void TFrmMain::FormCreate() {
    TakeWorkingFolder();
    Curctl = nullptr;
    CurImg = nullptr;
    TX = GetTickCount();
    xdoc.reset();
    Prefs = Preferences(Global().SettingsFile);
    Limit = Prefs.Limit();
    ShowEditState();
    if (!OfferRecovery()) BtnNewClick();
    // A package named on the command line opens once the window is up, so that what it says
    // stands over the window.
    if (!Global().StartPackage.isEmpty())
        QTimer::singleShot(0, this, ui::guarded(this, [this] { OpenStartPackage(); }));
}

void TFrmMain::OpenStartPackage() {
    // Recovered work is not dropped for it without the question.
    if (!ConfirmDiscard()) return;
    // One that cannot be opened whole leaves the empty message.
    bool opened = false;
    try {
        opened = OpenPackage(Global().StartPackage, true);
    } catch (const ui::SilentAbort&) {
    }
    if (!opened) {
        Session.Restart();
        BtnNewClick();
    }
}

bool TFrmMain::ConfirmDiscard() {
    // Typed text reaches its file before the question, so that it counts and a save keeps it.
    SaveOpenTexts();
    if (HasSave()) return true;
    const int answer = AskYesNoCancel(QStringLiteral("你要保存文件吗"));
    if (answer == 2) return false;
    if (answer == 6) {
        if (Session.PackagePath.isEmpty()) {
            if (!RunDialog(SaveDialog1, QStringLiteral("package"))) return false;
            if (!SaveChecked(SaveDialog1.FileName)) return false;
        } else if (!SaveChecked(Session.PackagePath)) {
            return false;
        }
    }
    return true;
}

void TFrmMain::BtnNewClick() {
    if (!ConfirmDiscard()) return;
    ClearFrameStrip();
    const bool made =
        RunCommand([this] { Session.New(Global().AppPath + QStringLiteral("smil.tpl"), GlobalFields()); });
    // A folder that could not be emptied leaves the message; its history starts afresh all the same.
    if (!made) Session.Restart();
    ShowDocument();
    ShowMessageArea(Session.Size.width(), Session.Size.height());
    MediaPlayer1->hide();
}

bool TFrmMain::OfferRecovery() {
    const std::optional<QString> package = EditSession::UnsavedIn(spath);
    if (!package) return false;
    // Escape keeps the work as well: only No lets it go.
    if (AskYesNoCancel(QStringLiteral("上次编辑的彩信没有保存, 是否恢复?")) == 7) return false;
    RecoverWork(*package);
    return true;
}

void TFrmMain::RecoverWork(const QString& package) {
    Session.PackagePath = package;
    try {
        Session.Load(spath + QLatin1String(kDocumentFile), true, [this] {
            TakeGlobalProperties();
            return GlobalFields();
        });
    } catch (const EDocumentError& e) {
        ShowInfo(QStringLiteral("无法恢复上次编辑的彩信: %1").arg(QString::fromUtf8(e.what())), false);
        BtnNewClick();
        return;
    }
    ShowDocument();
    ShowMessageArea(Session.Size.width(), Session.Size.height());
    MediaPlayer1->hide();
    // What the document names but the folder lacks is said once; the rest opens.
    QStringList missing;
    for (const pugi::xpath_node& n : xdoc.select_nodes("//body//*[@src]")) {
        const QString src = GetAttrText(n.node(), "src");
        if (!src.isEmpty() && !QFileInfo::exists(spath + src) && !missing.contains(src)) missing << src;
    }
    if (!missing.isEmpty())
        ShowInfo(QStringLiteral("恢复时以下文件没有找到:\n") + missing.join(u'\n'), false);
    RunCommand([this] { BuildFrameStrip(); });
}

void TFrmMain::ShowDocument() { Memo1->SetText(Session.Text()); }
