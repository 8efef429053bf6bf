// A terminfo entry of a test's own, compiled with tic into a folder that
// TERMINFO then names, so that a test can meet a terminal whose keys send
// what no ANSI terminal sends.
#pragma once

#include <string>

namespace folix::testing {

// The name of the entry that compileKeysEntry makes.
inline constexpr char kKeysTerminal[] = "folix-keys";

// Compiles the folix-keys entry into folder: ANSI cursor addressing and 8
// colours, no bold nor blink, and cursor keys that send ESC # and a letter
// (u, d, l, r for Up, Down, Left, Right; h and e for Home and End; x for
// Delete). The empty text on success, else why not (no tic).
std::string compileKeysEntry(const std::string& folder);

}  // namespace folix::testing
