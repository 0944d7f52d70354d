#include "common/message/import/part_texts.h"

#include "common/codepage/codepage.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace message_import {

namespace {

// Text with no trustworthy declaration: a byte-order mark, else UTF-8 when the bytes are valid
// UTF-8, else GB18030 (what Chinese phones and gateways send undeclared).
QString byContent(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF"))
        return codepage::decodeText(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? codepage::decodeText(bytes) : text;
}

QString utf16(const QByteArray& bytes, bool littleEndian) {
    QString out;
    codepage::decodeAs(bytes, littleEndian ? "UTF-16LE" : "UTF-16BE", out);
    return out;
}

// Without a mark: little-endian when ASCII's zero bytes stand at odd offsets and never at even ones.
bool looksLittleEndian(const QByteArray& bytes) {
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        even += bytes[i] == '\0';
        odd += bytes[i + 1] == '\0';
    }
    return odd > 0 && even == 0;
}

}  // namespace

std::optional<QString> DecodeCharset(const QByteArray& bytes, const QString& charset) {
    const QString name = charset.trimmed().toLower();
    if (name.isEmpty() || name == u"*") return byContent(bytes);
    if (name == u"us-ascii" || name == u"ascii") {
        for (char c : bytes)
            if (quint8(c) >= 0x80) return byContent(bytes);  // mislabelled: common from gateways
        return QString::fromLatin1(bytes);
    }
    if (name == u"utf-8" || name == u"utf8") {
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        return QString::fromUtf8(body);
    }
    if (name == u"utf-16" || name == u"iso-10646-ucs-2" || name == u"ucs-2") {
        if (bytes.startsWith("\xFF\xFE")) return utf16(bytes.mid(2), true);
        if (bytes.startsWith("\xFE\xFF")) return utf16(bytes.mid(2), false);
        return utf16(bytes, looksLittleEndian(bytes));
    }
    if (name == u"utf-16le" || name == u"utf-16be") {
        const bool little = name.endsWith(u"le");
        const QByteArray mark = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        return utf16(bytes.startsWith(mark) ? bytes.mid(2) : bytes, little);
    }
    // GB2312 and GBK labels often cover GBK characters beyond them; GB18030 reads both the same.
    for (const char* gb : {"gb2312", "gbk", "cp936", "x-gbk", "euc-cn", "gb18030"})
        if (name == QLatin1String(gb)) return codepage::decodeText(bytes);
    // Only plain names reach the converter: a suffix such as "//IGNORE" would change how it works.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9][a-z0-9._:-]{0,39}$"));
    if (!plain.match(name).hasMatch()) return std::nullopt;
    QString text;
    if (!codepage::decodeAs(bytes, name.toLatin1().constData(), text)) return std::nullopt;
    return text;
}

}  // namespace message_import
