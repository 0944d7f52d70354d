#pragma once
// A message made straight in the document, its media files in the working folder, and helpers to
// look inside packages.

#include "common/codepage/codepage.h"
#include "composer/UnitLibEditor.h"
#include "composer/document/smil_document.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/package_entries.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>

// Bytes that exercise every value, zeros included.
inline QByteArray Binary(int size, int seed = 0) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

class PackageTest : public EditorTest {
protected:
    // Loads a document whose body holds `pars` (the markup of its par elements) and whose layout
    // holds `regions`, and commits it.
    void UseDocument(const QString& pars, const QString& regions = QString()) {
        LoadDocumentText(form->xdoc,
                         QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<smil><head><layout>"
                                        "<root-layout width=\"240\" height=\"320\"/>%2</layout></head>"
                                        "<body>%1</body></smil>")
                             .arg(pars, regions),
                         QStringLiteral("test"));
        CommitDocument(*form);
    }
    // A path outside the working folder for packages; its folder exists.
    QString outPath(const QString& name) const {
        QDir().mkpath(appPath() + QStringLiteral("输出 包"));
        return appPath() + QStringLiteral("输出 包/") + name;
    }
    QByteArray gbk(const QString& text) const { return codepage::toAnsi(text); }
};
