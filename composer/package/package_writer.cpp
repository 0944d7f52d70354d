#include "composer/package/package_writer.h"

#include "common/codepage/codepage.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "common/package/entry_names.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <vector>

namespace {

[[noreturn]] void fail(const QString& text) { throw EInOutError(text.toStdString()); }

struct Source {
    QByteArray name;  // entry name, code page 936
    QString path;
};

// The entry name of child `index` (from 1) of frame `frame` (from 0); refuses anything that is not a
// plain file of the working folder before any file is opened.
QByteArray MediaEntryName(pugi::xml_node item, int frame, int index) {
    if (item.type() != pugi::node_element)
        fail(QStringLiteral("%1的第%2个子节点不是媒体项, 没有可以存入包中的文件")
                 .arg(FrameCaption(frame))
                 .arg(index));
    const QString src = GetAttrText(item, "src");
    if (src.isEmpty())
        fail(QStringLiteral("%1的%2项还没有文件 (src为空), 无法保存")
                 .arg(FrameCaption(frame))
                 .arg(QString::fromUtf8(item.name())));
    const QString fault = BareNameFault(src);
    if (!fault.isEmpty()) fail(QStringLiteral("媒体文件名“%1”不能存入包中: %2").arg(src, fault));
    try {
        return codepage::toAnsiStrict(src);
    } catch (const codepage::Unrepresentable& e) {
        fail(QStringLiteral("媒体文件名“%1”不能存入包中: %2").arg(src, QString::fromUtf8(e.what())));
    }
}

}  // namespace

namespace {

// The document entry, then every item's file in document order; all from the working folder.
std::vector<Source> MessageSources(const pugi::xml_document& doc, const QString& folder) {
    std::vector<Source> sources{{QByteArray(kDocumentFile), folder + QLatin1String(kDocumentFile)}};
    int frame = 0;
    for (const pugi::xpath_node& par : SelectFrames(doc)) {
        int index = 0;
        for (pugi::xml_node item : par.node().children()) {
            QByteArray name = MediaEntryName(item, frame, ++index);
            QString path = folder + GetAttrText(item, "src");
            sources.push_back({std::move(name), std::move(path)});
        }
        ++frame;
    }
    return sources;
}

std::string_view View(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

}  // namespace

package::Buffer BuildMessagePackage(const pugi::xml_document& doc, const QString& folder) {
    package::Writer writer;
    for (const Source& s : MessageSources(doc, folder))
        package::appendFile(writer, View(s.name), s.path, package::Links::Refuse);
    return writer.take();
}

std::uint64_t WriteMessagePackage(const pugi::xml_document& doc, const QString& folder, const QString& path) {
    // Every name is judged before the package file is made.
    const std::vector<Source> sources = MessageSources(doc, folder);
    // A package saved into the working folder (the preview's) is a file of that folder: a link
    // there was planted by someone else.
    const bool inFolder = QFileInfo(path).absolutePath() == QDir(folder).absolutePath();
    package::PackageFile out(path, inFolder ? package::Links::Refuse : package::Links::Follow);
    for (const Source& s : sources) out.addFile(View(s.name), s.path, package::Links::Refuse);
    out.commit();
    return out.size();
}

QString SizeReport(std::uint64_t packageBytes) {
    const double kilobytes = std::ceil(double(packageBytes) / 1024.0);
    return QStringLiteral("保存成功, 彩信大小:%1K").arg(qint64(kilobytes));
}
