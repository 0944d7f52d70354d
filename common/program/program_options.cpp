/*
 * Answers the help and version options from the first argument alone and turns the outcome into an
 * exit status for the caller.
 */
#include "common/program/program_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace program {

std::optional<int> AnswerAboutOptions(int argc, char** argv, const About& about) {
    if (argc < 2) return std::nullopt;
    const char* option = argv[1];
    QByteArray text;
    if (std::strcmp(option, "--version") == 0)
        text = QByteArray(about.name) + ' ' + PROGRAM_VERSION + '\n';
    else if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0)
        text = about.usage.toUtf8();
    else
        return std::nullopt;
    // Standard output is buffered, so a full disk may show only at the flush; checking fwrite
    // alone could report success.
    if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", about.name, std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace program
