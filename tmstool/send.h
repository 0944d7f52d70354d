#pragma once
// tmstool send: a message posted to a gateway, MM7 to a VASP gateway or MM1 to an MMSC, and the
// gateway's answer said.

#include "tmstool/mm7.h"

#include <QByteArray>
#include <QString>
#include <QTextStream>

namespace tmstool {

struct SendRequest {
    enum Interface { Mm7, Mm1 } via = Mm7;
    QString package;
    QByteArray url;    // checked by CheckedUrl
    Mm7Submit submit;  // MM7: everything; MM1: the recipients in `submit.to`
    QString subject;   // empty: the one the message keeps
    QByteArray proxy;  // MM1: "HOST:PORT"
    QString caFile;
    int timeoutSeconds = 60;
    QByteArray user, password;
};

// `text` when it is an absolute http or https URL with a host and without user information (a
// password never goes on the command line); else ToolError naming `option`.
QByteArray CheckedUrl(const QString& option, const QString& text);

// The password for Basic authentication: the first line of `file`, which only its owner may read,
// else the environment's TMSTOOL_PASSWORD; ToolError when neither gives one.
QByteArray ReadPassword(const QString& file);

// Posts the message once and prints the gateway's answer. Exit status: 0 the gateway took it
// (MM7 1000 or 1100, MM1 Ok), 1 it answered otherwise or with no answer of the kind asked for, 2
// the request never reached it or no answer came (the message is not sent again). Throws
// ToolError, before anything is sent, for a message that cannot be encoded.
int Send(const SendRequest& request, QTextStream& out, QTextStream& err);

// What an m-send-conf says: X-Mms-Response-Status (0x80 Ok), its text, the Message-ID; nothing
// when `pdu` is no m-send-conf.
struct SendConf {
    int status = 0;
    QString text, messageId;
};
std::optional<SendConf> ReadSendConf(const QByteArray& pdu);

}  // namespace tmstool
