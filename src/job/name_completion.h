// File-name completion at the prompts, as a shell offers it: what a Tab can
// add to a name typed so far, and the names it could become.
#pragma once

#include <string_view>

#include "os/system.h"
#include "terminal/line_editor.h"

namespace folix {

// Completes the last part of typed (after its last "/" or "\") from the
// entries of its folder, found as names are resolved (letter case does not
// count), through system. The addition is the longest part that every
// candidate shares, without regard to letter case, and after the only
// candidate a "/" when it is a folder; the candidates are the entries in
// byte order, folders with a "/" after them. Entries that start with "."
// are offered only when the typed part does so too.
Completion completeName(System& system, std::string_view typed);

}  // namespace folix
