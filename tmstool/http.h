#pragma once
// One HTTP POST to a gateway, from the module tmstool_http (libcurl), which only `send` loads.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tmstool {

struct HttpPost {
    QByteArray url;             // an http or https URL without user information
    QList<QByteArray> headers;  // "Name: value", Content-Type among them
    QString bodyFile;           // the request's body: this file from `bodyOffset` to its end
    qint64 bodyOffset = 0;
    QByteArray proxy;  // "HOST:PORT" of an HTTP proxy; empty: none, whatever the environment says
    QString caFile;    // the only authority a server's certificate is checked against; empty: the system's
    int timeoutSeconds = 60;     // for the whole exchange
    QByteArray user, password;   // Basic authentication when `user` is given
    qint64 maxAnswer = 1 << 20;  // a longer answer is cut off and refused
};

struct HttpAnswer {
    // Why no answer came: the request never reached the gateway, or nothing came back in time.
    enum class Failure { None, Resolve, Connect, Tls, Timeout, TooLarge, Other };
    Failure failure = Failure::None;
    QString error;  // the transfer's own words for the failure
    long status = 0;
    QByteArray body;
};

// The symbol the module exports: void PostFile(const HttpPost&, HttpAnswer&).
using PostFileFunction = void (*)(const HttpPost&, HttpAnswer&);

}  // namespace tmstool
