#pragma once
// MMS PDUs laid out by the tests from the encoding rules (WSP and MMS encapsulation), byte by
// byte, so that what is read is not what our own encoder writes.

#include <QByteArray>
#include <QList>

namespace pdu {

// uintvar: 7 bits a byte, most significant first, the high bit on all but the last.
inline QByteArray Uintvar(quint64 n) {
    QByteArray out(1, char(n & 0x7F));
    while (n >>= 7) out.prepend(char(0x80 | (n & 0x7F)));
    return out;
}

// Text-string: the bytes and a 0 byte.
inline QByteArray Text(const QByteArray& s) { return s + '\0'; }

// Value-length: one byte up to 30, else 31 and a uintvar.
inline QByteArray Length(qsizetype n) { return n <= 30 ? QByteArray(1, char(n)) : "\x1F" + Uintvar(quint64(n)); }

// A value with its length before it.
inline QByteArray Sized(const QByteArray& value) { return Length(value.size()) + value; }

// Long-integer: a short length and big-endian bytes.
inline QByteArray Long(quint64 n) {
    QByteArray bytes;
    do bytes.prepend(char(n & 0xFF));
    while (n >>= 8);
    return char(bytes.size()) + bytes;
}

// One byte with the high bit set: a well-known code or a short integer.
inline QByteArray Code(int code) { return QByteArray(1, char(0x80 | code)); }

// One entry of a multipart body: the lengths, the content type and headers, the data.
inline QByteArray Part(const QByteArray& contentTypeAndHeaders, const QByteArray& data) {
    return Uintvar(quint64(contentTypeAndHeaders.size())) + Uintvar(quint64(data.size())) +
           contentTypeAndHeaders + data;
}

// A multipart body: the number of entries, then the entries.
inline QByteArray Multipart(const QList<QByteArray>& parts) {
    QByteArray out = Uintvar(quint64(parts.size()));
    for (const QByteArray& p : parts) out += p;
    return out;
}

}  // namespace pdu
