/*
 * Answers the options common to the programs straight from argv, and turns Qt's fatal message
 * while a window program starts into one line and exit status 2. The guard object works through a
 * message handler that shares the file-level state below: it holds back the platform messages, and
 * the destructor restores the handler before it and hands them on. That state serves one such
 * object at a time.
 */
#include "common/program/program_options.h"

#include <unistd.h>
#include <QtGlobal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace program {

namespace {

// The argument that is no option and no file of the program, with why; empty when there is none.
QByteArray ArgumentRefused(int argc, char** argv, int files) {
    int given = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // A lone "-" is no option here and counts as a file.
        if (argument[0] == '-' && argument[1] != 0)
            return QStringLiteral("未知选项“%1”").arg(QString::fromLocal8Bit(argument)).toUtf8();
        // With `files` 1, the second file makes `given` 2 and is the one named.
        if (++given > files)
            return QStringLiteral("多余的参数“%1”").arg(QString::fromLocal8Bit(argument)).toUtf8();
    }
    return {};
}

const char* displayProgram = nullptr;
QtMessageHandler qtHandler = nullptr;
// What the platform plugin says while it starts: the reason when it gives up, else said as usual.
struct Held {
    QtMsgType type;
    // A copy, since the context's pointer need not outlive the handler's call.
    QByteArray category;
    QString text;
};
std::vector<Held> held;

void DisplayMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool platform = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
    if (type == QtFatalMsg) {
        // The first message held back gives the reason; the fatal text serves only when none was
        // held.
        const QByteArray why = (held.empty() ? text : held.front().text).section(u'\n', 0, 0).toUtf8();
        std::fprintf(stderr, "%s: %s: %s\n", displayProgram,
                     QStringLiteral("无法打开窗口, 没有可用的图形显示").toUtf8().constData(), why.constData());
        // _exit flushes no stdio buffers.
        std::fflush(stderr);
        ::_exit(2);
    }
    if (platform) {
        held.push_back({type, context.category, text});
        return;
    }
    if (qtHandler) qtHandler(type, context, text);
}

}  // namespace

std::optional<int> AnswerAboutOptions(int argc, char** argv, const About& about) {
    if (argc < 2) return std::nullopt;
    const char* option = argv[1];
    QByteArray text;
    if (std::strcmp(option, "--version") == 0)
        text = QByteArray(about.name) + ' ' + PROGRAM_VERSION + '\n';
    else if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0)
        text = about.usage.toUtf8();
    else if (const QByteArray refused = about.files >= 0 ? ArgumentRefused(argc, argv, about.files) : QByteArray();
             !refused.isEmpty()) {
        const QByteArray said = QByteArray(about.name) + ": " + refused + '\n' + about.usage.toUtf8();
        std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
        return 2;
    } else
        return std::nullopt;
    // A full disk may show only at the flush, so both calls are checked.
    if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", about.name, std::strerror(errno));
        return 1;
    }
    return 0;
}

DisplayRequired::DisplayRequired(const char* program) {
    // Set before the handler that prints it; only the pointer is kept, so the string must outlive
    // this object.
    displayProgram = program;
    qtHandler = qInstallMessageHandler(DisplayMessage);
}

DisplayRequired::~DisplayRequired() {
    qInstallMessageHandler(qtHandler);
    // Only the category of the context was kept, so file, line and function are empty here.
    for (const Held& message : held)
        if (qtHandler) qtHandler(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()), message.text);
    held.clear();
}

}  // namespace program
