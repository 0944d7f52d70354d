#pragma once
// Package bytes laid out or read back by the tests themselves.

#include "common/package/package_format.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <utility>
#include <vector>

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
