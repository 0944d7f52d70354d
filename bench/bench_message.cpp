/*
 * Makes the same message twice, on disk and in memory: each media file is written as its element
 * joins the body text, the finished text is loaded into the document, and the document file is
 * then written from that loaded document.
 */
#include "bench/bench_message.h"

#include "common/codepage/codepage.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace {

// Must be even: files go two to a par, and an odd count would leave the last par element open.
constexpr int kFiles = 200;
constexpr qint64 kTotal = 50LL * 1024 * 1024;

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

}  // namespace

QStringList WriteBenchMessage(const QString& folder, SmilDocument& doc) {
    QDir().mkpath(folder);
    QStringList files{QLatin1String(kDocumentFile)};
    QString pars;
    for (int i = 0; i < kFiles; ++i) {
        // Sizes from a half to one and a half of the average, as pictures and clips vary.
        const qint64 size = kTotal / kFiles / 2 + (kTotal / kFiles) * (i % 11) / 10;
        // Files 0 and 1 become id1_img1.jpg and id1_img2.jpg, the two pictures of the first par;
        // file 199 becomes id100_img2.jpg.
        const QString name = QStringLiteral("id%1_%2.jpg")
                                 .arg(i / 2 + 1)
                                 .arg(i % 2 ? QStringLiteral("img2") : QStringLiteral("img1"));
        QByteArray bytes(size, Qt::Uninitialized);
        // As 31 is odd, the pattern passes through all 256 byte values before it repeats.
        for (qint64 j = 0; j < size; ++j) bytes[j] = char((j * 31 + i) & 0xFF);
        put(folder + name, bytes);
        files << name;
        if (i % 2 == 0) pars += QStringLiteral("<par dur=\"5s\">");
        pars += QStringLiteral("<img src=\"%1\" region=\"%2\"/>").arg(name, name.chopped(4));
        if (i % 2 == 1) pars += QStringLiteral("</par>");
    }
    LoadDocumentText(
        doc,
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><smil><head><layout><root-layout/>"
                       "</layout></head><body>%1</body></smil>")
            .arg(pars),
        QStringLiteral("bench"));
    put(folder + QLatin1String(kDocumentFile), codepage::toAnsi(SerializeDocument(doc)));
    return files;
}
