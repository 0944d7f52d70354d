#pragma once
// The editor's one window: every control, the document it edits and every command. The handlers
// are grouped by the file that holds them.

#include "common/message/values.h"
#include "common/program/removed_on_signal.h"
#include "common/ui/dialogs.h"
#include "common/ui/guard.h"
#include "composer/document/smil_document.h"
#include "composer/editing/edit_session.h"
#include "composer/editing/preferences.h"
#include "composer/window/controls.h"
#include "composer/window/media_player.h"
#include "composer/window/tile_pictures.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class TFrmCheck;
struct ExportAnswers;
class TFrmLimit;
class WorkingFolder;

// One of the five element editors of the canvas.
struct ElementEditor {
    TPanel* panel;        // gives the element's place; its hint is the item's region id
    QWidget* control;     // counts as the selected element (Curctl); its hint is the item's src
    QFrame* bevel;        // carries the selection mark
    const char* element;  // the media element in the frame's par: "text", "img" or "video"
};

class TFrmMain : public QWidget {
    Q_OBJECT
public:
    // The frames' pictures are decoded through `pictures` (by default its own), which the start
    // may have begun decoding into.
    explicit TFrmMain(QWidget* parent = nullptr, std::shared_ptr<SharedPictures> pictures = {});
    ~TFrmMain() override;

    // The message being edited, its changed state and its history; the window is its view.
    EditSession Session;
    // True while New, Open and closing may discard the message without asking.
    bool HasSave() const { return !Session.Modified(); }
    // State of the editor.
    QVector<QGroupBox*> FrameX;             // frame tiles in frame order
    quint32 TX = 0;                         // tick count of the last palette click
    TImage* CurImg = nullptr;               // selected palette image
    QWidget* Curctl = nullptr;              // element editor selected for property editing
    QString spath;                          // working folder, ending with "/"
    qint32 TW = 0;                          // message width in pixels as last applied
    qint32 TH = 0;                          // message height in pixels as last applied
    SmilDocument& xdoc = Session.Document;  // the presentation document
    Preferences Prefs;                      // recent packages and dialog folders of the user
    QStringList UnpackedFiles;              // the last package read, its entries in package order

    // document_commands.cpp: start and New.
    void FormCreate();
    void BtnNewClick();
    // Shows in the SMIL tab the text the session's last step left; the session wrote "smil.smil".
    void ShowDocument();

    // package_commands.cpp: Save, Open and preview, the message as one package file and back.
    void BtnSaveClick();
    // Ctrl+S: saves to the package the message came from or was last saved to, without asking;
    // a new message asks for a name as BtnSaveClick does.
    void SaveToSameFile();
    // Opens a package of the recent list, after the save question.
    void OpenRecent(const QString& path);
    // Writes the message as a package at `path`; reports the size when `report`. True on success.
    bool SavePackage(const QString& path, bool report);
    // A save the person asked for: the budget's question (ConfirmBudget), then SavePackage with
    // the size report, in a box or with `toStatusLine` in the status line. True when the package
    // was written.
    bool SaveChecked(const QString& path, bool toStatusLine = false);
    // True (and said) when `path`, a file the person chose to write, lies in the working folder,
    // where it could replace one of the message's own files.
    bool RefuseWorkingFolder(const QString& path, const QString& verb);
    void BtnOpenClick();
    // Opens the package at `path` after the save question, as Open does after its dialog; a
    // dropped file comes here.
    void OpenDroppedPackage(const QString& path);
    // Unpacks the package at `path` into the working folder and loads its document: converted
    // when made elsewhere, the global fields taken from it, one tile per frame. What a broken
    // package left is opened as far as it goes unless `wholeOnly`. False when the package could
    // not be read whole or its document not loaded; every error is reported.
    bool OpenPackage(const QString& path, bool wholeOnly = false);
    // The session unpacks the package named by TmsFileName into the working folder, or with
    // `received` writes the files of the received message it names there; reports its errors.
    // True when the whole package was unpacked or the message imported.
    bool ReadPackage(bool received);
    // Saves the preview package "tmp.tms" in the working folder and starts the viewer on it.
    void BtnViewClick();
    // Opens the working folder in the desktop's file browser.
    void BtnOpenFolderClick();

    // history.cpp: undo and redo, and the window following the session.
    void UndoClick();  // "撤销", Ctrl+Z
    void RedoClick();  // "重做", Ctrl+Y and Ctrl+Shift+Z
    // Shows the session as it is after an undo or redo: document, tiles, canvas, current frame.
    void ShowSession();
    // The title from the package's name and the changed state; the commands' enabled state.
    void ShowEditState();
    QAction* ActUndo;
    QAction* ActRedo;
    QMenu* RecentMenu;  // the recent packages, offered by a right click on "打开"

    // frame_strip.cpp: the frame strip and the layout palette.
    // The tile of the session's current frame; none when there is none.
    QGroupBox* CurrentTile() const { return FrameX.value(Session.CurrentFrame, nullptr); }
    // The session's frame command that adds a frame of a palette image's layout: at the end for
    // -1, else at the current index + `position`; its tile shows the layout. False when it failed
    // (and said so).
    bool BuildFrameFromLayout(TImage* layout, int position);
    // Marks the current tile and scrolls it into view, then captions and places the tiles near
    // the view (PlaceTiles).
    void RefreshFrameStrip();
    // Captions, places and marks the tiles in the strip's view and a view's width on either side;
    // the others follow once scrolled near, so that a command costs what the tiles in view do,
    // not what every tile does.
    void PlaceTiles();
    // The frames whose tiles lie in the strip's view, with `margin` more on either side; every
    // frame while the window is not shown.
    TileRange TilesInView(int margin) const;
    // What the tiles cover in the strip, from their count.
    QRect TilesExtent() const;
    // Removes every frame tile and empties the canvas.
    void ClearFrameStrip();
    // One tile per frame of the document, the first one current and shown on the canvas.
    void BuildFrameStrip();
    void BtnAppendFrameClick(QObject* Sender);  // "插入帧" and "追加帧"
    void BtnDelFrameClick(QObject* Sender);
    void BtnForwardFrameClick(QObject* Sender);  // "前移帧" and "后移帧"
    void GroupXClick(QObject* Sender);           // a tile or its picture
    void ImgSel(QObject* Sender);                // a palette image

    // canvas.cpp: the current frame's items as editors at their regions' places, and selection.
    void ResetEditors();
    void ClearHighlight();
    // Shows the current frame on the canvas; nothing when there is none.
    void ShowCurrentFrame();
    // The five editors: picture 1, picture 2, text 1, text 2, video.
    std::array<ElementEditor, 5> Editors() const;
    void ImageE1MouseEnter(QObject* Sender);
    void ImageE2MouseEnter(QObject* Sender);
    void MemoE1MouseEnter(QObject* Sender);
    void MemoE2MouseEnter(QObject* Sender);
    void PanelVideoEnter(QObject* Sender);

    // text_content.cpp: the text items' files follow their editors.
    void MemoE1KeyUp();
    void MemoE2KeyUp();
    void BtnE11Click();  // open a text file into text editor 1
    void BtnE12Click();  // save text editor 1
    void BtnE21Click();
    void BtnE22Click();
    // Writes the visible text editors to their files; run before the current frame changes.
    void SaveOpenTexts();

    // global_properties.cpp: the message's size, colour, font, and the styles the canvas shows.
    // Fills the global fields from the document's root-layout: its size where it gives a usable one,
    // its look, or the look every reader shows where it gives none.
    void TakeGlobalProperties();
    // Sizes, centres and colours the canvas for the message of `width` × `height` (TW, TH).
    void ShowMessageArea(qint32 width, qint32 height);
    // Centres the message area in the canvas's scroll box as it is now.
    void CentreMessageArea();
    // "更改" of the global group: the session's step that applies it and turns every frame's
    // regions into whole pixels.
    void btnUpdLayOutClick();
    // The global fields as the session takes them; a size that is no whole number of at least 100
    // goes back to its default in its field first.
    GlobalProperties GlobalFields();
    void ECOLORClick();  // colour dialog for the message's background
    void EFONTClick();   // font dialog for the message's default font
    // The memo's colours and font from the region's style, root-layout's behind it.
    void ApplyTextStyle(TMemo* memo, pugi::xml_node region);
    // The panel's colour from the region's background, root-layout's behind it.
    void ApplyBackground(TPanel* panel, pugi::xml_node region);

    // element_properties.cpp: the selected element's place, look, duration and picture fit.
    // The fit keyword of the entry chosen in EFITX; empty when none is chosen.
    QString FitModeText() const;
    // "更改" of the element panel, and a fit picked by the user: writes the panel into the selected
    // element's region and the frame's duration, draws the frame again and selects the element again.
    void BtnUpdXClick();
    void ECOLORXClick();  // colour dialog for the selected element's background
    void EFONTXClick();   // font dialog for the selected element's font

    // pictures.cpp: picture items.
    // Gives the panel its region's place and draws the item's picture by the region's fit.
    void PlacePicture(TPanel* panel, TImage* picture, pugi::xml_node region);
    // EYS as a quality from 1 to 100; 70 for anything else.
    int GetImageQuality();
    // Replaces the picture of the editor whose picture control is `Sender` (ImageE1 or ImageE2).
    void ImageE1DblClick(QObject* Sender);
    // The picture dialog's filter: every format the installed decoders read.
    static QString PictureFilter();

    // media_commands.cpp: the frame's video and audio files, copied into the working folder.
    void PanelVideoDblClick();
    void BtnAudioClick();       // "插入/更改音频"
    void BtnAudioClearClick();  // "清除音频"
    // Before a chosen clip is taken: when it is no phone format or alone over the limit, asks
    // whether to convert it for `room` (a video's region size and fit), and converts it on Yes
    // into `converted`. False when the choice is dropped: the question or the progress cancelled,
    // or a conversion that failed (said in "信息").
    bool OfferConversion(const QString& chosen, bool video, std::pair<QSize, mms::Fit> room,
                         QByteArray& converted);

    // budget.cpp: the package's size against the person's limit, the conformance check, and the
    // pictures fitted under the limit.
    // The meter: "大小 287K / 300K", red over the limit.
    void ShowSize();
    void SizeMeterClick();  // the limit dialog
    void BtnCheckClick();   // "检查"
    void BtnFitClick();     // "压缩到限额"
    // Before a save of the person's: over the limit, or with errors that break a phone, asks once
    // whether to save (or `action`, such as "导出") all the same. False when it must not happen.
    bool ConfirmBudget(const QString& action = QStringLiteral("保存"));
    // Shows frame `frame` and selects the editor of the item in region `region` (none for audio).
    void GoToItem(int frame, const QString& region);
    Preferences::SizeLimit Limit;   // the limit the meter and the save measure against
    TFrmCheck* FrmCheck = nullptr;  // the check's list, made when first needed
    TFrmLimit* FrmLimit = nullptr;  // the limit dialog while it is open

    // subject_field.cpp: "主题", the message's subject.
    // Makes the field's text the subject in one step, when the person changed it.
    void ESUBJECTChange();
    // The session's subject in the field, unless the person is changing it there.
    void ShowSubject();
    QLineEdit* ESUBJECT;
    bool SubjectChanging = false;  // a change's box took the focus: its editingFinished is no new change

    // export_commands.cpp: "导出..." (Ctrl+Shift+E), the message as an MMS PDU, a MIME message, an
    // MM7 SubmitReq or an MP4 video; the budget's question first for the three messages.
    void BtnExportClick();
    QPushButton* BtnExport;

    // merge_fields.cpp: a text editor's right-click menu with the fields of a chosen table.
    // The memo's menu: its own entries, then "插入字段" with the table's columns and "预览第N行".
    QMenu* MakeTextMenu(TMemo* memo);
    // Lets the person pick the table (CSV) whose columns the menu offers; false when cancelled or
    // it cannot be read (and said so).
    bool ChooseMergeTable();
    // "{{column}}" typed at the memo's cursor, one step of its text.
    void InsertField(TMemo* memo, const QString& column);
    // The message merged with row `row` of the table into a package of its own, shown by the viewer.
    void PreviewMergedRow(int row);
    QString MergeTable;        // the chosen table; empty before one is chosen
    QStringList MergeColumns;  // its column names
    int MergeRow = 1;          // the row 预览第N行 shows
    ui::TOpenDialog OpenDialogTable{this};

    // Runs `command`; an error it throws is shown in "信息" and ends it (what it did stays done).
    // False when it failed.
    bool RunCommand(const std::function<void()>& command);
    // Runs a file dialog of `kind` in the folder that kind was last in, and remembers the new one.
    bool RunDialog(ui::TOpenDialog& dialog, const QString& kind);
    bool RunDialog(ui::TSaveDialog& dialog, const QString& kind);
    // Connects a control's signal to a handler that runs inside the guard.
    template <typename Sender, typename Signal, typename Handler>
    void Connect(Sender* sender, Signal signal, Handler handler) {
        connect(sender, signal, this, ui::guarded(this, std::move(handler)));
    }

    // Controls and dialogs. Left column: the layout palette.
    TPanel* Panel1;
    TScrollBox* ScrollBox1;
    TImage* ImgText;
    TImage* ImgImg;
    TImage* ImgTextImg;
    TImage* ImgImgtext;
    TImage* ImgImgImg;
    TImage* ImgVideo;
    TImage* ImgTMT;
    TImage* ImgMTM;
    TImage* ImgTonM;
    TImage* ImgVideoText;
    TShape* Shape1;

    // Right area: button bar, frame strip, canvas and property panel.
    TPanel* Panel2;
    TPanel* Panel3;
    QPushButton* BtnNew;
    QPushButton* BtnOpen;
    QPushButton* BtnSave;
    QPushButton* BtnAudio;
    QPushButton* BtnAudioClear;
    TMediaPlayer* MediaPlayer1;
    QPushButton* BtnView;
    QPushButton* BtnOpenFolder;

    TPanel* Panel4;
    TPanel* Panel6;
    QPushButton* BtnInsertFrame;
    QPushButton* BtnAppendFrame;
    QPushButton* BtnDelFrame;
    QPushButton* BtnForwardFrame;
    QPushButton* BtnBackFrame;
    TScrollBox* ScrFrame;
    QGroupBox* GroupX;

    TPanel* Panel5;
    TPanel* PanelX;
    QGroupBox* GroupBox2;
    QLineEdit* EWIDTH;
    QLineEdit* EHEIGHT;
    TLabel* ECOLOR;
    TLabel* EFONT;
    QLineEdit* EDUR;
    QPushButton* btnUpdLayOut;
    QLineEdit* ELEFTX;
    QLineEdit* ETOPX;
    QLineEdit* EYS;
    QLineEdit* EWIDTHX;
    QLineEdit* EHEIGHTX;
    TLabel* ECOLORX;
    TLabel* EFONTX;
    QLineEdit* EDURX;
    QComboBox* EFITX;
    QPushButton* BtnUpdX;

    QTabWidget* Page1;
    QWidget* Sheet1;
    QWidget* Sheet2;
    TScrollBox* ScrollBoxE;
    TImage* nopic;
    TPanel* PanelE;
    TPanel* PanelVideo;
    TPanel* PanelE1;
    TMemo* MemoE1;
    TPanel* Panel7;
    QPushButton* BtnE11;
    QPushButton* BtnE12;
    TPanel* PanelE2;
    TMemo* MemoE2;
    TPanel* Panel9;
    QPushButton* BtnE21;
    QPushButton* BtnE22;
    TPanel* PanelImgE1;
    TImage* ImageE1;
    TPanel* PanelImgE2;
    TImage* ImageE2;
    TMemo* Memo1;

    // Status line below everything: the size meter and the budget's commands.
    TPanel* PanelStatus;
    QPushButton* SizeMeter;
    QPushButton* BtnCheck;
    QPushButton* BtnFit;
    QLabel* LblStatus;  // what a command says in passing, for a few seconds
    // Shows `text` in LblStatus until StatusTimer runs out.
    void ShowStatus(const QString& text);
    QTimer StatusTimer;

    ui::TSaveDialog SaveDialog1{this};
    ui::TOpenDialog OpenDialogTms{this};
    ui::TOpenDialog OpenDialogTxt{this};
    ui::TOpenDialog OpenPictureDialog1{this};
    ui::TOpenDialog OpenDialogVideo{this};
    ui::TOpenDialog OpenDialogAudio{this};
    ui::TFontDialog FontDialog1{this};
    ui::TColorDialog ColorDialog1{this};

    // Whether every tile in view shows its frame as it is now.
    bool TilesDrawn() const { return !TileTimer.isActive() && !TileSource.Pending(); }
    // How many tiles a window of the form's own size shows.
    static int TilesAtStart();

protected:
    // package_commands.cpp: a ".tms" file dropped on the window is opened.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Closing with unsaved changes asks the save question; Cancel keeps the window open.
    void closeEvent(QCloseEvent* event) override;
    // UnitFrmMain.cpp: the room beyond the form's size goes to the canvas and the frame strip.
    void resizeEvent(QResizeEvent* event) override;

private:
    // UnitFrmMain.cpp: building the form, every control at its place, then the handlers.
    void CreateControls();
    void CreatePalette();
    void CreateButtonBar();
    void CreateFrameStrip();
    // The frame strip's place at the form's size, and the model tile's in it.
    static constexpr QRect kFrameStrip{0, 22, 567, 108};
    static constexpr QRect kModelTile{3, 12, 74, 68};
    void CreatePropertyPanel();
    void CreateEditArea();
    void CreateStatusLine();
    // A control that follows the window's size: its place at the form's size and how it follows.
    struct Follower {
        QWidget* control;
        QRect place;
        bool wider, taller;  // grows by what the window gains in width, in height
        bool right, down;    // moves by it instead
    };
    std::vector<Follower> Followers;
    void SetUpDialogs();
    void SetToolTips();
    void ConnectHandlers();

    // document_commands.cpp: holds a working folder of this editor's own in spath; a link found in
    // its place has been replaced by a real folder, and the user is told so.
    void TakeWorkingFolder();
    // The working folder this editor holds (and keeps other editors out of) until it closes.
    std::unique_ptr<WorkingFolder> WorkFolder;
    // Opens the package named on the command line, after New.
    void OpenStartPackage();
    // package_commands.cpp: starts the viewer on `package`, beside the window.
    void StartViewer(const QString& package);
    // merge_fields.cpp: where 预览第N行 writes its packages, kept until the next one or the end.
    std::unique_ptr<QTemporaryDir> MergePreview;
    std::unique_ptr<program::RemovedOnSignal> MergePreviewRemoval;  // and when the editor is killed
    // export_commands.cpp: writes the message at `path` as the export dialog's answers say.
    void ExportMessage(const ExportAnswers& answers, const QString& path);
    // Asks whether to save unsaved changes; false when the command must end.
    bool ConfirmDiscard();
    // Offers the work a crashed editor left in the working folder; true when it was taken up.
    bool OfferRecovery();
    // Opens the working folder's message as it was left: tiles, frame 0, changed.
    void RecoverWork(const QString& package);
    // The preview's package in the working folder.
    QString PreviewPath() const { return spath + QStringLiteral("tmp.tms"); }
    // history.cpp: the right-click menu of the strip and the canvas, and the recent packages.
    void CreateEditMenu();
    void FillRecentMenu();
    // frame_strip.cpp: a tile for frame `index` at its place, its clicks connected.
    QGroupBox* MakeFrameTile(int index);
    // Gives every tile the picture of its frame: its layout's, else the frame as the viewer draws it.
    // Only frames that changed since the last time are drawn again.
    void ShowTilePictures();
    // The pictures decoded for drawing, shared by the tiles and the canvas.
    const std::shared_ptr<SharedPictures> Pictures;
    TilePictures TileSource{
        [this](const FrameLayout& layout) {
            // The palette itself, not a search through every tile of the window.
            for (const TImage* image : {ImgText, ImgImg, ImgTextImg, ImgImgtext, ImgImgImg, ImgVideo, ImgTMT,
                                        ImgMTM, ImgTonM, ImgVideoText})
                if (image->objectName() == QLatin1String(layout.name)) return image->Picture();
            return QImage();
        },
        Pictures};
    // Runs ShowTilePictures once the command that changed the message has ended.
    QTimer TileTimer;
    // The tile that carries the current mark, wherever it lies now.
    QPointer<QGroupBox> MarkedTile;
    // canvas.cpp: makes `editor` the selected element and fills the property panel from it.
    void SelectElement(const ElementEditor& editor, QObject* Sender);
    // The texts the selection put into ELEFTX, ETOPX, EWIDTHX and EHEIGHTX: a field still showing
    // its text was not edited, and the apply leaves that side of the region as it is.
    std::array<QString, 4> SelectedGeometry;
    // The shared colour dialog for a swatch and the background of its font sample; the shared font
    // dialog for a font sample. Nothing changes when the user cancels.
    void PickColor(TLabel* swatch, TLabel* sample);
    void PickFont(TLabel* sample);
};

// The look a swatch's colour and a font sample give, as the session writes it.
Look LookOf(qint32 background, const TFont& font);

// The editor's look, for the whole application: one style and one palette with every role set,
// so that it reads the same under a light or a dark desktop theme.
void ApplySkin();

// Shows `form` inside `window`, which may be resized and maximised and scrolls the form's fixed
// client area when smaller; it starts centred, or maximised when the form exceeds the screen.
void ShowEditorWindow(QScrollArea& window, TFrmMain& form);

// The editor as the program starts it, in a QApplication already made: the global object from
// `arguments` (those after the program name), the translations, the skin, the window shown, then the event
// loop, whose status it returns. With `quitWhenShown` the loop ends as soon as the window is up (the start
// benchmark).
int RunEditor(const QStringList& arguments, bool quitWhenShown = false);
