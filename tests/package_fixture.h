#pragma once
// A message made straight in the document, its media files in the working folder, and helpers to
// look inside packages.

#include "SmilDocument.h"
#include "UnitLibEditor.h"
#include "codepage.h"
#include "editor_fixture.h"
#include "package_format.h"

#include <QDir>
#include <QFile>
#include <ostream>
#include <utility>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// An entry as bytes: name and content.
using RawEntry = std::pair<QByteArray, QByteArray>;

// The entries of a package; a walk error fails the test.
inline std::vector<RawEntry> EntriesOf(const QByteArray& bytes) {
    const package::Contents c = package::walk({bytes.constData(), std::size_t(bytes.size())});
    EXPECT_FALSE(c.error) << package::describe(c.error);
    std::vector<RawEntry> out;
    for (const package::Entry& e : c.entries)
        out.emplace_back(QByteArray(e.name.data(), qsizetype(e.name.size())),
                         QByteArray(e.content.data(), qsizetype(e.content.size())));
    return out;
}

// Entry bytes laid out by hand, so that tests can also write what no writer would.
inline QByteArray RawEntryBytes(const QByteArray& name, const QByteArray& content, quint32 length) {
    QByteArray out = name;
    out += '\0';
    for (int i = 0; i < 4; ++i) out += char((length >> (8 * i)) & 0xFF);
    return out + content;
}
inline QByteArray RawEntryBytes(const QByteArray& name, const QByteArray& content) {
    return RawEntryBytes(name, content, quint32(content.size()));
}

// Bytes that exercise every value, zeros included.
inline QByteArray Binary(int size, int seed = 0) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class PackageTest : public EditorTest {
protected:
    // Loads a document whose body holds `pars` (the markup of its par elements) and commits it.
    void UseDocument(const QString& pars) {
        LoadDocumentText(form->xdoc,
                         QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<smil><head><layout>"
                                        "<root-layout width=\"240\" height=\"320\"/></layout></head>"
                                        "<body>%1</body></smil>")
                             .arg(pars),
                         QStringLiteral("test"));
        form->CommitDocument();
    }
    // A path outside the working folder for packages; its folder exists.
    QString outPath(const QString& name) const {
        QDir().mkpath(appPath() + QStringLiteral("输出 包"));
        return appPath() + QStringLiteral("输出 包/") + name;
    }
    QByteArray gbk(const QString& text) const { return codepage::toAnsi(text); }
};
