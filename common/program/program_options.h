#pragma once
// The options every program answers the same way, before any application object exists: so they
// work without a display, and print to standard output.

#include <QString>
#include <optional>

namespace program {

// A program's name and what "--help" prints: its usage, which names "--help" and "--version" too.
struct About {
    const char* name;
    QString usage;
};

// When the first argument is "--help", "-h" or "--version", prints the usage or "NAME VERSION" to
// standard output and gives the exit status (0, or 1 when standard output cannot be written);
// otherwise prints nothing and gives nothing.
std::optional<int> AnswerAboutOptions(int argc, char** argv, const About& about);

}  // namespace program
