#pragma once
// An MMS PDU as Wireshark shows it: posted over HTTP, captured with text2pcap, read with tshark.

#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs `program` and returns what it printed on both channels; `status` its exit code, -1 when it
// did not finish within a minute.
inline QString RunProgram(const QString& program, const QStringList& args, int& status) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        status = -1;
        return p.errorString();
    }
    status = p.exitCode();
    return QString::fromUtf8(p.readAll());
}

// tshark's detailed view of `pdu` with its expert information; `folder` ends with "/" and takes
// the capture files.
inline QString DecodedByWireshark(const QByteArray& pdu, const QString& folder) {
    const QByteArray http =
        "POST /mms HTTP/1.1\r\nHost: mmsc\r\nContent-Type: application/vnd.wap.mms-message\r\n"
        "Content-Length: " +
        QByteArray::number(pdu.size()) + "\r\n\r\n" + pdu;
    QByteArray hex;
    for (qsizetype i = 0; i < http.size(); i += 16) {
        hex += QByteArray::number(i, 16).rightJustified(6, '0');
        for (qsizetype j = i; j < std::min(i + 16, http.size()); ++j)
            hex += ' ' + QByteArray::number(quint8(http[j]), 16).rightJustified(2, '0');
        hex += '\n';
    }
    WriteFile(folder + QStringLiteral("m.hex"), hex);
    int status = 0;
    const QString made = RunProgram(QStringLiteral("text2pcap"),
                                    {QStringLiteral("-q"), QStringLiteral("-T"), QStringLiteral("40000,80"),
                                     folder + QStringLiteral("m.hex"), folder + QStringLiteral("m.pcap")},
                                    status);
    EXPECT_EQ(status, 0) << made.toStdString();
    const QString shown = RunProgram(QStringLiteral("tshark"),
                                     {QStringLiteral("-r"), folder + QStringLiteral("m.pcap"), QStringLiteral("-O"),
                                      QStringLiteral("mmse"), QStringLiteral("-z"), QStringLiteral("expert")},
                                     status);
    EXPECT_EQ(status, 0) << shown.toStdString();
    return shown;
}
