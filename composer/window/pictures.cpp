// Picture items: drawn into their editors by the region's fit, and replaced by a picture the
// person picks, shrunk to the region on request and stored as JPEG under the item's own name.

#include "common/message/message.h"
#include "common/picture/heif_reader.h"
#include "common/picture/jpeg_writer.h"
#include "common/picture/picture_file.h"
#include "common/picture/picture_reader.h"
#include "composer/UnitLibEditor.h"
#include "composer/style_values.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/message_boxes.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace {

// The fit code a picture control keeps: the index of the fit's entry in EFITX.
int fitCode(const QString& fit) {
    if (fit == u"meet") return 0;
    if (fit == u"fill") return 1;
    if (fit == u"scroll") return 2;
    return 3;
}

// Decodes the picture `bytes` of the file at `path` upright, at exactly `size` when one is given
// (large JPEGs are then decoded scaled down by the decoder itself, never at full size first, and
// once with the tiles), as the tiles and the viewer draw it. Throws EInOutError naming the file.
QImage decodePicture(SharedPictures& pictures, const QByteArray& bytes, const QString& path,
                     const QSize& size = QSize()) {
    QImage image = size.isValid() ? pictures.picture(bytes, size) : ReadPicture(bytes);
    if (image.isNull()) {
        QBuffer buffer;  // Qt's reader says why
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.read();
        throw EInOutError(
            QStringLiteral("读取图片“%1”失败: %2").arg(path, reader.errorString()).toStdString());
    }
    if (size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QString quoted(const QString& path) { return QStringLiteral("“%1”").arg(path); }

[[noreturn]] void refuse(const QString& text) { throw EInOutError(text.toStdString()); }

}  // namespace

QString TFrmMain::PictureFilter() {
    // The familiar formats first, then whatever else the installed decoders read.
    QStringList patterns;
    QList<QByteArray> readable = QImageReader::supportedImageFormats();
    if (HeifReadable()) readable += QList<QByteArray>{"heic", "heif"};  // by libheif, not by Qt
    for (const char* f : {"bmp", "ico", "tif", "tiff", "jpg", "jpeg", "gif", "png", "webp", "heic", "heif"})
        if (readable.contains(QByteArray(f))) patterns << QStringLiteral("*.") + QLatin1String(f);
    for (const QByteArray& f : readable) {
        const QString p = QStringLiteral("*.") + QString::fromLatin1(f).toLower();
        if (!patterns.contains(p)) patterns << p;
    }
    const QString all = patterns.join(u';');
    return QStringLiteral("所有图片(%1)|%1").arg(all);
}

int TFrmMain::GetImageQuality() {
    qint32 q = 70;
    if (!IsValidValue(EYS->text(), 1) || !TryStrToInt(EYS->text(), q)) q = 70;
    if (q < 1 || q > 100) q = 70;
    return q;
}

void TFrmMain::ImageE1DblClick(QObject* Sender) {
    const int q = GetImageQuality();
    if (OpenPictureDialog1.Filter.isEmpty()) OpenPictureDialog1.Filter = PictureFilter();
    if (!RunDialog(OpenPictureDialog1, QStringLiteral("picture"))) return;
    const bool first = Sender == ImageE1;
    TPanel* panel = first ? PanelImgE1 : PanelImgE2;
    TImage* picture = first ? ImageE1 : ImageE2;
    RunCommand([&] {
        // The item by the editor's region id; the canvas may show another frame by now.
        const QString shownRid = Hint(panel);
        const pugi::xml_node par = GetParNode(xdoc, Session.CurrentFrame);
        pugi::xpath_variable_set vars;
        vars.set("rid", shownRid.toUtf8().constData());
        const pugi::xpath_query query("img[@region=$rid]", &vars);
        const pugi::xml_node item = par ? par.select_node(query).node() : pugi::xml_node();
        if (!item) {
            ShowInfo(QStringLiteral("图片“%1”所在的帧已不在画布上,图片没有替换").arg(shownRid), false);
            return;
        }
        const QString rid = GetAttrText(item, "region");
        const pugi::xml_node region = FindRegion(xdoc, rid);

        const QString chosen = OpenPictureDialog1.FileName;
        PictureFile file(chosen);
        const int pw = file.size().width(), ph = file.size().height();
        const QRect room = mms::RegionPlace(region, QSize(TW, TH), true);
        const int W = room.width(), H = room.height();

        QImage bitmap;
        if (W >= pw && H >= ph) {
            bitmap = file.decode();
        } else {
            if (W <= 0 || H <= 0)
                throw EInOutError(QStringLiteral("区域“%1”的宽度或高度为0,无法放入图片%2")
                                      .arg(rid, quoted(chosen))
                                      .toStdString());
            const QSize shrunk = ShrunkToRegion(file.size(), QSize(W, H));
            const int answer = AskYesNoCancel(QStringLiteral("图片尺寸超出范围,原图[%1*%2],是否改变为[%3*%4]")
                                                  .arg(pw)
                                                  .arg(ph)
                                                  .arg(shrunk.width())
                                                  .arg(shrunk.height()));
            if (answer == 2) return;
            bitmap = answer == 7 ? file.decode() : file.decode(shrunk);
        }

        QByteArray jpeg;
        try {
            jpeg = EncodeJpeg(bitmap, q);
        } catch (const std::runtime_error& e) {
            refuse(
                QStringLiteral("图片%1无法保存为JPEG: %2").arg(quoted(chosen), QString::fromUtf8(e.what())));
        }
        Session.WriteMedia(Hint(picture), jpeg);
        PlacePicture(panel, picture, region);
    });
}

void TFrmMain::PlacePicture(TPanel* panel, TImage* picture, pugi::xml_node region) {
    panel->setGeometry(mms::RegionPlace(region, QSize(TW, TH), true));
    // The region's whole room: the selection mark is drawn over the picture, it takes no room.
    picture->setGeometry(panel->rect());
    const QString fit = GetAttrText(region, "fit");
    SetTag(picture, fitCode(fit));
    picture->SetPicture(QImage());

    const QString path = spath + Hint(picture);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("读取图片“%1”失败: %2").arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    const QSize own = PictureSize(bytes);
    if (!own.isValid()) decodePicture(*Pictures, bytes, path);  // says why it cannot be read
    const QRect room(0, 0, panel->width() - 4, panel->height() - 4);

    QImage surface(picture->size(), QImage::Format_RGB32);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    switch (fitCode(fit)) {
        case 0: {  // meet: the picture's proportions, centred in the room
            WinRect r = WinRect::fromQRect(room);
            MeetRect(r, fit, own.width(), own.height());
            if (r.right > r.left && r.bottom > r.top)
                painter.drawImage(r.left, r.top, decodePicture(*Pictures, bytes, path, r.toQRect().size()));
            break;
        }
        case 1:  // fill: stretched over the room
            if (!room.isEmpty()) painter.drawImage(0, 0, decodePicture(*Pictures, bytes, path, room.size()));
            break;
        case 2: {  // scroll: the panel grows to the picture, drawn at its own size
            painter.end();
            panel->resize(own);
            picture->setGeometry(panel->rect());
            surface = decodePicture(*Pictures, bytes, path);
            break;
        }
        default:  // own size, cut off at the right and bottom of the room
            painter.setClipRect(room);
            painter.drawImage(0, 0, decodePicture(*Pictures, bytes, path));
            break;
    }
    if (painter.isActive()) painter.end();
    picture->SetPicture(surface);
}
