/*
 * Shows control characters and the Unicode line and paragraph separators as backslash escapes,
 * scanning first so that text without them is returned unchanged.
 */
#include "common/codepage/escaped_text.h"

namespace {

bool needsEscape(char16_t c, LineBreaks breaks) {
    // Kept exempts only LF and CR; U+2028 and U+2029 are still escaped.
    if (breaks == LineBreaks::Kept && (c == u'\n' || c == u'\r')) return false;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString EscapeControls(const QString& text, LineBreaks breaks) {
    qsizetype first = 0;
    while (first < text.size() && !needsEscape(text[first].unicode(), breaks)) ++first;
    if (first == text.size()) return text;
    QString out = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!needsEscape(c, breaks))
            out += QChar(c);
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c <= 0xFF)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}
