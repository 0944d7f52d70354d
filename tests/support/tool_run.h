#pragma once
// tmstool's commands run in the test's process, as the program runs them.

#include "tmstool/tool.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

struct Result {
    int status;
    QString out, err;
};

inline Result Tool(const QStringList& args) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = tmstool::Run(args, o, e);
    o.flush();
    e.flush();
    return {status, out, err};
}
