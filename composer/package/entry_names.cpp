#include "composer/package/entry_names.h"

#include "common/codepage/codepage.h"
#include "common/package/package_files.h"

#include <QByteArray>
#include <algorithm>

QString BareNameFault(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("文件名为空");
    if (name == u"." || name == u"..") return QStringLiteral("“%1”不是文件名").arg(name);
    if (package::fileNamePart(name) != name)
        return QStringLiteral("含有路径 (“/”、“\\”或“:”), 只能是编辑文件夹中的文件名");
    // Longer names fail on every common Linux file system; say so instead of the system's error.
    if (name.toUtf8().size() > 255) return QStringLiteral("文件名太长 (超过255字节)");
    for (QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("含有控制字符 (U+%1)").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
    return {};
}

EntryTarget EntryFileName(std::string_view nameBytes) {
    const QByteArray bytes = QByteArray::fromRawData(nameBytes.data(), qsizetype(nameBytes.size()));
    const QString decoded = codepage::fromAnsi(bytes);
    EntryTarget target{package::fileNamePart(decoded), {}};
    if (codepage::toAnsi(decoded) != bytes)
        target.fault = QStringLiteral("名称不是有效的GBK (代码页936) 文本");
    else
        target.fault = BareNameFault(target.name);
    return target;
}
