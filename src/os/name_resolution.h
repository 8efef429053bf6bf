// File names as the program's users give them: letter case does not count,
// "\" separates folders as "/" does, and trailing blanks are not part of a
// name.
#pragma once

#include <string>
#include <string_view>

#include "os/system.h"
#include "text/text_value.h"

namespace folix {

// The path on this machine for name, looked up through system. Each part of the path is the entry of
// that exact name if there is one, else the first entry of its folder, in
// byte order, that matches it without regard to letter case; a part with no
// match, and every part after it, stays as given (a new file keeps its name).
// When a folder on the way could not be searched because no descriptor was
// free, lookupError (if given) is set to that errno (EMFILE or ENFILE),
// else to 0.
std::string resolveName(System& system, std::string_view name, int* lookupError = nullptr);

// The path of name's folder, resolved as above, and its last part as given.
struct SplitName {
  std::string folder;  // "." for a bare name
  std::string last;
};
SplitName splitResolvedName(System& system, std::string_view name);

// True when the last part of name holds "*" or "?".
bool hasWildcards(std::string_view name);

// True when name holds a NUL byte. The system would read the name only up
// to it, and so reach a file other than the one named.
bool holdsNul(std::string_view name);

// "*" (any run) and "?" (any one byte) matching, letter case ignored.
bool wildcardMatch(std::string_view pattern, std::string_view candidate);

}  // namespace folix
