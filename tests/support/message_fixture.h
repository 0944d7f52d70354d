#pragma once
// Messages to present: one made as the editor makes it (frames from the palette's layouts, packed by
// the editor's writer) and packages laid out by hand for documents made elsewhere.

#include "common/package/package_files.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/package/package_writer.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <utility>
#include <vector>

// A picture file of one colour.
inline QByteArray SolidPicture(QSize size, QColor color, const char* format = "JPG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    return bytes;
}

// A message in a working folder of its own, built with the editor's layouts.
class EditorMessage {
public:
    // The template with root-layout as the editor's global properties write it.
    explicit EditorMessage(QSize size = {240, 320}) {
        EXPECT_TRUE(dir_.isValid());
        media_.folder = folder();
        media_.placeholder = ReadAll(QStringLiteral(RESOURCES_DIR "/pictures/nopic.jpg"));
        LoadDocument(doc, QStringLiteral(RESOURCES_DIR "/smil.tpl"));
        const std::pair<const char*, QString> root[] = {{"width", QString::number(size.width())},
                                                        {"height", QString::number(size.height())},
                                                        {"background-color", QStringLiteral("#FFFFFF")},
                                                        {"color", QStringLiteral("#FF000008")},
                                                        {"font-size", QStringLiteral("8")},
                                                        {"font-family", QStringLiteral("Tahoma")},
                                                        {"font-style", QString()},
                                                        {"font-variant", QString()},
                                                        {"font-weight", QString()}};
        for (const auto& [name, value] : root) setRoot(name, value);
    }

    QString folder() const { return dir_.path() + QStringLiteral("/"); }
    pugi::xml_node rootLayout() { return SelectNode(doc.document_element(), "//head/layout/root-layout"); }
    void setRoot(const char* name, const QString& value) { SetAttrText(rootLayout(), name, value); }
    void setRegion(const QString& id, const char* name, const QString& value) {
        pugi::xml_node region = FindRegion(doc, id);
        ASSERT_TRUE(region) << id.toStdString();
        SetAttrText(region, name, value);
    }

    // Appends a frame of the palette's layout `layout`, numbered as the editor numbers new frames.
    // A video gets the file "idN_video.3gp" (bytes no player can play) so that the package holds it.
    pugi::xml_node addFrame(const char* layout, const QString& dur = QStringLiteral("5s")) {
        const FrameLayout* l = FindFrameLayout(QString::fromLatin1(layout));
        EXPECT_NE(l, nullptr) << layout;
        ++frames_;
        pugi::xml_node par = AddFrame(doc, *l, dur, -1, frames_, media_);
        for (pugi::xml_node item : par.children("video")) {
            const QString src = GetAttrText(item, "region") + QStringLiteral(".3gp");
            SetAttrText(item, "src", src);
            WriteFile(folder() + src, "not a video");
        }
        return par;
    }
    // Replaces every picture of the message with `bytes`.
    void setPictures(const QByteArray& bytes) {
        for (const pugi::xpath_node& img : doc.select_nodes("//body/par/img"))
            WriteFile(folder() + GetAttrText(img.node(), "src"), bytes);
    }

    // Commits the document and writes the package at `path`, as the editor saves.
    void pack(const QString& path) {
        WriteTextFile(SerializeDocument(doc), folder() + QLatin1String(kDocumentFile));
        const package::Buffer bytes = BuildMessagePackage(doc, folder());
        package::writePackageFile(path, {bytes.data(), bytes.size()});
    }

    SmilDocument doc;

private:
    QTemporaryDir dir_;
    StartingMedia media_;
    int frames_ = 0;
};

// A document made elsewhere, with its media, packed as the package assembler would.
inline void WriteRawPackage(const QString& path, const QByteArray& smil,
                            const std::vector<std::pair<QByteArray, QByteArray>>& media,
                            const QByteArray& documentName = "smil.smil") {
    package::Writer writer;
    writer.add({documentName.constData(), std::size_t(documentName.size())},
               {smil.constData(), std::size_t(smil.size())});
    for (const auto& [name, bytes] : media)
        writer.add({name.constData(), std::size_t(name.size())},
                   {bytes.constData(), std::size_t(bytes.size())});
    package::writePackageFile(path, writer.bytes());
}

// A silent mono 8-bit WAV clip of 1,000 samples a second lasting `ms` milliseconds: small enough
// for a test's package, exact to the millisecond.
inline QByteArray SilentWav(int ms) {
    const quint32 data = quint32(ms), rate = 1000;
    QByteArray b;
    const auto u32 = [&b](quint32 v) { for (int i = 0; i < 4; ++i) b += char(v >> (8 * i)); };
    const auto u16 = [&b](quint16 v) { b += char(v & 0xFF); b += char(v >> 8); };
    b += "RIFF";
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    b += "data";
    u32(data);
    b += QByteArray(int(data), char(0x80));  // silence in 8-bit samples
    return b;
}

// Colours compared with the room that JPEG and anti-aliasing need.
inline bool Near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
