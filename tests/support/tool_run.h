#pragma once
// tmstool run in the test's own process, as its command line would run it.

#include "tmstool/tool.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tool_run {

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

}  // namespace tool_run
