// Where the game's resources (font, localisation sheets) are: beside the install prefix of the running binary
// (<prefix>/bin/vorlune -> <prefix>/share/vorlune). A program run from the build tree finds them the same
// way, through a link that the build puts at that place beside it.
#pragma once

#include <filesystem>
#include <string>

namespace vorlune {

// The resource folder with a trailing slash, or an empty text when none is found.
std::string FindResourceDir();

// `dir` in normal form with a trailing slash, as the game gives its folders.
std::string AsDir(const std::filesystem::path& dir);

}  // namespace vorlune
