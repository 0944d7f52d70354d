// The editing canvas: the current frame's items as editors at their regions' places, and the
// selection of one of them for the property panel.

#include "common/message/message.h"

#include <algorithm>
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "composer/style_values.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

namespace {

// The values index the array from Editors(), so both must keep the same order. NoEditor lies one
// past its end and must never be used as an index.
enum Editor { Picture1, Picture2, Text1, Text2, Video, NoEditor };

// Which editor shows an item, by the end of its region id.
Editor editorFor(const QString& rid) {
    // Both lengths are needed because the endings differ: "a_text" matches on its last four
    // characters, "a_text1" only on its last five. An id shorter than that is compared whole.
    const QString last4 = rid.right(4), last5 = rid.right(5);
    if (last4 == u"text" || last5 == u"text1" || last5 == u"textx") return Text1;
    if (last5 == u"text2") return Text2;
    if (last5 == u"video") return Video;
    if (last4 == u"img1" || last4 == u"imgx") return Picture1;
    if (last4 == u"img2") return Picture2;
    return NoEditor;
}

}  // namespace

std::array<ElementEditor, 5> TFrmMain::Editors() const {
    // A picture carries its mark itself: it covers its whole panel.
    return {{{PanelImgE1, ImageE1, ImageE1, "img"},
             {PanelImgE2, ImageE2, ImageE2, "img"},
             {PanelE1, MemoE1, MemoE1, "text"},
             {PanelE2, MemoE2, MemoE2, "text"},
             {PanelVideo, PanelVideo, PanelVideo, "video"}}};
}

// ShowCurrentFrame shows panels but hides none, so without this call first a panel of the frame
// shown before could stay on the canvas. The buttons disabled here are enabled again by
// ShowCurrentFrame, and PanelX by the next selection.
void TFrmMain::ResetEditors() {
    for (const ElementEditor& e : Editors()) {
        e.panel->hide();
        SetHint(e.control, QString());
    }
    MediaPlayer1->Close();
    Session.Selected = {};
    PanelX->setEnabled(false);
    BtnAudio->setEnabled(false);
    BtnAudioClear->setEnabled(false);
    MediaPlayer1->hide();
}

void TFrmMain::ClearHighlight() {
    for (const ElementEditor& e : Editors()) SetBevel(e.bevel, TBevel::None);
}

void TFrmMain::ShowCurrentFrame() {
    if (Session.CurrentFrame < 0) return;
    BtnAudio->setEnabled(true);
    BtnAudioClear->setEnabled(true);
    // With no current control, the first item below that has an editor becomes the selected one. A
    // value kept from the previous frame would prevent that.
    Curctl = nullptr;
    Session.Selected = {};
    ClearHighlight();

    const pugi::xml_node par = GetParNode(xdoc, Session.CurrentFrame);
    EDURX->setText(DurationFieldText(GetAttrText(par, "dur")));
    // An editor this frame does not use must not go on naming a file of the previous one.
    for (const ElementEditor& e : Editors()) SetHint(e.control, QString());

    // Starts the player on a file of the working folder; a file it cannot play is reported and
    // the rest of the frame is still shown.
    auto play = [this](const QString& src) {
        MediaPlayer1->show();
        // The two are simply joined, so spath has to end with a separator.
        MediaPlayer1->FileName = spath + src;
        try {
            MediaPlayer1->Open();
            MediaPlayer1->Play();
        } catch (const EMediaError& e) {
            ShowInfo(QString::fromUtf8(e.what()), false);
        }
    };
    auto stopPlayer = [this] {
        MediaPlayer1->hide();
        MediaPlayer1->FileName.clear();
    };

    const std::array<ElementEditor, 5> editors = Editors();
    for (pugi::xml_node child : par.children()) {
        // Only elements are items; a hand-written document may have whitespace between them.
        if (child.type() != pugi::node_element) continue;
        const QString src = GetAttrText(child, "src");
        // Handled before the region lookup: audio has no place on the canvas, and without this
        // branch it would be skipped as having no editor.
        if (QLatin1String(child.name()) == QLatin1String("audio")) {
            if (src.isEmpty())
                stopPlayer();
            else
                play(src);
            continue;
        }
        const QString rid = GetAttrText(child, "region");
        const pugi::xml_node region = FindRegion(xdoc, rid);
        const Editor which = editorFor(rid);
        // Has to precede the array access, as NoEditor is no valid index.
        if (which == NoEditor) continue;
        const ElementEditor& e = editors[which];
        switch (which) {
            case Text1:
            case Text2: {
                auto* memo = static_cast<TMemo*>(e.control);
                e.panel->show();
                memo->SetText(ReadTextFile(spath + src));
                // The control's hint holds the file name while the panel's holds the region id,
                // which SelectElement records and GoToItem searches for.
                SetHint(memo, src);
                e.panel->setGeometry(mms::RegionPlace(region, QSize(TW, TH), true));
                e.panel->raise();
                SetHint(e.panel, rid);
                ApplyTextStyle(memo, region);
                // Selecting comes last because SelectElement copies the panel's geometry and
                // region id and the memo's colour and font into the selection and the property
                // fields; done earlier, it would pick up the previous frame's values.
                if (!Curctl)
                    (this->*(which == Text1 ? &TFrmMain::MemoE1MouseEnter : &TFrmMain::MemoE2MouseEnter))(
                        memo);
                break;
            }
            case Video:
                PanelVideo->show();
                // A frame with a video gets no separate audio, so this takes back the enabling
                // done at the top.
                BtnAudio->setEnabled(false);
                BtnAudioClear->setEnabled(false);
                if (src.isEmpty())
                    stopPlayer();
                else
                    play(src);
                // Panel and control are the same widget for video, so its one hint holds the
                // region id and not the file.
                SetHint(PanelVideo, rid);
                PanelVideo->setGeometry(mms::RegionPlace(region, QSize(TW, TH), true));
                PanelVideo->raise();
                MediaPlayer1->SetDisplay(PanelVideo);
                // In the panel's own coordinates, and after setGeometry, so that the size is the
                // new one.
                MediaPlayer1->SetDisplayRect(QRect(0, 0, PanelVideo->width(), PanelVideo->height()));
                ApplyBackground(PanelVideo, region);
                if (!Curctl) PanelVideoEnter(PanelVideo);
                break;
            case Picture1:
            case Picture2: {
                auto* picture = static_cast<TImage*>(e.control);
                e.panel->show();
                SetHint(e.panel, rid);
                SetHint(picture, src);
                PlacePicture(e.panel, picture, region);
                if (!Curctl)
                    (this->*(which == Picture1 ? &TFrmMain::ImageE1MouseEnter
                                               : &TFrmMain::ImageE2MouseEnter))(picture);
                break;
            }
            case NoEditor:
                break;
        }
    }
}

// Makes one editor the current one and fills the property panel from it. The entry has to come
// from Editors(), as its position there, found by its control, becomes the recorded selection:
// MemoE1 is third, so Selection::Picture1 + 2.
void TFrmMain::SelectElement(const ElementEditor& editor, QObject* Sender) {
    // When the mouse comes back to the selected control, values typed into the property fields but
    // not yet applied stay. A null Sender skips this test and forces the fields to be filled
    // again.
    if (Sender && Sender == Curctl) return;
    ClearHighlight();
    PanelX->setEnabled(true);
    SetBevel(editor.bevel, TBevel::Soft);
    Curctl = editor.control;
    // The editors in the order of Selection's.
    const std::array<ElementEditor, 5> editors = Editors();
    const auto index = std::find_if(editors.begin(), editors.end(),
                                    [&](const ElementEditor& e) { return e.control == editor.control; });
    Session.Selected = {Selection::Editor(Selection::Picture1 + (index - editors.begin())),
                        Hint(editor.panel)};

    const QRect g = editor.panel->geometry();
    // Pixels on the canvas become percents of its size: a left edge of 60 on a canvas 240 wide
    // reads 25.
    ELEFTX->setText(QString::number(MulDivTrunc(g.left(), 100, TW)));
    ETOPX->setText(QString::number(MulDivTrunc(g.top(), 100, TH)));
    EWIDTHX->setText(QString::number(MulDivTrunc(g.width(), 100, TW)));
    EHEIGHTX->setText(QString::number(MulDivTrunc(g.height(), 100, TH)));
    SelectedGeometry = {ELEFTX->text(), ETOPX->text(), EWIDTHX->text(), EHEIGHTX->text()};

    // Filling the fit list here is no user's pick: it must not apply the panel.
    const QSignalBlocker quiet(EFITX);
    // The blocker lives until the function returns, so it covers the index changes in all three
    // branches.
    const QLatin1String element(editor.element);
    if (element == QLatin1String("img")) {
        // A picture has neither colour nor font to edit, so neutral values replace those of the
        // element selected before.
        ECOLORX->SetColor(0x00FFFFFF);
        TFont font = TFont();
        EFONTX->SetFont(font);
        EFONTX->SetColor(0x00FFFFFF);
        ECOLORX->setEnabled(false);
        EFONTX->setEnabled(false);
        // The picture's Tag is the index of its entry in the fit list.
        EFITX->setCurrentIndex(Tag(editor.control));
        EFITX->setEnabled(true);
    } else if (element == QLatin1String("text")) {
        auto* memo = static_cast<TMemo*>(editor.control);
        // The memo's background goes to both fields; the colour of the letters travels inside the
        // TFont.
        ECOLORX->SetColor(memo->Color());
        EFONTX->SetFont(memo->Font());
        EFONTX->SetColor(memo->Color());
        ECOLORX->setEnabled(true);
        EFONTX->setEnabled(true);
        EFITX->setCurrentIndex(-1);
        EFITX->setEnabled(false);
    } else {
        ECOLORX->SetColor(PanelVideo->Color());
        EFONTX->SetFont(PanelVideo->Font());
        EFONTX->SetColor(PanelVideo->Color());
        ECOLORX->setEnabled(true);
        // Only the background of a video region can be edited; the font is shown but locked.
        EFONTX->setEnabled(false);
        EFITX->setCurrentIndex(-1);
        EFITX->setEnabled(false);
    }
}

// These handlers serve the mouse and are also called directly by ShowCurrentFrame to select a
// frame's first item.
void TFrmMain::ImageE1MouseEnter(QObject* Sender) { SelectElement(Editors()[Picture1], Sender); }
void TFrmMain::ImageE2MouseEnter(QObject* Sender) { SelectElement(Editors()[Picture2], Sender); }
void TFrmMain::MemoE1MouseEnter(QObject* Sender) { SelectElement(Editors()[Text1], Sender); }
void TFrmMain::MemoE2MouseEnter(QObject* Sender) { SelectElement(Editors()[Text2], Sender); }
void TFrmMain::PanelVideoEnter(QObject* Sender) { SelectElement(Editors()[Video], Sender); }
