#include "viewer/package_source.h"

#include "composer/document/smil_document.h"
#include "composer/package/package_reader.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw ViewerError(QStringLiteral("无法播放“%1”: %2").arg(path, why).toStdString());
}

// The document's entry: "smil.smil", else the first "*.smil" in package order.
QString DocumentEntry(const QStringList& files) {
    if (files.contains(QStringLiteral("smil.smil"))) return QStringLiteral("smil.smil");
    for (const QString& name : files)
        if (name.endsWith(QLatin1String(".smil"), Qt::CaseInsensitive)) return name;
    return {};
}

}  // namespace

OpenedPackage OpenPackage(const QString& path, const presentation::ClipLength& clipLength,
                          const QString& tempParent) {
    if (!QFileInfo::exists(path)) Fail(path, QStringLiteral("文件不存在"));
    OpenedPackage opened;
    opened.path = path;
    opened.folder = std::make_unique<QTemporaryDir>(tempParent + QStringLiteral("/Lumaret-XXXXXX"));
    if (!opened.folder->isValid())
        Fail(path, QStringLiteral("无法建立临时文件夹: ") + opened.folder->errorString());
    opened.removal = std::make_unique<program::RemovedOnSignal>(opened.folder->path());

    const UnpackResult unpacked = UnpackPackage(path, opened.mediaFolder());
    if (!unpacked) Fail(path, unpacked.error);
    opened.document = DocumentEntry(unpacked.files);
    if (opened.document.isEmpty()) Fail(path, QStringLiteral("包中没有SMIL文档 (smil.smil或*.smil)"));

    QFile file(opened.mediaFolder() + opened.document);
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, QStringLiteral("无法读取“%1”: %2").arg(opened.document, file.errorString()));
    SmilDocument doc;
    try {
        LoadDocumentText(doc, DecodeDocument(file.readAll()), opened.document);
    } catch (const EDocumentError& e) {
        Fail(path, QString::fromUtf8(e.what()));
    }
    opened.message = presentation::ReadMessage(doc, opened.mediaFolder(), clipLength);
    return opened;
}
