/*
 * Chooses the file name of each part of a message. A proposed name is first cleaned to a bare one,
 * then given an ending that agrees with the part's type, and last made unique among the names
 * handed out before. Each step that adds to a name cuts the stem and not the ending, so the byte
 * limit holds throughout. One PartNames object must serve the whole message, since uniqueness
 * rests on the names it remembers.
 */
#include "common/message/import/part_names.h"

#include "common/codepage/codepage.h"
#include "common/codepage/html_text.h"
#include "common/package/package_files.h"

#include <QStringList>
#include <QUrl>

namespace message_import {

namespace {

constexpr qsizetype kMaxNameBytes = 255;

// Splits "name.ext" into "name" and ".ext"; a name without a dot has no extension.
std::pair<QString, QString> splitExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place starts no extension, nor does one whose ending is over 10 characters
    // with the dot: "notes.attachment" has 11 and stays whole.
    if (dot <= 0 || name.size() - dot > 10) return {name, {}};
    return {name.left(dot), name.mid(dot)};
}

// Cuts `stem` so that stem + tail fits kMaxNameBytes bytes of UTF-8, never inside a surrogate pair.
QString fit(QString stem, const QString& tail) {
    // The limit counts UTF-8 bytes, not characters: ".jpg" leaves 251 bytes, room for 83
    // characters of three bytes each.
    const qsizetype room = kMaxNameBytes - tail.toUtf8().size();
    while (!stem.isEmpty() && stem.toUtf8().size() > room) {
        stem.chop(1);
        // A high surrogate now at the end has just lost its low half, so it goes too.
        if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    }
    return stem + tail;
}

}  // namespace

QString ExtensionFor(const QString& contentType) {
    static const struct {
        const char* type;
        const char* extension;
    } known[] = {
        {"text/plain", ".txt"},        {"application/smil", ".smil"},   {"image/jpeg", ".jpg"},
        {"image/jpg", ".jpg"},         {"image/gif", ".gif"},           {"image/png", ".png"},
        {"image/vnd.wap.wbmp", ".wbmp"}, {"image/bmp", ".bmp"},         {"image/webp", ".webp"},
        {"audio/amr", ".amr"},         {"audio/amr-wb", ".awb"},        {"audio/mpeg", ".mp3"},
        {"audio/mp3", ".mp3"},         {"audio/mp4", ".m4a"},           {"audio/aac", ".aac"},
        {"audio/midi", ".mid"},        {"audio/mid", ".mid"},           {"audio/sp-midi", ".mid"},
        {"audio/x-wav", ".wav"},       {"audio/wav", ".wav"},           {"audio/3gpp", ".3gp"},
        {"video/3gpp", ".3gp"},        {"video/3gpp2", ".3g2"},         {"video/mp4", ".mp4"},
        {"text/x-vcard", ".vcf"},      {"text/vcard", ".vcf"},          {"text/x-vcalendar", ".vcs"},
        {"text/html", ".html"},        {"message/rfc822", ".eml"},      {"text/calendar", ".ics"},
        {"video/quicktime", ".mov"},   {"video/x-msvideo", ".avi"},     {"video/avi", ".avi"},
        {"video/x-ms-wmv", ".wmv"},    {"video/x-ms-asf", ".asf"},      {"video/webm", ".webm"},
        {"video/x-matroska", ".mkv"},  {"video/mpeg", ".mpg"},          {"video/mp2t", ".ts"},
        {"video/x-flv", ".flv"},       {"application/vnd.rn-realmedia", ".rm"},
        {"video/vnd.rn-realvideo", ".rm"},
    };
    // The comparison is exact, so the type must come in lower case: "image/JPEG" would get ".bin".
    for (const auto& k : known)
        if (contentType == QLatin1String(k.type)) return QString::fromLatin1(k.extension);
    return QStringLiteral(".bin");
}

QString SafeFileName(const QString& wanted) {
    QString name = wanted.trimmed();
    // Escapes are decoded before the folder part is cut, so that an escaped slash counts as one:
    // "a%2Fb.jpg" ends as "b.jpg".
    if (name.contains(u'%')) name = QUrl::fromPercentEncoding(name.toUtf8());
    name = package::fileNamePart(name);
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            // The pair is tested as one character and becomes a single "_"; the increment steps
            // over its low half.
            const QString pair = name.mid(i++, 2);
            out += codepage::isRepresentable(pair) ? pair : QStringLiteral("_");
            continue;
        }
        // A surrogate that reaches this test has no partner. ASCII characters skip the code page
        // check.
        const bool bad = c.category() == QChar::Other_Control || c.isSurrogate() ||
                         QStringLiteral("*?\"<>|").contains(c) ||
                         (c.unicode() >= 0x80 && !codepage::isRepresentable(QString(c)));
        out += bad ? QChar(u'_') : c;
    }
    while (!out.isEmpty() && (out.front() == u'.' || out.front().isSpace())) out.remove(0, 1);
    while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
    // Splitting after the trimming lets the cut shorten only the stem.
    const auto [stem, extension] = splitExtension(out);
    out = fit(stem, extension);
    // A name that still breaks the rule comes back empty, which makes `take` try its next
    // candidate.
    return package::bareNameFault(out).isEmpty() ? out : QString();
}

QString PartNames::take(const QStringList& candidates, int number, const QString& contentType, Ending ending,
                        const QString& charset) {
    QString name;
    for (const QString& candidate : candidates)
        if (name = SafeFileName(candidate); !name.isEmpty()) break;
    if (name.isEmpty()) name = QStringLiteral("part%1").arg(number);
    auto isSmil = [](const QString& n) { return n.endsWith(QLatin1String(".smil"), Qt::CaseInsensitive); };
    if (ending == Ending::Smil) {
        // The old ending is kept in front: "page.xml" becomes "page.xml.smil".
        if (!isSmil(name)) name = fit(name, QStringLiteral(".smil"));
    } else {
        if (splitExtension(name).second.isEmpty()) name = fit(name, ExtensionFor(contentType));
        // This must follow the step above, which can itself add ".smil": a nameless
        // application/smil part 3 becomes "part3.smil" and then "part3.smil.xml".
        if (isSmil(name)) name = fit(name, QStringLiteral(".xml"));
        // Texts are told from one another by their ending: a part is HTML by its type alone.
        const auto [stem, extension] = splitExtension(name);
        const bool html = codepage::isHtmlName(extension);
        // With the charset shift_jis "page.html" becomes "page.shift_jis.html"; without one it
        // stays, while "page.doc" becomes "page.html".
        if (contentType == u"text/html" && (!html || !charset.isEmpty()))
            name = fit(stem, (charset.isEmpty() ? QString() : u'.' + charset) + QStringLiteral(".html"));
        else if (contentType == u"text/plain" && html)
            name = fit(stem, QStringLiteral(".txt"));
    }
    return takeUnique(name);
}

QString PartNames::takeUnique(const QString& name) {
    // Three requests for "a.jpg" give "a.jpg", "a_2.jpg" and "a_3.jpg". Each numbered name is
    // checked as well, because another part may have asked for "a_2.jpg" itself.
    const auto [stem, extension] = splitExtension(name);
    const QString key = name.toLower();
    QString unique = name;
    // Counting on from the last suffix this name got keeps a thousand parts of one name linear.
    int n = nextSuffix_.value(key, 2);
    while (taken_.contains(unique.toLower())) unique = fit(stem, QStringLiteral("_%1").arg(n++) + extension);
    // Stored under the wanted name, not the one given, so the next request for it resumes at this
    // number.
    nextSuffix_.insert(key, n);
    taken_.insert(unique.toLower());
    return unique;
}

}  // namespace message_import
