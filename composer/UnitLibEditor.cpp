#include "composer/UnitLibEditor.h"

#include "common/codepage/codepage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
    throw EInOutError(QStringLiteral("%1“%2”失败: %3").arg(what, path, reason).toStdString());
}
}  // namespace

void WriteBytesFile(const QByteArray& bytes, const QString& path) {
    // Written beside the old file and renamed over it: a failure leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail(QStringLiteral("写入文件"), path, file.errorString());
    if (file.write(bytes) != bytes.size()) fail(QStringLiteral("写入文件"), path, file.errorString());
    if (!file.commit()) fail(QStringLiteral("写入文件"), path, file.errorString());
}

void WriteTextFile(const QString& content, const QString& path) {
    WriteBytesFile(codepage::encodeText(content), path);
}

QString ReadTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("读取文件"), path, file.errorString());
    QString text = codepage::decodeText(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void EmptyFolder(const QString& folder) {
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(f.absoluteFilePath());
}

QString GetAttrText(pugi::xml_node element, const char* name) {
    return QString::fromUtf8(element.attribute(name).value());
}

void SetAttrText(pugi::xml_node element, const char* name, const QString& value) {
    pugi::xml_attribute a = element.attribute(name);
    if (!a) a = element.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}
