#include "composer/window/UnitFrmMain.h"

#include "composer/document/frame_layouts.h"
#include "composer/window/message_boxes.h"
#include "composer/window/png_reader.h"

#include "common/message/media.h"
#include "common/program/translations.h"
#include "common/ui/guard.h"
#include "composer/UnitGlobalEdit.h"
#include "composer/UnitLibEditor.h"
#include "composer/working_folder.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Makes a child control at a fixed place, named as the form names it.
template <typename T, typename... Args>
T* make(QWidget* parent, const char* name, QRect place, Args&&... args) {
    // The parent goes last, after the control's own arguments, so T needs a constructor of that
    // shape. The parent owns the control from then on; the pointer handed back must not be deleted
    // while the parent lives. The place is relative to the parent, not to the form.
    T* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    return control;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect place) {
    return make<QPushButton>(parent, name, place, caption);
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& text, QRect place) {
    return make<QLineEdit>(parent, name, place, text);
}

// A caption beside a field; its width follows its text.
void label(QWidget* parent, const char* name, const QString& caption, QPoint at) {
    // No pointer is handed back; the caption lives and dies with its parent and can later be found
    // only by its object name.
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(at);
    // Sized after the text is set: a child widget otherwise keeps Qt's default size, whatever its
    // caption.
    l->adjustSize();
}

TPanel* panel(QWidget* parent, const char* name, QRect place) { return make<TPanel>(parent, name, place); }

// "视频文件(*.3gp *.mp4 …)|*.3gp;*.mp4;…|所有文件(*.*)|*.*": the files the message core takes for
// `kind`, by their usual extension, then every file.
QString mediaFilter(mms::MediaKind kind, const QString& caption) {
    QStringList patterns;
    // Flv is the last of the types.
    for (int t = int(mms::MediaType::Unknown) + 1; t <= int(mms::MediaType::Flv); ++t)
        if (mms::KindOf(mms::MediaType(t)) == kind) patterns << u'*' + mms::Extension(mms::MediaType(t));
    return QStringLiteral("%1(%2)|%3|所有文件(*.*)|*.*")
        .arg(caption, patterns.join(u' '), patterns.join(u';'));
}

// The window the form is shown in: closing it closes the form, which asks first when there are
// unsaved changes, and its title follows the form's, "*" included.
class FormWindow : public QObject {
public:
    // Being a child of the window, the filter is deleted with it. The title is copied once here
    // because the form set its own before the filters were installed, and that change would
    // otherwise be missed.
    FormWindow(QScrollArea& window, TFrmMain& form) : QObject(&window), window_(window), form_(form) {
        window.installEventFilter(this);
        form.installEventFilter(this);
        showTitle();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Closing the window first tries to close the form. If the form refuses, the close event
        // is ignored and swallowed, and both stay open; if it agrees, the event falls through and
        // the window closes too. A form that is already closed is no longer visible and is not
        // asked a second time.
        if (watched == &window_ && event->type() == QEvent::Close && form_.isVisible() && !form_.close()) {
            event->ignore();
            return true;
        }
        if (watched == &form_ &&
            (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ModifiedChange))
            showTitle();
        // False lets the event go on to its receiver; the title is only watched, not intercepted.
        return false;
    }

private:
    void showTitle() {
        // Title and modified flag travel together, since Qt turns a "[*]" placeholder in a title
        // into a star only while that same window is marked as modified.
        window_.setWindowTitle(form_.windowTitle());
        window_.setWindowModified(form_.isWindowModified());
    }

    QScrollArea& window_;
    TFrmMain& form_;
};

constexpr int kStatusLineHeight = 24;
constexpr QSize kFormSize(752, 562 + kStatusLineHeight);

}  // namespace

TFrmMain::TFrmMain(QWidget* parent, std::shared_ptr<SharedPictures> pictures)
    : QWidget(parent), Pictures(pictures ? std::move(pictures) : std::make_shared<SharedPictures>()) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("彩信编辑器"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The form's 562 pixels and the status line below them, at least.
    setMinimumSize(kFormSize);
    resize(kFormSize);
    setFont(TFont().ToQFont());
    SetMainForm(this);
    CreateControls();
    SetUpDialogs();
    SetToolTips();
    ConnectHandlers();
    ui::runGuarded(
        this, [](void* self) { static_cast<TFrmMain*>(self)->FormCreate(); }, this);
}

// The child controls are still alive here; QWidget's destructor deletes them after this body. The
// form is therefore withdrawn as the main form before any of its controls goes.
TFrmMain::~TFrmMain() { SetMainForm(nullptr); }

void TFrmMain::CreateControls() {
    CreatePalette();
    Panel2 = panel(this, "Panel2", {185, 0, 567, 562});
    CreateButtonBar();
    CreateFrameStrip();
    Panel5 = panel(Panel2, "Panel5", {0, 41, 567, 391});
    CreatePropertyPanel();
    CreateEditArea();
    CreateStatusLine();
    // Lies on the window itself, over the button bar.
    BtnAudioClear = button(this, "BtnAudioClear", QStringLiteral("清除音频"), {441, 12, 56, 25});
    BtnAudioClear->setEnabled(false);
    BtnAudioClear->raise();
    // The canvas and the frame strip take the room a larger window gives; the palette, the
    // buttons and the property panel stay where they are, the panel at the canvas's right.
    Followers = {
        {Panel1, {}, false, true, false, false},    {ScrollBox1, {}, false, true, false, false},
        {Panel2, {}, true, true, false, false},     {Panel3, {}, true, false, false, false},
        {Panel5, {}, true, true, false, false},     {Page1, {}, true, true, false, false},
        {ScrollBoxE, {}, true, true, false, false}, {PanelX, {}, false, false, true, false},
        {Panel4, {}, true, false, false, true},     {Panel6, {}, true, false, false, false},
        {ScrFrame, {}, true, false, false, false},  {PanelStatus, {}, true, false, false, true},
        {ESUBJECT, {}, true, false, false, false},  {LblStatus, {}, false, false, true, false},
    };
    for (Follower& f : Followers) f.place = f.control->geometry();
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int dw = std::max(0, width() - kFormSize.width()), dh = std::max(0, height() - kFormSize.height());
    for (const Follower& f : Followers)
        f.control->setGeometry(f.place.adjusted(f.right ? dw : 0, f.down ? dh : 0,
                                                f.wider || f.right ? dw : 0, f.taller || f.down ? dh : 0));
    CentreMessageArea();
}

void TFrmMain::CreatePalette() {
    Panel1 = panel(this, "Panel1", {0, 0, 185, 562});
    ScrollBox1 = make<TScrollBox>(Panel1, "ScrollBox1", {0, 0, 185, 562});
    QWidget* box = ScrollBox1->Content();
    // In the order of the layout table, five to a column.
    TImage** const images[] = {&ImgText,  &ImgImg, &ImgTextImg, &ImgImgtext, &ImgImgImg,
                               &ImgVideo, &ImgTMT, &ImgMTM,     &ImgTonM,    &ImgVideoText};
    const char* const shows[] = {"全屏文字",   "全屏图片",    "上文下图",       "上图下文",
                                 "上下两图",   "全屏视频",    "文字-图片-文字", "图片-文字-图片",
                                 "图上叠文字", "上视频下文字"};
    const std::vector<FrameLayout>& layouts = FrameLayouts();
    for (size_t i = 0; i < layouts.size() && i < std::size(images); ++i) {
        const QString name = QString::fromLatin1(layouts[i].name);
        const int left = 5 + 86 * static_cast<int>(i / 5), top = 5 + 86 * static_cast<int>(i % 5);
        TImage* image = make<TImage>(box, layouts[i].name, {left, top, 80, 80});
        image->Stretch = true;
        QFile picture(QStringLiteral(":/pictures/%1.png").arg(name));
        picture.open(QIODevice::ReadOnly);
        image->SetPicture(DecodePng(picture.readAll()));
        image->setCursor(Qt::PointingHandCursor);
        image->setToolTip(QStringLiteral("双击添加一帧: ") + QString::fromUtf8(shows[i]));
        *images[i] = image;
    }
    Shape1 = make<TShape>(box, "Shape1", {5, 435, 80, 80}, QColor(Qt::green), 5);
    Shape1->hide();
    ScrollBox1->UpdateRange();
}

void TFrmMain::CreateButtonBar() {
    // The three panels stacked in Panel2 share its 562 pixels: this bar takes 0 to 41, Panel5
    // takes 41 to 432 and Panel4 the last 130. A change of one height has to be made up in the
    // others.
    Panel3 = panel(Panel2, "Panel3", {0, 0, 567, 41});
    BtnNew = button(Panel3, "BtnNew", QStringLiteral("新建"), {5, 10, 52, 25});
    BtnOpen = button(Panel3, "BtnOpen", QStringLiteral("打开"), {63, 10, 42, 25});
    BtnSave = button(Panel3, "BtnSave", QStringLiteral("保存"), {111, 10, 43, 25});
    BtnAudio = button(Panel3, "BtnAudio", QStringLiteral("插入/更改音频"), {160, 11, 89, 25});
    BtnAudio->setEnabled(false);
    MediaPlayer1 = make<TMediaPlayer>(Panel3, "MediaPlayer1", {317, 7, 85, 30});
    BtnView = button(Panel3, "BtnView", QStringLiteral("预览"), {408, 10, 53, 25});
    BtnOpenFolder = button(Panel3, "BtnOpenFolder", QStringLiteral("打开编辑文件夹"), {467, 10, 94, 25});
}

void TFrmMain::CreateFrameStrip() {
    Panel4 = panel(Panel2, "Panel4", {0, 432, 567, 130});
    Panel6 = panel(Panel4, "Panel6", {0, 0, 567, 22});
    BtnInsertFrame = button(Panel6, "BtnInsertFrame", QStringLiteral("插入帧"), {19, 0, 75, 20});
    BtnAppendFrame = button(Panel6, "BtnAppendFrame", QStringLiteral("追加帧"), {115, 0, 75, 20});
    BtnDelFrame = button(Panel6, "BtnDelFrame", QStringLiteral("删除帧"), {220, 0, 75, 20});
    BtnForwardFrame = button(Panel6, "BtnForwardFrame", QStringLiteral("前移帧"), {323, 0, 75, 20});
    BtnBackFrame = button(Panel6, "BtnBackFrame", QStringLiteral("后移帧"), {419, 0, 75, 20});
    // Fills the panel below the buttons.
    ScrFrame = make<TScrollBox>(Panel4, "ScrFrame", kFrameStrip);
    // The model tile: frame tiles copy its top, width and height.
    GroupX = make<QGroupBox>(ScrFrame->Content(), "GroupX", kModelTile, QStringLiteral("第一帧"));
    GroupX->hide();
    // The tiles' count gives what they cover: no walk over a thousand of them after each command.
    ScrFrame->SetExtent([this] { return TilesExtent(); });
}

void TFrmMain::CreatePropertyPanel() {
    // Starts where Page1 ends, at 382, and 382 + 185 = 567 fills the width of Panel5.
    PanelX = panel(Panel5, "PanelX", {382, 0, 185, 391});
    PanelX->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelX->setLineWidth(1);
    // Disabling the panel disables everything in it, GroupBox2 included, so no field or button
    // here answers until the panel is enabled again.
    PanelX->setEnabled(false);

    // The fields in this box and those placed directly on PanelX, whose names end in X, are two
    // separate sets. ConnectHandlers gives each its own update button and handler: btnUpdLayOut
    // here, BtnUpdX below.
    GroupBox2 = make<QGroupBox>(PanelX, "GroupBox2", {1, 1, 183, 168}, QStringLiteral("全局属性"));
    label(GroupBox2, "LblWidth", QStringLiteral("宽度(像素)"), {10, 21});
    EWIDTH = edit(GroupBox2, "EWIDTH", QStringLiteral("240"), {78, 18, 43, 21});
    label(GroupBox2, "LblHeight", QStringLiteral("高度(像素)"), {10, 45});
    EHEIGHT = edit(GroupBox2, "EHEIGHT", QStringLiteral("320"), {78, 45, 43, 21});
    label(GroupBox2, "LblColor", QStringLiteral("背景色"), {10, 67});
    ECOLOR = make<TLabel>(GroupBox2, "ECOLOR", {78, 72, 89, 13}, QString());
    // A label does not look clickable, so the cursor has to show it; ConnectHandlers connects
    // clicks on the colour and font labels.
    ECOLOR->setCursor(Qt::PointingHandCursor);
    label(GroupBox2, "LblFont", QStringLiteral("字体"), {10, 86});
    EFONT = make<TLabel>(GroupBox2, "EFONT", {78, 91, 89, 25}, QStringLiteral("字体示例"));
    EFONT->setCursor(Qt::PointingHandCursor);
    label(GroupBox2, "LblDur", QStringLiteral("默认时长(秒)"), {10, 122});
    EDUR = edit(GroupBox2, "EDUR", QStringLiteral("5"), {78, 119, 89, 21});
    btnUpdLayOut = button(GroupBox2, "btnUpdLayOut", QStringLiteral("更改"), {78, 145, 75, 20});

    label(PanelX, "LblLeftX", QStringLiteral("左上坐标(左%)"), {6, 175});
    ELEFTX = edit(PanelX, "ELEFTX", QStringLiteral("0"), {86, 172, 27, 21});
    label(PanelX, "LblTopX", QStringLiteral("(上%)"), {119, 175});
    ETOPX = edit(PanelX, "ETOPX", QStringLiteral("0"), {150, 172, 27, 21});
    label(PanelX, "LblQuality", QStringLiteral("图片质量(1-100,100最高)"), {6, 199});
    EYS = edit(PanelX, "EYS", QStringLiteral("70"), {150, 194, 27, 21});
    label(PanelX, "LblWidthX", QStringLiteral("宽度(%)"), {6, 231});
    EWIDTHX = edit(PanelX, "EWIDTHX", QStringLiteral("100"), {48, 228, 40, 21});
    label(PanelX, "LblHeightX", QStringLiteral("高度(%)"), {94, 231});
    EHEIGHTX = edit(PanelX, "EHEIGHTX", QStringLiteral("100"), {147, 228, 35, 21});
    label(PanelX, "LblColorX", QStringLiteral("背景色"), {6, 255});
    ECOLORX = make<TLabel>(PanelX, "ECOLORX", {86, 255, 89, 13}, QString());
    ECOLORX->setCursor(Qt::PointingHandCursor);
    label(PanelX, "LblFontX", QStringLiteral("字体"), {6, 274});
    EFONTX = make<TLabel>(PanelX, "EFONTX", {87, 274, 89, 27}, QStringLiteral("字体示例"));
    EFONTX->setCursor(Qt::PointingHandCursor);
    label(PanelX, "LblDurX", QStringLiteral("默认时长(秒)"), {10, 313});
    EDURX = edit(PanelX, "EDURX", QStringLiteral("5"), {86, 310, 89, 21});
    label(PanelX, "LblFitX", QStringLiteral("图片显示"), {10, 337});
    EFITX = make<QComboBox>(PanelX, "EFITX", {86, 337, 89, 21});
    EFITX->addItems(
        {QStringLiteral("自适应"), QStringLiteral("填充"), QStringLiteral("滚动"), QStringLiteral("剪切")});
    // Filling an empty combo box makes its first entry current; -1 takes that back, so the box
    // starts without a choice.
    EFITX->setCurrentIndex(-1);
    BtnUpdX = button(PanelX, "BtnUpdX", QStringLiteral("更改"), {86, 362, 75, 20});
}

void TFrmMain::CreateEditArea() {
    Page1 = make<QTabWidget>(Panel5, "Page1", {0, 0, 382, 391});
    Sheet1 = new QWidget;
    Sheet1->setObjectName(QStringLiteral("Sheet1"));
    Sheet2 = new QWidget;
    Sheet2->setObjectName(QStringLiteral("Sheet2"));
    Page1->addTab(Sheet1, QStringLiteral("编辑"));
    Page1->addTab(Sheet2, QStringLiteral("SMIL"));
    Page1->setCurrentWidget(Sheet1);

    ScrollBoxE = make<TScrollBox>(Sheet1, "ScrollBoxE", {0, 0, 370, 359});
    QWidget* box = ScrollBoxE->Content();
    nopic = make<TImage>(box, "nopic", {266, 99, 105, 105});
    nopic->SetPictureFile(QStringLiteral(":/pictures/nopic.jpg"));
    nopic->hide();
    PanelE = panel(box, "PanelE", {75, 25, 240, 320});
    SetTag(PanelE, 99);
    PanelE->SetColor(0x00FFFFFF);

    // Created back to front: video, text 1, text 2, picture 2, picture 1.
    PanelVideo = panel(PanelE, "PanelVideo", {80, 3, 128, 41});
    PanelVideo->SetCaption(QStringLiteral("双击选择视频"));
    const struct {
        TPanel** panel;
        TMemo** memo;
        TPanel** bar;
        QPushButton** open;
        QPushButton** save;
        const char* names[5];
        QRect place;
    } texts[] = {
        {&PanelE1,
         &MemoE1,
         &Panel7,
         &BtnE11,
         &BtnE12,
         {"PanelE1", "MemoE1", "Panel7", "BtnE11", "BtnE12"},
         {56, 50, 185, 134}},
        {&PanelE2,
         &MemoE2,
         &Panel9,
         &BtnE21,
         &BtnE22,
         {"PanelE2", "MemoE2", "Panel9", "BtnE21", "BtnE22"},
         {31, 178, 185, 134}},
    };
    for (const auto& t : texts) {
        TPanel* p = panel(PanelE, t.names[0], t.place);
        const int w = t.place.width(), h = t.place.height();
        *t.bar = panel(p, t.names[2], {0, h - 29, w, 29});
        *t.memo = make<TMemo>(p, t.names[1], {0, 0, w, h - 29});
        *t.open = button(*t.bar, t.names[3], QStringLiteral("打开"), {8, 6, 49, 20});
        *t.save = button(*t.bar, t.names[4], QStringLiteral("保存"), {63, 6, 49, 20});
        // The memo fills the panel above its button bar, whatever size the region gives the panel.
        auto* align = new QVBoxLayout(p);
        align->setContentsMargins(0, 0, 0, 0);
        align->setSpacing(0);
        align->addWidget(*t.memo, 1);
        (*t.bar)->setFixedHeight(29);
        align->addWidget(*t.bar);
        *t.panel = p;
    }
    PanelImgE2 = panel(PanelE, "PanelImgE2", {48, 60, 96, 41});
    ImageE2 = make<TImage>(PanelImgE2, "ImageE2", {0, 0, 96, 41});
    PanelImgE1 = panel(PanelE, "PanelImgE1", {-7, 4, 88, 41});
    ImageE1 = make<TImage>(PanelImgE1, "ImageE1", {0, 0, 88, 41});
    ScrollBoxE->UpdateRange();

    // The document text fills its page, wrapped, so only a vertical scroll bar is needed.
    Memo1 = make<TMemo>(Sheet2, "Memo1", {0, 0, 370, 359});
    Memo1->setReadOnly(true);
    Memo1->FillWhenShown = true;  // every commit sets it; the tab is seldom open
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fill = new QVBoxLayout(Sheet2);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Memo1);
}

void TFrmMain::CreateStatusLine() {
    PanelStatus = panel(this, "PanelStatus", {0, 562, 752, kStatusLineHeight});
    PanelStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelStatus->setLineWidth(1);
    // The meter is a flat button: a click on it (or Space) opens the limit dialog.
    SizeMeter = button(PanelStatus, "SizeMeter", QString(), {4, 2, 130, 20});
    SizeMeter->setFlat(true);
    SizeMeter->setStyleSheet(QStringLiteral("text-align: left; padding-left: 2px;"));
    SizeMeter->setToolTip(QStringLiteral("保存后的彩信大小 / 限额; 单击设置限额"));
    BtnCheck = button(PanelStatus, "BtnCheck", QStringLiteral("检查"), {140, 2, 60, 20});
    BtnFit = button(PanelStatus, "BtnFit", QStringLiteral("压缩到限额"), {206, 2, 80, 20});
    // The delivery: the export, then the subject it sends.
    BtnExport = button(PanelStatus, "BtnExport", QStringLiteral("导出..."), {292, 2, 60, 20});
    label(PanelStatus, "LblSubject", QStringLiteral("主题"), {362, 5});
    ESUBJECT = edit(PanelStatus, "ESUBJECT", QString(), {392, 2, 206, 20});
    LblStatus = new QLabel(PanelStatus);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setGeometry(604, 2, 752 - 604 - 4, 20);
    StatusTimer.setSingleShot(true);
    StatusTimer.setInterval(5000);
    connect(&StatusTimer, &QTimer::timeout, LblStatus, &QLabel::clear);
}

void TFrmMain::ShowStatus(const QString& text) {
    LblStatus->setText(text);
    StatusTimer.start();
}

void TFrmMain::SetToolTips() {
    // What each control does, in a few words; hints stay data and are never shown.
    const struct {
        QWidget* control;
        const char* tip;
    } tips[] = {
        {BtnNew, "新建一个空彩信 (Ctrl+N)"},
        {BtnOpen, "打开彩信包或收到的彩信 (Ctrl+O); 右键: 最近打开的文件"},
        {BtnSave, "保存为彩信包, 先选文件名 (Ctrl+Shift+S); Ctrl+S 存回当前的包"},
        {BtnAudio, "为当前帧插入或更换音频"},
        {BtnAudioClear, "去掉当前帧的音频"},
        {BtnView, "在彩信播放器中预览 (F5)"},
        {BtnOpenFolder, "在文件管理器中查看正在编辑的文件"},
        {BtnInsertFrame, "在当前帧之前插入一帧, 用选中的版式"},
        {BtnAppendFrame, "在当前帧之后添加一帧, 用选中的版式"},
        {BtnDelFrame, "删除当前帧"},
        {BtnForwardFrame, "把当前帧向前移一位"},
        {BtnBackFrame, "把当前帧向后移一位"},
        {ScrFrame, "单击一帧进行编辑; 右键: 撤销, 重做"},
        {ECOLOR, "单击选择彩信的背景色"},
        {EFONT, "单击选择彩信的默认字体"},
        {btnUpdLayOut, "把全局属性用于整个彩信"},
        {ECOLORX, "单击选择元素的背景色"},
        {EFONTX, "单击选择元素的字体"},
        {BtnUpdX, "把这些属性用于选中的元素"},
        {BtnE11, "从文本文件读入文字"},
        {BtnE21, "从文本文件读入文字"},
        {BtnE12, "保存文字"},
        {BtnE22, "保存文字"},
        {BtnCheck, "检查手机能否正常显示这个彩信"},
        {BtnFit, "重新压缩图片, 使彩信不超过限额 (可撤销)"},
        {BtnExport, "导出为手机或邮件能收的彩信 (Ctrl+Shift+E)"},
        {ESUBJECT, "彩信的主题, 随彩信发出"},
    };
    for (const auto& t : tips) t.control->setToolTip(QString::fromUtf8(t.tip));
}

void TFrmMain::SetUpDialogs() {
    SaveDialog1.DefaultExt = QStringLiteral("tms");
    SaveDialog1.Filter = QStringLiteral("TMS(*.tms)|*.tms");
    OpenDialogTms.Filter = QStringLiteral("彩信 (*.tms *.mms *.eml)|*.tms;*.mms;*.eml");
    OpenDialogTxt.Filter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*");
    FontDialog1.Font = QFont(QStringLiteral("Tahoma"), 8);
    // Any file may still be chosen: a format the player lacks is still taken.
    OpenDialogVideo.Filter = mediaFilter(mms::MediaKind::Video, QStringLiteral("视频文件"));
    OpenDialogAudio.Filter = mediaFilter(mms::MediaKind::Audio, QStringLiteral("音频文件"));
    OpenDialogTable.Filter = QStringLiteral("表格(*.csv)|*.csv|所有文件(*.*)|*.*");
    // The picture dialog's filter asks every image plugin and libheif: made when first needed.
}

// RunEditor calls this before the form is made, so the controls are created with this style and
// palette already in force.
void ApplySkin() {
    // A calm light skin; the canvas paints the message's own colour over it. Every role is set, so
    // that nothing of a dark desktop palette shows through as light text on the light panels.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The one grey-blue serves two roles. darker(130) divides its brightness by 1.3, so the Dark
    // role's brightest channel drops from 180 to about 138.
    const QColor text = Qt::black, shade(0xA0, 0xA8, 0xB4);
    const struct {
        QPalette::ColorRole role;
        QColor colour;
    } roles[] = {
        {QPalette::Window, {0xEE, 0xF1, 0xF6}},
        {QPalette::WindowText, text},
        {QPalette::Base, Qt::white},
        {QPalette::AlternateBase, {0xF4, 0xF6, 0xFA}},
        {QPalette::Text, text},
        {QPalette::PlaceholderText, {0x80, 0x80, 0x80}},
        {QPalette::Button, {0xE3, 0xE8, 0xF0}},
        {QPalette::ButtonText, text},
        {QPalette::BrightText, Qt::white},
        {QPalette::Light, Qt::white},
        {QPalette::Midlight, {0xF0, 0xF3, 0xF7}},
        {QPalette::Mid, shade},
        {QPalette::Dark, shade.darker(130)},
        {QPalette::Shadow, {0x40, 0x40, 0x40}},
        {QPalette::Highlight, {0x2F, 0x6F, 0xC8}},
        {QPalette::HighlightedText, Qt::white},
        {QPalette::ToolTipBase, {0xFF, 0xFF, 0xDC}},
        {QPalette::ToolTipText, text},
        {QPalette::Link, {0x1A, 0x5F, 0xB4}},
        {QPalette::LinkVisited, {0x6A, 0x3F, 0xA0}},
    };
    QPalette p;
    // setColor without a group sets the active, inactive and disabled colours alike.
    for (const auto& r : roles) p.setColor(r.role, r.colour);
    // Has to follow the loop above, which would otherwise overwrite the grey of disabled text with
    // black.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x90, 0x90, 0x90));
    QApplication::setPalette(p);
}

void ShowEditorWindow(QScrollArea& window, TFrmMain& form) {
    new FormWindow(window, form);
    window.setFrameShape(QFrame::NoFrame);
    window.setAlignment(Qt::AlignCenter);
    // The form fills the window, and scrolls once the window is smaller than its least size.
    window.setWidgetResizable(true);
    window.setWidget(&form);
    const QRect screen = form.screen()->availableGeometry();
    window.resize(form.size().boundedTo(screen.size()));
    window.move(screen.center() - window.rect().center());
    window.setWindowState(window.size() == form.size() ? Qt::WindowNoState : Qt::WindowMaximized);
    window.show();
}

int RunEditor(const QStringList& arguments, bool quitWhenShown) {
#ifdef __GLIBC__
    // A photo's bytes, megabytes read on several threads at once, go back to the system once
    // decoded: after the first such free glibc would raise this bound and keep the later ones in
    // each thread's heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // Its user data folder: "composer" there is PHP Composer's.
    QCoreApplication::setApplicationName(QStringLiteral("mms-composer"));
    TGlobal global(QCoreApplication::applicationFilePath(), arguments);
    SetGlobal(&global);
    // tmstool's catalogue too: the export's and the merge's messages come from its writers.
    program::InstallTranslations(QLocale(QLocale::Chinese, QLocale::China), "tmstool");
    ApplySkin();

    // The photos of the first tiles are decoded meanwhile: that takes longer than the window.
    const auto pictures = std::make_shared<SharedPictures>();
    if (!global.StartPackage.isEmpty())
        TilePictures::Prefetch(global.StartPackage, TFrmMain::TilesAtStart(), pictures);

    QScrollArea window;  // made first, so that it goes after the form it holds
    TFrmMain form(nullptr, pictures);
    ShowEditorWindow(window, form);
    if (quitWhenShown) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return QApplication::exec();
}

void TFrmMain::ConnectHandlers() {
    Connect(BtnNew, &QPushButton::clicked, [this] { BtnNewClick(); });
    Connect(BtnSave, &QPushButton::clicked, [this] { BtnSaveClick(); });
    Connect(BtnOpen, &QPushButton::clicked, [this] { BtnOpenClick(); });
    Connect(BtnView, &QPushButton::clicked, [this] { BtnViewClick(); });
    Connect(BtnOpenFolder, &QPushButton::clicked, [this] { BtnOpenFolderClick(); });
    // The desktop's usual keys for the document commands, anywhere in the window.
    const struct {
        QKeySequence keys;
        QPushButton* button;
    } shortcuts[] = {{QKeySequence::New, BtnNew},
                     {QKeySequence::Open, BtnOpen},
                     {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), BtnSave},
                     {QKeySequence(Qt::Key_F5), BtnView}};
    for (const auto& s : shortcuts) {
        auto* shortcut = new QShortcut(s.keys, this);
        connect(shortcut, &QShortcut::activated, s.button, &QPushButton::click);
    }
    // Ctrl+S saves where the message came from; the button and Ctrl+Shift+S ask for a name.
    auto* saveAgain = new QShortcut(QKeySequence::Save, this);
    connect(saveAgain, &QShortcut::activated, this, ui::guarded(this, [this] { SaveToSameFile(); }));
    CreateEditMenu();
    setAcceptDrops(true);

    // Frame strip and layout palette; tiles connect their own clicks when made.
    for (QPushButton* b : {BtnInsertFrame, BtnAppendFrame})
        Connect(b, &QPushButton::clicked, [this, b] { BtnAppendFrameClick(b); });
    Connect(BtnDelFrame, &QPushButton::clicked, [this] { BtnDelFrameClick(BtnDelFrame); });
    for (QPushButton* b : {BtnForwardFrame, BtnBackFrame})
        Connect(b, &QPushButton::clicked, [this, b] { BtnForwardFrameClick(b); });
    for (TImage* image : {ImgText, ImgImg, ImgTextImg, ImgImgtext, ImgImgImg, ImgVideo, ImgTMT, ImgMTM,
                          ImgTonM, ImgVideoText})
        Connect(image, &TImage::Clicked, [this, image] { ImgSel(image); });

    // Canvas: a real mouse entering an editor selects it.
    Connect(ImageE1, &TImage::MouseEntered, [this] { ImageE1MouseEnter(ImageE1); });
    Connect(ImageE2, &TImage::MouseEntered, [this] { ImageE2MouseEnter(ImageE2); });
    Connect(MemoE1, &TMemo::MouseEntered, [this] { MemoE1MouseEnter(MemoE1); });
    Connect(MemoE2, &TMemo::MouseEntered, [this] { MemoE2MouseEnter(MemoE2); });
    Connect(PanelVideo, &TPanel::MouseEntered, [this] { PanelVideoEnter(PanelVideo); });

    // Pictures: a double click on either picture editor replaces its picture.
    Connect(ImageE1, &TImage::DoubleClicked, [this] { ImageE1DblClick(ImageE1); });
    Connect(ImageE2, &TImage::DoubleClicked, [this] { ImageE1DblClick(ImageE2); });
    // Property panels. Only the user picks in EFITX (activated); the selection fills it silently.
    Connect(btnUpdLayOut, &QPushButton::clicked, [this] { btnUpdLayOutClick(); });
    Connect(ECOLOR, &TLabel::Clicked, [this] { ECOLORClick(); });
    Connect(EFONT, &TLabel::Clicked, [this] { EFONTClick(); });
    Connect(BtnUpdX, &QPushButton::clicked, [this] { BtnUpdXClick(); });
    Connect(EFITX, &QComboBox::activated, [this] { BtnUpdXClick(); });
    Connect(ECOLORX, &TLabel::Clicked, [this] { ECOLORXClick(); });
    Connect(EFONTX, &TLabel::Clicked, [this] { EFONTXClick(); });

    // Text content.
    Connect(MemoE1, &TMemo::KeyUp, [this] { MemoE1KeyUp(); });
    Connect(MemoE2, &TMemo::KeyUp, [this] { MemoE2KeyUp(); });
    Connect(BtnE11, &QPushButton::clicked, [this] { BtnE11Click(); });
    Connect(BtnE12, &QPushButton::clicked, [this] { BtnE12Click(); });
    Connect(BtnE21, &QPushButton::clicked, [this] { BtnE21Click(); });
    Connect(BtnE22, &QPushButton::clicked, [this] { BtnE22Click(); });

    // Video and audio.
    Connect(PanelVideo, &TPanel::DoubleClicked, [this] { PanelVideoDblClick(); });
    Connect(BtnAudio, &QPushButton::clicked, [this] { BtnAudioClick(); });
    Connect(BtnAudioClear, &QPushButton::clicked, [this] { BtnAudioClearClick(); });

    // The size budget.
    Connect(SizeMeter, &QPushButton::clicked, [this] { SizeMeterClick(); });
    Connect(BtnCheck, &QPushButton::clicked, [this] { BtnCheckClick(); });
    Connect(BtnFit, &QPushButton::clicked, [this] { BtnFitClick(); });

    // Delivery: the subject, the export, and the fields of a table in the text editors.
    Connect(ESUBJECT, &QLineEdit::editingFinished, [this] { ESUBJECTChange(); });
    Connect(BtnExport, &QPushButton::clicked, [this] { BtnExportClick(); });
    auto* exportKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), this);
    connect(exportKey, &QShortcut::activated, BtnExport, &QPushButton::click);
    for (TMemo* memo : {MemoE1, MemoE2}) {
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        Connect(memo, &QWidget::customContextMenuRequested, [this, memo](const QPoint& at) {
            std::unique_ptr<QMenu> menu(MakeTextMenu(memo));
            menu->exec(memo->mapToGlobal(at));
        });
    }

    // The player reports; the window says it the way it says everything.
    Connect(MediaPlayer1, &TMediaPlayer::Failed, [](const QString& text) { ShowInfo(text, false); });
}

// Runs `command` and reports whether it finished. A std::exception ends in a message to the user
// and false; what the command did before throwing is not undone here.
bool TFrmMain::RunCommand(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const ui::SilentAbort&) {
        // Handlers are tried in order, so this one stays ahead of the general one. The abort goes
        // on to the caller without a message, and RunCommand then returns no value at all.
        throw;
    } catch (const std::exception& e) {
        // The text is read as UTF-8, which is what toStdString produces for errors thrown with a
        // QString's text, as in the package writer.
        ShowInfo(QString::fromUtf8(e.what()), false);
        return false;
    }
}
