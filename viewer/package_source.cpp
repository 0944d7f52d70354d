#include "viewer/package_source.h"

#include "composer/document/smil_document.h"
#include "common/package/package_reader.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw ViewerError(QStringLiteral("无法播放“%1”: %2").arg(path, why).toStdString());
}

}  // namespace

OpenedPackage OpenPackage(const QString& path, const QString& tempParent) {
    if (!QFileInfo::exists(path)) Fail(path, QStringLiteral("文件不存在"));
    OpenedPackage opened;
    opened.path = path;
    opened.folder = std::make_unique<QTemporaryDir>(tempParent + QStringLiteral("/Lumaret-XXXXXX"));
    if (!opened.folder->isValid())
        Fail(path, QStringLiteral("无法建立临时文件夹: ") + opened.folder->errorString());

    const UnpackResult unpacked = UnpackPackage(path, opened.mediaFolder());
    if (!unpacked) Fail(path, unpacked.error);
    try {
        const mms::MessageSource source = mms::MessageSource::folder(opened.mediaFolder(), unpacked.files);
        opened.message = mms::ReadMessage(source);
    } catch (const mms::MessageError& e) {
        Fail(path, e.text());
    }
    if (opened.message.frames.isEmpty()) {
        // The first error found says why, such as a document that is no XML.
        QString why = QStringLiteral("没有可以播放的帧");
        for (const mms::Finding& f : opened.message.findings)
            if (f.severity == mms::Severity::Error) {
                why += QStringLiteral(": %1: %2").arg(f.where, f.text);
                break;
            }
        Fail(path, why);
    }
    if (opened.message.documentEntry >= 0) opened.document = opened.message.documentName;
    return opened;
}
