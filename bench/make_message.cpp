// Packs a message as the editor makes it, the palette's layouts in turn, 5 s a frame, for the
// viewer's benchmarks: bench_make_message <package.tms> [frames, default 20] [audio clip | --photo JPEG]
// With an audio clip, every frame plays it; with a photo, every frame is a picture over a text, the
// picture a copy of the photo of its own: its bytes differ by a comment, so that no copy is taken
// for another.

#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/package/package_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// The JPEG `photo` with a comment segment naming `number` after its start mark.
QByteArray numberedCopy(const QByteArray& photo, int number) {
    const QByteArray text = "copy " + QByteArray::number(number);
    const int length = int(text.size()) + 2;
    QByteArray segment("\xFF\xFE");
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return photo.left(2) + segment + text + photo.mid(2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int frames = argc > 2 ? std::atoi(argv[2]) : 20;
    const bool photos = argc == 5 && std::strcmp(argv[3], "--photo") == 0;
    if (argc < 2 || (argc > 4 && !photos) || frames < 1) {
        std::fprintf(stderr,
                     "usage: bench_make_message <package.tms> [frames] [audio clip | --photo JPEG]\n");
        return 2;
    }
    try {
        QTemporaryDir work;
        StartingMedia media;
        media.folder = work.path() + u'/';
        QFile placeholder(QStringLiteral(RESOURCES_DIR "/pictures/nopic.jpg"));
        if (!placeholder.open(QIODevice::ReadOnly)) throw EInOutError("cannot read the placeholder picture");
        media.placeholder = placeholder.readAll();

        SmilDocument doc;
        LoadDocument(doc, QStringLiteral(RESOURCES_DIR "/smil.tpl"));
        const pugi::xml_node root = SelectNode(doc.document_element(), "//head/layout/root-layout");
        SetAttrText(root, "width", QStringLiteral("240"));
        SetAttrText(root, "height", QStringLiteral("320"));
        SetAttrText(root, "background-color", QStringLiteral("#FFFFFF"));
        SetAttrText(root, "color", QStringLiteral("#FF000008"));
        SetAttrText(root, "font-size", QStringLiteral("8"));
        SetAttrText(root, "font-family", QStringLiteral("Tahoma"));
        QString audio;
        QByteArray photo;
        if (photos) {
            QFile file(QString::fromLocal8Bit(argv[4]));
            if (!file.open(QIODevice::ReadOnly)) throw EInOutError("cannot read the photo");
            photo = file.readAll();
        } else if (argc > 3) {
            const QString from = QString::fromLocal8Bit(argv[3]);
            audio = QFileInfo(from).fileName();
            if (!QFile::copy(from, media.folder + audio)) throw EInOutError("cannot copy the audio clip");
        }
        const std::vector<FrameLayout>& layouts = FrameLayouts();
        for (int number = 1; number <= frames; ++number) {
            const FrameLayout& layout = photos ? *FindFrameLayout(QStringLiteral("ImgImgtext"))
                                               : layouts[std::size_t(number - 1) % layouts.size()];
            pugi::xml_node par = AddFrame(doc, layout, QStringLiteral("5s"), -1, number, media);
            for (pugi::xml_node img : par.children("img"))
                if (photos)
                    WriteBytesFile(numberedCopy(photo, number), media.folder + GetAttrText(img, "src"));
            // A video slot needs a file to be packed; no player is asked to play it.
            for (pugi::xml_node video : par.children("video")) {
                const QString src = GetAttrText(video, "region") + QStringLiteral(".3gp");
                SetAttrText(video, "src", src);
                WriteBytesFile(QByteArray(4096, '\0'), media.folder + src);
            }
            if (!audio.isEmpty()) SetAttrText(par.append_child("audio"), "src", audio);
        }
        WriteTextFile(SerializeDocument(doc), media.folder + QLatin1String(kDocumentFile));
        const package::Buffer bytes = BuildMessagePackage(doc, media.folder);
        package::writePackageFile(QString::fromLocal8Bit(argv[1]), {bytes.data(), bytes.size()});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
