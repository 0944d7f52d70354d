/*
 * Decodes the code page 936 name bytes of package entries, either into a checked file name for the
 * working folder or into readable text for a message.
 */
#include "common/package/entry_names.h"

#include "common/codepage/codepage.h"
#include "common/package/package_files.h"

#include <QByteArray>

QString BareNameFault(const QString& name) { return package::bareNameFault(name); }

EntryTarget EntryFileName(std::string_view nameBytes) {
    // Borrows the caller's bytes without copying, so it must not outlive them.
    const QByteArray bytes = QByteArray::fromRawData(nameBytes.data(), qsizetype(nameBytes.size()));
    const QString decoded = codepage::fromAnsi(bytes);
    EntryTarget target{package::fileNamePart(decoded), {}, {}};
    if (target.name.size() != decoded.size()) target.whole = decoded;
    // Encoding back exposes invalid bytes, since they do not return unchanged.
    if (codepage::toAnsi(decoded) != bytes)
        target.fault = QStringLiteral("名称不是有效的GBK (代码页936) 文本");
    else
        target.fault = BareNameFault(target.name);
    return target;
}

QString EntryMessage(std::string_view nameBytes, std::size_t offset, bool nameCut, const QString& why) {
    const std::string_view shown = nameCut ? nameBytes.substr(0, 64) : nameBytes;
    QString name;
    for (QChar c : codepage::fromAnsi(QByteArray(shown.data(), qsizetype(shown.size()))))
        name += c.category() == QChar::Other_Control
                    ? QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'))
                    : QString(c);
    if (nameCut) name += u'…';
    // Name and reason go in together, so a "%3" inside the name is not taken for a placeholder.
    return QStringLiteral("第%1字节起的条目“%2”: %3").arg(qulonglong(offset)).arg(name, why);
}
