#pragma once
// The editor's answers to --help and --version, given before any window exists.

#include <optional>

// The exit status when the command line asks for help or the version (already printed); nothing
// when the editor is to start.
std::optional<int> AnswerEditorAboutOptions(int argc, char** argv);
