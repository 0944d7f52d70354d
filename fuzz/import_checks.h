#pragma once
// What every import must give, judged by rules of this file's own: either a message naming the
// input or files under bare, distinct names that code page 936 can spell, the SMIL document first
// and alone in ending with ".smil", and output bounded by the input's size.

#include "common/message/import/message_import.h"
#include "common/program/modules.h"

#include <iconv.h>
#include <QByteArray>
#include <QSet>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace import_fuzz {

inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "import broke a rule: %s\n", what);
    std::abort();
}

// Stops the target at once when the MIME module does not load: every MIME input would then get
// the module's error, and the target would pass without reaching the reader.
inline void requireMimeModule(const char* target) {
    QString error;
    if (program::ResolveModule("message_mime", "ReadMimeMessage", error)) return;
    std::fprintf(stderr, "%s: %s\n", target, error.toLocal8Bit().constData());
    std::exit(1);
}

inline bool spelledInCp936(const QString& name) {
    static const iconv_t cd = iconv_open("CP936", "UTF-8");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in = name.toStdString();
    std::string out(in.size() * 2 + 8, '\0');
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    return iconv(cd, &src, &srcLeft, &dst, &dstLeft) != std::size_t(-1);
}

inline void judgeName(const QString& name) {
    check(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."), "an empty or dot name");
    check(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':'), "a name with a folder part");
    check(name.toUtf8().size() <= 255, "a name over 255 bytes");
    for (QChar c : name) check(c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F), "a control character");
    check(spelledInCp936(name), "a name code page 936 cannot spell");
}

// The rules for what the import of `size` bytes, named `label` in messages, gave.
inline void judge(const message_import::ImportedMessage& m, const QString& label, size_t size) {
    if (!m) {
        check(m.error.startsWith(label + QStringLiteral(": ")) && m.error.size() > label.size() + 2,
              "an error that does not name the input and the fault");
        check(m.files.empty(), "files besides an error");
        return;
    }
    check(!m.files.empty(), "a message without files");
    QSet<QString> seen;
    qint64 total = 0;
    for (std::size_t i = 0; i < m.files.size(); ++i) {
        const QString& name = m.files[i].name;
        judgeName(name);
        check(!seen.contains(name.toLower()), "two files of one name");
        seen.insert(name.toLower());
        const bool smil = name.endsWith(QLatin1String(".smil"), Qt::CaseInsensitive);
        check(smil == (m.hasSmil && i == 0), "a .smil file that is not the document, or a document that is not");
        total += m.files[i].bytes.size();
    }
    // Texts grow at most fourfold into GB18030; a rewritten src may name a longer file.
    check(total <= 64 * qint64(size) + 4096, "output out of proportion to the input");
}

inline int run(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString label = QStringLiteral("in.bin");
    judge(message_import::ImportMessageBytes(bytes, label), label, size);
    return 0;
}

}  // namespace import_fuzz
