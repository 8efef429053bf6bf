// What the terminal that TERM names can do, as its terminfo entry says:
// whether it takes the cursor commands the display writes, its colours,
// bold and blink, and what its keys send. Read once at the start through
// ncurses' low-level library (libtinfo), and only for a terminal.
#pragma once

#include <optional>
#include <vector>

#include "terminal/key_decoder.h"

namespace folix {

struct TerminalAbilities {
  // The entry's number of colours; 0 where it names none.
  int colours = 0;
  bool bold = false;
  bool blink = false;
  // The keys the entry names (arrows, Home, End, Insert, Delete, Page Up
  // and Down, F1 to F12), as far as it names them.
  std::vector<EntryKey> keys;

  // An ANSI terminal with 16 colours, bold and blink, and no keys of its
  // own beyond the common ones.
  static TerminalAbilities ansi() { return TerminalAbilities{16, true, true, {}}; }
};

// What the terminal of type term (the TERM variable, or null) can do;
// nullopt when the program must treat it as one that knows no escape
// sequences: term unset or empty, no entry of that name (an unknown
// terminal), or an entry without the ANSI cursor addressing the screen is
// drawn with (dumb, vt52).
std::optional<TerminalAbilities> terminalAbilities(const char* term);

}  // namespace folix
