#include "common/package/entry_names.h"

#include "common/codepage/codepage.h"
#include "common/package/package_files.h"

#include <QByteArray>

QString BareNameFault(const QString& name) { return package::bareNameFault(name); }

EntryTarget EntryFileName(std::string_view nameBytes) {
    const QByteArray bytes = QByteArray::fromRawData(nameBytes.data(), qsizetype(nameBytes.size()));
    // Code page 936 keeps ASCII byte for byte: only a name beyond it can fail to come back the same.
    const bool ascii = codepage::isAscii(bytes);
    const QString decoded = ascii ? QString::fromLatin1(bytes) : codepage::fromAnsi(bytes);
    EntryTarget target{package::fileNamePart(decoded), {}, {}};
    if (target.name.size() != decoded.size()) target.whole = decoded;
    QByteArray back;
    if (!ascii && (!codepage::toAnsiExact(decoded, back) || back != bytes))
        target.fault = QStringLiteral("名称不是有效的GBK (代码页936) 文本");
    else
        target.fault = BareNameFault(target.name);
    return target;
}

QString EntryMessage(std::string_view nameBytes, std::size_t offset, bool nameCut, const QString& why) {
    const std::string_view shown = nameCut ? nameBytes.substr(0, 64) : nameBytes;
    const QString decoded =
        codepage::fromAnsi(QByteArray::fromRawData(shown.data(), qsizetype(shown.size())));
    QString name;
    // A name may be tens of thousands of characters: copied by runs between control characters.
    name.reserve(decoded.size() + 1);
    qsizetype run = 0;
    const QChar* text = decoded.constData();
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        // The control characters (C0, DEL, C1), without a look-up per character.
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && (c < 0x7F || c > 0x9F)) continue;
        name += QStringView(decoded).mid(run, i - run);
        name += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        run = i + 1;
    }
    name += QStringView(decoded).mid(run);
    if (nameCut) name += u'…';
    return QStringLiteral("第%1字节起的条目“%2”: %3").arg(qulonglong(offset)).arg(name, why);
}
