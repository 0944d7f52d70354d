// Picture items: drawn into their editors by the region's fit.

#include "composer/UnitLibEditor.h"
#include "composer/style_values.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/region_geometry.h"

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

// Decodes the picture at `path`, at `size` when one is given (large JPEGs are then decoded
// scaled down by the decoder itself, never at full size first). Throws EInOutError naming the file.
QImage decodePicture(QImageReader& reader, const QString& path, const QSize& size = QSize()) {
    if (size.isValid()) reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        throw EInOutError(
            QStringLiteral("读取图片“%1”失败: %2").arg(path, reader.errorString()).toStdString());
    return image;
}

}  // namespace

void TFrmMain::PlacePicture(TPanel* panel, TImage* picture, pugi::xml_node item, pugi::xml_node region) {
    panel->setGeometry(RegionRect(region, GetAttrText(item, "region"), TW, TH));
    picture->setGeometry(panel->contentsRect());
    const QString fit = GetAttrText(region, "fit");
    SetTag(picture, fitCode(fit));
    picture->SetPicture(QImage());

    const QString path = spath + Hint(picture);
    QImageReader reader(path);
    const QSize own = reader.size();
    if (!own.isValid()) decodePicture(reader, path);  // says why it cannot be read
    const QRect room(0, 0, panel->contentsRect().width() - 4, panel->contentsRect().height() - 4);

    QImage surface(picture->size(), QImage::Format_RGB32);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    switch (fitCode(fit)) {
        case 0: {  // meet: the picture's proportions, centred in the room
            WinRect r = WinRect::fromQRect(room);
            MeetRect(r, fit, own.width(), own.height());
            if (r.right > r.left && r.bottom > r.top)
                painter.drawImage(r.left, r.top, decodePicture(reader, path, r.toQRect().size()));
            break;
        }
        case 1:  // fill: stretched over the room
            if (!room.isEmpty()) painter.drawImage(0, 0, decodePicture(reader, path, room.size()));
            break;
        case 2: {  // scroll: the panel grows to the picture, drawn at its own size
            painter.end();
            panel->resize(own);
            picture->setGeometry(panel->contentsRect());
            surface = decodePicture(reader, path);
            break;
        }
        default:  // own size, cut off at the right and bottom of the room
            painter.setClipRect(room);
            painter.drawImage(0, 0, decodePicture(reader, path));
            break;
    }
    if (painter.isActive()) painter.end();
    picture->SetPicture(surface);
}
