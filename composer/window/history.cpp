// Undo and redo: the window follows the session back and forth, and shows its changed state in
// the title. The right-click menu of the strip and the canvas offers both, and the recent packages.

#include "common/codepage/escaped_text.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>

void TFrmMain::UndoClick() {
    // Typing waiting in an editor is the last step; it is what goes first.
    SaveOpenTexts();
    if (!Session.CanUndo()) return;
    if (!RunCommand([this] { Session.Undo(); })) return;
    ShowSession();
}

void TFrmMain::RedoClick() {
    SaveOpenTexts();
    if (!Session.CanRedo()) return;
    if (!RunCommand([this] { Session.Redo(); })) return;
    ShowSession();
}

void TFrmMain::ShowSession() {
    QWidget* typing = focusWidget();
    ShowDocument();
    // The size, colour and font of the message as the document now has them.
    TakeGlobalProperties();
    ShowMessageArea(Session.Size.width(), Session.Size.height());

    // Tiles follow the frames: the count, then each one's picture.
    const int frames = Session.Frames();
    while (FrameX.size() > frames) delete FrameX.takeLast();
    while (FrameX.size() < frames) FrameX.append(MakeFrameTile(FrameX.size()));
    ShowTilePictures();
    // A message with frames always shows one of them.
    if (Session.CurrentFrame < 0 || Session.CurrentFrame >= frames)
        Session.CurrentFrame = frames > 0 ? 0 : -1;
    RefreshFrameStrip();
    ResetEditors();
    ShowCurrentFrame();
    // Typing goes on where it was.
    if ((typing == MemoE1 || typing == MemoE2) && typing->isVisible()) typing->setFocus();
}

void TFrmMain::ShowEditState() {
    const QString package = Session.PackagePath;
    // "[*]" is where Qt puts the "*" of a changed message.
    setWindowTitle(package.isEmpty()
                       ? QStringLiteral("彩信编辑器[*]")
                       : EscapeControls(QFileInfo(package).fileName()) + QStringLiteral("[*] — 彩信编辑器"));
    setWindowModified(Session.Modified());
    ActUndo->setEnabled(Session.CanUndo());
    ActRedo->setEnabled(Session.CanRedo());
    ShowSize();
    ShowSubject();
}

void TFrmMain::CreateEditMenu() {
    ActUndo = new QAction(QStringLiteral("撤销"), this);
    ActUndo->setObjectName(QStringLiteral("ActUndo"));
    ActUndo->setShortcuts({QKeySequence::Undo});
    ActRedo = new QAction(QStringLiteral("重做"), this);
    ActRedo->setObjectName(QStringLiteral("ActRedo"));
    ActRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* a : {ActUndo, ActRedo}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    Connect(ActUndo, &QAction::triggered, [this] { UndoClick(); });
    Connect(ActRedo, &QAction::triggered, [this] { RedoClick(); });

    RecentMenu = new QMenu(QStringLiteral("最近打开的文件"), this);
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    connect(RecentMenu, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });

    // The strip and the canvas: 撤销 and 重做, then the recent packages.
    for (QWidget* area : {static_cast<QWidget*>(ScrFrame), static_cast<QWidget*>(ScrollBoxE)}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this, [this, area](const QPoint& at) {
            QMenu menu(this);
            menu.addAction(ActUndo);
            menu.addAction(ActRedo);
            menu.addSeparator();
            menu.addMenu(RecentMenu);
            menu.exec(area->mapToGlobal(at));
        });
    }
    // A right click on "打开" offers the recent packages.
    BtnOpen->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BtnOpen, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { RecentMenu->exec(BtnOpen->mapToGlobal(at)); });
    connect(&Session, &EditSession::StateChanged, this, [this] {
        ShowEditState();
        TileTimer.start();
    });
    // Tiles follow each command once it has ended, undo and redo included; a frame the command
    // did not change is not read again for its key.
    TileSource.SetStamps([this](pugi::xml_node parent) { return Session.Stamps(parent); });
    TileSource.SetFrames([this] { return Session.FrameNodes(); });
    // A tile drawn on a worker thread is shown from the window's own.
    TileSource.SetDrawn([this] { QMetaObject::invokeMethod(&TileTimer, qOverload<>(&QTimer::start)); });
    TileTimer.setSingleShot(true);
    TileTimer.setInterval(0);
    connect(&TileTimer, &QTimer::timeout, this, ui::guarded(this, [this] { ShowTilePictures(); }));
    // Tiles come into view by scrolling or a wider window: they are drawn then.
    QScrollBar* strip = ScrFrame->horizontalScrollBar();
    // Tiles scrolled near the view are captioned and placed before they are painted.
    connect(strip, &QScrollBar::valueChanged, this, [this] { PlaceTiles(); });
    connect(strip, &QScrollBar::rangeChanged, this, [this] { PlaceTiles(); });
    connect(strip, &QScrollBar::valueChanged, &TileTimer, qOverload<>(&QTimer::start));
    connect(strip, &QScrollBar::rangeChanged, &TileTimer, qOverload<>(&QTimer::start));
    connect(&Session, &EditSession::FilesChanged, this, [this](const QStringList& names) {
        TileSource.FilesChanged(names);
        TileTimer.start();
    });
}

void TFrmMain::FillRecentMenu() {
    RecentMenu->clear();
    const QStringList files = Prefs.RecentFiles();
    for (const QString& file : files) {
        QAction* open = RecentMenu->addAction(QFileInfo(file).fileName());
        open->setToolTip(file);
        open->setData(file);
        Connect(open, &QAction::triggered, [this, file] { OpenRecent(file); });
    }
    if (files.isEmpty()) RecentMenu->addAction(QStringLiteral("(无)"))->setEnabled(false);
}
