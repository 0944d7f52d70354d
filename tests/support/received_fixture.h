#pragma once
// One received message of two frames (a picture with a text, then a text alone), with a Chinese
// subject, a sender and a date, as a phone downloads it (an m-retrieve-conf PDU) and as an e-mail
// gateway carries it (MIME multipart/related); and the PDU cut short. Laid out by hand, so that
// what is read is not what our own export writes.

#include "tests/support/pdu_builder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

namespace received {

inline const QString kSubject = QStringLiteral("收到的彩信");
inline const QString kFrom = QStringLiteral("+8613912345678");  // as shown; sent with "/TYPE=PLMN"
inline const QString kDate = QStringLiteral("2025-12-15T12:00:00Z");
inline const QString kFirstText = QStringLiteral("你好，彩信");
inline const QString kSecondText = QStringLiteral("第二帧 second");
// The files an import makes, in order: the document, then the parts as sent.
inline const QStringList kFiles = {QStringLiteral("pres.smil"), QStringLiteral("photo.jpg"),
                                   QStringLiteral("hello.txt"), QStringLiteral("second.txt")};

inline QByteArray Photo() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The picture by its Content-ID, the texts by their Content-Locations.
inline QByteArray Smil() {
    return "<smil><head><layout><root-layout width=\"176\" height=\"208\"/>"
           "<region id=\"Image\" left=\"0\" top=\"0\" width=\"176\" height=\"144\"/>"
           "<region id=\"Text\" left=\"0\" top=\"144\" width=\"176\" height=\"64\"/></layout></head><body>"
           "<par dur=\"3000ms\"><img src=\"cid:photo\" region=\"Image\"/><text src=\"hello.txt\" "
           "region=\"Text\"/>"
           "</par><par dur=\"2000ms\"><text src=\"second.txt\" region=\"Text\"/></par></body></smil>";
}

inline QByteArray Pdu() {
    using namespace pdu;
    const QByteArray smilType = Sized(Text("application/smil") + "\x81\xEA");  // charset utf-8
    const QByteArray utf8Text = Sized(Code(0x03) + "\x81\xEA");                // text/plain, utf-8
    return "\x8C\x84\x98" + Text("rc-1") + "\x8D\x93" + "\x85" + Long(1765800000) + "\x89" +
           Sized("\x80" + Text((kFrom + QStringLiteral("/TYPE=PLMN")).toUtf8())) + "\x96" +
           Sized("\xEA\x7F" + Text(kSubject.toUtf8())) + "\x84" +
           Sized(Code(0x33) + "\x89" + Text("application/smil") + "\x8A" + Text("<pres>")) +
           Multipart({Part(smilType + "\xC0" + Text("\"<pres>") + "\x8E" + Text("pres.smil"), Smil()),
                      Part(Code(0x1E) + "\xC0" + Text("\"<photo>"), Photo()),
                      Part(utf8Text + "\x8E" + Text("hello.txt"), kFirstText.toUtf8()),
                      Part(utf8Text + "\x8E" + Text("second.txt"), kSecondText.toUtf8())});
}

inline QByteArray Eml() {
    const auto part = [](const QByteArray& headers, const QByteArray& body) {
        return "--b1\r\n" + headers + "Content-Transfer-Encoding: base64\r\n\r\n" + body.toBase64() + "\r\n";
    };
    return "From: " + kFrom.toUtf8() +
           "\r\nDate: Mon, 15 Dec 2025 20:00:00 +0800\r\n"
           "Subject: =?UTF-8?B?" +
           kSubject.toUtf8().toBase64() +
           "?=\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"b1\"; type=\"application/smil\"; "
           "start=\"<pres>\"\r\n\r\n" +
           part(
               "Content-Type: application/smil; charset=utf-8\r\nContent-ID: <pres>\r\n"
               "Content-Location: pres.smil\r\n",
               Smil()) +
           part("Content-Type: image/jpeg\r\nContent-ID: <photo>\r\n", Photo()) +
           part("Content-Type: text/plain; charset=utf-8\r\nContent-Location: hello.txt\r\n",
                kFirstText.toUtf8()) +
           part("Content-Type: text/plain; charset=utf-8\r\nContent-Location: second.txt\r\n",
                kSecondText.toUtf8()) +
           "--b1--\r\n";
}

// The PDU cut in the middle of its picture.
inline QByteArray TruncatedPdu() {
    const QByteArray whole = Pdu();
    return whole.left(whole.indexOf(Photo()) + 100);
}

}  // namespace received
