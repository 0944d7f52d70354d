#pragma once
// The editor's one window: every control, the document it edits and every command.

#include "common/ui/dialogs.h"
#include "composer/document/smil_document.h"
#include "composer/window/controls.h"
#include "composer/window/media_player.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVector>
#include <pugixml.hpp>

class TFrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // State of the editor.
    bool HasSave = true;            // New and Open may discard the document without asking
    QVector<QGroupBox*> FrameX;     // frame tiles in frame order
    quint32 TX = 0;                 // tick count of the last palette click
    TImage* CurImg = nullptr;       // selected palette image
    QGroupBox* curFrame = nullptr;  // tile of the current frame
    QWidget* Curctl = nullptr;      // element editor selected for property editing
    QString spath;                  // working folder, ending with "/"
    qint32 TW = 0;                  // message width in pixels as last applied
    qint32 TH = 0;                  // message height in pixels as last applied
    SmilDocument xdoc;              // the presentation document

    // Document commands.
    void FormCreate();
    void BtnNewClick();
    void BtnSaveClick();
    // Writes the document to the SMIL tab and to "smil.smil".
    void CommitDocument();
    // Writes the message as a package at `path`; reports the size when `report`. True on success.
    bool SavePackage(const QString& path, bool report);

    // Open: a package back into the working folder and the document.
    void BtnOpenClick();
    // Unpacks the package named by TmsFileName into the working folder; reports its own errors.
    void ReadPackage();

    // Global layout properties.
    void ApplyGlobalProperties();

    // Canvas.
    void ResetEditors();
    void ClearHighlight();
    // Shows the current frame on the canvas; nothing when there is none.
    void ShowCurrentFrame();

    // Frame strip and layout palette.
    // Makes the frame of a palette image's layout for the tile AddFrameTile has just made current.
    void BuildFrameFromLayout(TImage* layout);
    // Adds a tile and makes it current: at the end for -1, else at the current index + `position`.
    void AddFrameTile(int position);
    // Captions and places every tile, marks the current one and scrolls it into view.
    void RefreshFrameStrip();
    void BtnAppendFrameClick(QObject* Sender);  // "插入帧" and "追加帧"
    void BtnDelFrameClick(QObject* Sender);
    void BtnForwardFrameClick(QObject* Sender);  // "前移帧" and "后移帧"
    void GroupXClick(QObject* Sender);           // a tile or its picture
    void ImgSel(QObject* Sender);                // a palette image
    // Writes the visible text editors to their files; run before the current frame changes.
    void SaveOpenTexts();

    // Element properties.
    // The fit keyword of the entry chosen in EFITX; empty when none is chosen.
    QString FitModeText() const;

    // Left column: the layout palette.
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

    ui::TSaveDialog SaveDialog1{this};
    ui::TOpenDialog OpenDialogTms{this};
    ui::TOpenDialog OpenDialogTxt{this};
    ui::TOpenDialog OpenPictureDialog1{this};
    ui::TOpenDialog OpenDialogVideo{this};
    ui::TOpenDialog OpenDialogAudio{this};
    ui::TFontDialog FontDialog1{this};
    ui::TColorDialog ColorDialog1{this};

private:
    // Building the form: every control at its place, then the handlers.
    void CreateControls();
    void CreatePalette();
    void CreateButtonBar();
    void CreateFrameStrip();
    void CreatePropertyPanel();
    void CreateEditArea();
    void ConnectHandlers();
    void ApplySkin();

    // Asks whether to save unsaved changes; false when the command must end.
    bool ConfirmDiscard();
    // Removes every frame tile and empties the canvas.
    void ClearFrameStrip();
};
