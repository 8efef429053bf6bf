// File-name completion at the prompts, as a shell offers it: what a Tab can
// add to a name typed so far, and the names it could become.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/system.h"
#include "terminal/line_editor.h"
#include "text/text_value.h"

namespace folix {

// Completes the last part of typed (after its last "/" or "\") from the
// entries of its folder, found as names are resolved (letter case does not
// count), through system. The addition is the longest part that every
// candidate shares, without regard to letter case, and after the only
// candidate a "/" when it is a folder; the candidates are the entries in
// byte order, folders with a "/" after them. Entries that start with "."
// are offered only when the typed part does so too. "~" alone and a leading
// "~/" are home, as the prompts read them: "~" gets its "/" (where home is
// not empty).
Completion completeName(System& system, std::string_view typed, const TextValue& home = {});

// Completes a queue name after "lp:" (in any letter case) from queues, the
// names a CUPS server gave: the addition is what every name that starts
// with the typed part (letter case aside, as CUPS has it) shares beyond it,
// the candidates are those names in byte order.
Completion completeQueueName(std::string_view typed, const std::vector<std::string>& queues);

// True when typed starts with "lp:" in any letter case.
bool startsWithQueuePrefix(std::string_view typed);

}  // namespace folix
