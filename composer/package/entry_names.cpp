/*
 * Turns the raw name bytes of a package entry into a bare file name and a fault text, which stays
 * empty for a usable name.
 */
#include "composer/package/entry_names.h"

#include "common/codepage/codepage.h"
#include "common/package/package_files.h"

#include <QByteArray>

QString BareNameFault(const QString& name) { return package::bareNameFault(name); }

EntryTarget EntryFileName(std::string_view nameBytes) {
    const QByteArray bytes = QByteArray::fromRawData(nameBytes.data(), qsizetype(nameBytes.size()));
    const QString decoded = codepage::fromAnsi(bytes);
    EntryTarget target{package::fileNamePart(decoded), {}};
    // Bytes that do not come back unchanged from decoding and re-encoding are refused.
    if (codepage::toAnsi(decoded) != bytes)
        target.fault = QStringLiteral("名称不是有效的GBK (代码页936) 文本");
    else
        target.fault = BareNameFault(target.name);
    return target;
}
