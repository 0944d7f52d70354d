/*
 * Turns the raw bytes of headers and texts into QString by the character set they declare, and
 * falls back to the undeclared rule when a header names an unknown one. Header decoding walks the
 * encoded words from left to right and gathers bytes until the set changes or plain text
 * intervenes. The code relies on an empty set name always giving a value, as it dereferences that
 * result unchecked.
 */
#include "common/message/import/part_texts.h"

#include "common/codepage/html_text.h"
#include "common/codepage/received_text.h"

#include <QRegularExpression>

namespace message_import {

std::optional<QString> DecodeCharset(const QByteArray& bytes, const QString& charset) {
    return codepage::decodeCharset(bytes, charset);
}

QString DecodeHeaderText(const QByteArray& raw) {
    // Unfolded: a line break before a blank is no part of the value.
    QByteArray value = raw;
    value.replace("\r\n", "\n");
    static const QRegularExpression fold(QStringLiteral("\n(?=[ \t])"));
    // Latin-1 maps each byte to one character, so toLatin1 below gives back the raw bytes for
    // decoding.
    const QString unfolded = QString::fromLatin1(value).remove(fold).trimmed();
    static const QRegularExpression word(
        QStringLiteral(R"(=\?([^?\s*]+)(?:\*[^?\s]*)?\?([BbQq])\?([^?\s]*)\?=)"));
    QString out;
    QString charset;     // of the words read but not yet decoded
    QByteArray pending;  // their bytes
    qsizetype last = 0;
    const auto flushWords = [&] {
        if (!pending.isEmpty() || !charset.isEmpty())
            out += DecodeCharset(pending, charset).value_or(DecodeCharset(pending, {}).value());
        pending.clear();
        charset.clear();
    };
    for (auto it = word.globalMatch(unfolded); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString between = unfolded.mid(last, m.capturedStart() - last);
        // Only blanks lie between this word and the one before.
        const bool adjacent = last > 0 && between.trimmed().isEmpty();
        const QString set = m.captured(1).toLower();
        // A UTF-8 character split as C3 in one word and A9 in the next is decoded whole, because
        // neighbours of one set share `pending`.
        if (!adjacent || set != charset) {
            flushWords();
            // Blanks between two encoded words are no part of the text.
            if (!adjacent) out += *DecodeCharset(between.toLatin1(), {});
        }
        charset = set;
        const QByteArray encoded = m.captured(3).toLatin1();
        if (m.captured(2).compare(u"b", Qt::CaseInsensitive) == 0) {
            pending += QByteArray::fromBase64(encoded);
        } else {
            QByteArray q = encoded;
            // Done before the "=" escapes are decoded, so that an underscore written as "=5F"
            // survives.
            q.replace('_', ' ');
            pending += QByteArray::fromPercentEncoding(q, '=');
        }
        last = m.capturedEnd();
    }
    // The last words have no successor to flush them, and must come before the trailing text.
    flushWords();
    out += *DecodeCharset(unfolded.mid(last).toLatin1(), {});
    return out;
}

QString HtmlNameCharset(const QByteArray& bytes, const QString& charset) {
    const QString name = charset.trimmed().toLower();
    if (name.isEmpty() || !codepage::htmlDeclaredCharset(bytes).isEmpty()) return {};
    const std::optional<QString> declared = DecodeCharset(bytes, name);
    // Pure ASCII, for one, usually reads the same both ways and needs no set in its name.
    if (!declared || *declared == *DecodeCharset(bytes, {})) return {};
    // Only a name that stays a plain file-name piece.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9][a-z0-9_-]{0,39}$"));
    return plain.match(name).hasMatch() ? name : QString();
}

}  // namespace message_import
