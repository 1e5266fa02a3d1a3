// vorlune-sim [--store FILE] [SCRIPT]: the game, headless. Reads the script (or standard input) and prints
// the trace on standard output. A wrong command line prints what is wrong and the usage on standard error, a
// script that cannot be read (a folder among them) one line; both exit 2.
#pragma once

#include <string>

namespace vorlune {

// The runner's command line, with the game's resources (the localisation sheets) in `resourceDir`: the
// process's exit status (1 when `resourceDir` is empty: none were found). The build's vorlune-sim finds them
// relative to itself (main.cpp); the installed one is the game's program under that name, which finds the
// installed ones as the game does.
int RunnerMain(int argc, char** argv, const std::string& resourceDir);

}  // namespace vorlune
