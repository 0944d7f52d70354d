// Picture items: drawn into their editors by the region's fit, and replaced by a picture the
// person picks, shrunk to the region on request and stored as JPEG under the item's own name.

#include "common/message/message.h"
#include "common/picture/jpeg_reader.h"
#include "common/picture/jpeg_writer.h"
#include "common/picture/picture_reader.h"
#include "composer/UnitLibEditor.h"
#include "composer/style_values.h"
#include "composer/window/UnitFrmMain.h"
#include "composer/window/heif_reader.h"
#include "composer/window/message_boxes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <memory>

namespace {

// The fit code a picture control keeps: the index of the fit's entry in EFITX.
int fitCode(const QString& fit) {
    if (fit == u"meet") return 0;
    if (fit == u"fill") return 1;
    if (fit == u"scroll") return 2;
    return 3;
}

// Decodes the picture `bytes` of the file at `path` upright, at exactly `size` when one is given
// (large JPEGs are then decoded scaled down by the decoder itself, never at full size first), as
// the tiles and the viewer draw it. Throws EInOutError naming the file.
QImage decodePicture(const QByteArray& bytes, const QString& path, const QSize& size = QSize()) {
    QImage image = ReadPicture(bytes, size);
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

// A picture larger than this (a quarter of a gigabyte decoded) is refused before it is decoded:
// a small file can claim an enormous size.
constexpr qint64 kMaxPixels = 64 * 1024 * 1024;
constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;

QString quoted(const QString& path) { return QStringLiteral("“%1”").arg(path); }

[[noreturn]] void refuse(const QString& text) { throw EInOutError(text.toStdString()); }

// A JPEG whose last scan ends before its end marker: the decoder would fill the rest with grey
// and call it a success. Entropy-coded data never holds FF D9 (FF is stuffed), so the end marker
// must follow the start of the last scan.
bool jpegTruncated(const QByteArray& bytes) {
    const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return scan < 0 || bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan) < 0;
}

// A picture file the person chose: its upright size known before any pixel is decoded.
class PictureFile {
public:
    explicit PictureFile(const QString& path) : path_(path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            refuse(QStringLiteral("无法打开图片%1: %2").arg(quoted(path), file.errorString()));
        if (file.size() > kMaxFileBytes) refuse(QStringLiteral("图片%1太大,无法打开").arg(quoted(path)));
        bytes_ = file.readAll();
        // A phone's photo is HEIF whatever its name says, and Qt has no reader for it here.
        if (IsHeif(bytes_))
            openHeif();
        else
            openWithQt();
        if (size_.isEmpty())
            refuse(QStringLiteral("图片%1没有内容: 尺寸为%2*%3")
                       .arg(quoted(path))
                       .arg(size_.width())
                       .arg(size_.height()));
        if (qint64(size_.width()) * size_.height() > kMaxPixels)
            refuse(QStringLiteral("图片%1太大: %2*%3像素")
                       .arg(quoted(path))
                       .arg(size_.width())
                       .arg(size_.height()));
    }

    // Upright size in pixels.
    QSize size() const { return size_; }

    // The upright picture at its own size, or stretched to `to`. A large JPEG is decoded by the
    // decoder's own scaling to the smallest size it offers at or above `to`, never in full.
    QImage decode(const QSize& to = QSize()) {
        QImage image = heif_ ? heifPixels() : decoded_;
        if (image.isNull() && jpeg_) image = jpegPixels(to);
        if (image.isNull()) {
            image = reader_.read();
            if (image.isNull()) refuse(unreadable(reader_.errorString()));
        }
        if (to.isValid() && image.size() != to)
            image = image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull()) refuse(QStringLiteral("图片%1太大,内存不足").arg(quoted(path_)));
        return image;
    }

private:
    // libheif reads the boxes now and the pixels when asked; its size is already the upright one.
    void openHeif() {
        try {
            heif_ = std::make_unique<HeifPicture>(bytes_);
        } catch (const std::runtime_error& e) {
            refuse(unreadable(QString::fromUtf8(e.what())));
        }
        size_ = heif_->size();
    }

    QImage heifPixels() const {
        try {
            return heif_->decode();
        } catch (const std::runtime_error& e) {
            refuse(unreadable(QString::fromUtf8(e.what())));
        }
    }

    void openWithQt() {
        buffer_.setData(bytes_);
        buffer_.open(QIODevice::ReadOnly);
        reader_.setDevice(&buffer_);
        // The extension is tried first, the content decides when it does not match.
        reader_.setFormat(QFileInfo(path_).suffix().toLower().toLatin1());
        reader_.setAutoTransform(true);
        if (!reader_.canRead())
            refuse(QStringLiteral("%1不是可以读取的图片: %2").arg(quoted(path_), reader_.errorString()));
        jpeg_ = bytes_.startsWith(QByteArrayView("\xFF\xD8\xFF", 3));
        if (jpeg_ && jpegTruncated(bytes_))
            refuse(QStringLiteral("图片%1不完整: 文件在图像数据结束前中断").arg(quoted(path_)));

        QSize raw = reader_.size();
        if (!reader_.supportsOption(QImageIOHandler::Size)) raw = QSize(-1, -1);
        if (!raw.isValid()) {  // the format tells its size only by decoding
            decoded_ = reader_.read();
            if (decoded_.isNull()) refuse(unreadable(reader_.errorString()));
            size_ = decoded_.size();
        } else {
            // Rotated by its EXIF orientation, the picture is as wide as it is high on disk.
            turned_ = reader_.transformation() & QImageIOHandler::TransformationRotate90;
            size_ = turned_ ? raw.transposed() : raw;
        }
    }

    QString unreadable(const QString& reason) const {
        return QStringLiteral("无法读取图片%1: %2").arg(quoted(path_), reason);
    }

    // A JPEG decoded once, by libjpeg at the smallest of its scales that covers `to`, scaled once
    // to exactly `to` and then turned upright as its EXIF orientation says (mirrored, then turned a
    // quarter right, as Qt's reader does); the encoder takes its pixels as they are.
    QImage jpegPixels(const QSize& to) const {
        const QSize onDisk = turned_ ? to.transposed() : to;
        QImage image;
        try {
            image = DecodeJpeg(bytes_, onDisk);
        } catch (const std::runtime_error& e) {
            refuse(unreadable(QString::fromUtf8(e.what())));
        }
        if (onDisk.isValid() && image.size() != onDisk)
            image = image.scaled(onDisk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return TurnUpright(image, reader_.transformation());
    }

    QString path_;
    QByteArray bytes_;
    QBuffer buffer_;
    QImageReader reader_;
    QImage decoded_;
    std::unique_ptr<HeifPicture> heif_;
    QSize size_;
    bool turned_ = false;
    bool jpeg_ = false;
};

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
            const double rw = double(pw) / W, rh = double(ph) / H;
            int nw, nh;
            if (rw > rh) {
                nw = W;
                nh = qMax(1, int(double(ph) * W / pw));
            } else {
                nw = qMax(1, int(double(pw) * H / ph));
                nh = H;
            }
            const int answer = AskYesNoCancel(QStringLiteral("图片尺寸超出范围,原图[%1*%2],是否改变为[%3*%4]")
                                                  .arg(pw)
                                                  .arg(ph)
                                                  .arg(nw)
                                                  .arg(nh));
            if (answer == 2) return;
            bitmap = answer == 7 ? file.decode() : file.decode(QSize(nw, nh));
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
    if (!own.isValid()) decodePicture(bytes, path);  // says why it cannot be read
    const QRect room(0, 0, panel->width() - 4, panel->height() - 4);

    QImage surface(picture->size(), QImage::Format_RGB32);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    switch (fitCode(fit)) {
        case 0: {  // meet: the picture's proportions, centred in the room
            WinRect r = WinRect::fromQRect(room);
            MeetRect(r, fit, own.width(), own.height());
            if (r.right > r.left && r.bottom > r.top)
                painter.drawImage(r.left, r.top, decodePicture(bytes, path, r.toQRect().size()));
            break;
        }
        case 1:  // fill: stretched over the room
            if (!room.isEmpty()) painter.drawImage(0, 0, decodePicture(bytes, path, room.size()));
            break;
        case 2: {  // scroll: the panel grows to the picture, drawn at its own size
            painter.end();
            panel->resize(own);
            picture->setGeometry(panel->rect());
            surface = decodePicture(bytes, path);
            break;
        }
        default:  // own size, cut off at the right and bottom of the room
            painter.setClipRect(room);
            painter.drawImage(0, 0, decodePicture(bytes, path));
            break;
    }
    if (painter.isActive()) painter.end();
    picture->SetPicture(surface);
}
