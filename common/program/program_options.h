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
    // How many file arguments the program takes and no option beyond these two; -1 when the
    // program reads its other arguments itself.
    int files = -1;
};

// When the first argument is "--help", "-h" or "--version", prints the usage or "NAME VERSION" to
// standard output and gives the exit status (0, or 1 when standard output cannot be written).
// When `about.files` is set, an unknown option or a file too many is said in one line on standard
// error, followed by the usage, with status 2. Otherwise prints nothing and gives nothing.
std::optional<int> AnswerAboutOptions(int argc, char** argv, const About& about);

// While it lives, a window program that cannot reach a display says so in one line on standard
// error and exits with status 2, instead of Qt's lines about platform plugins and an abort.
// Made before the application object, gone once it stands.
class DisplayRequired {
public:
    explicit DisplayRequired(const char* program);
    ~DisplayRequired();
    DisplayRequired(const DisplayRequired&) = delete;
    DisplayRequired& operator=(const DisplayRequired&) = delete;
};

}  // namespace program
