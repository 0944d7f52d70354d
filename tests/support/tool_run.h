#pragma once
// tmstool's commands run in the test's own process, as the program would run them.

#include "tmstool/tool.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <ostream>

// Failure messages carry the command's output.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

struct ToolResult {
    int status;
    QString out, err;
};

// `tmstool ARGS...`: its exit status and what it printed on each channel.
inline ToolResult Tool(const QStringList& args) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = tmstool::Run(args, o, e);
    o.flush();
    e.flush();
    return {status, out, err};
}
