// The program's own line editor for the prompts on a terminal in raw mode:
// it draws into the console's screen, so the bottom-row screen stays the
// program's. Completion is the caller's: a callback.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/keyboard.h"
#include "terminal/screen_model.h"
#include "text/text_value.h"

namespace folix {

class Console;

// What a Tab can add to the text typed so far, and what it could become.
struct Completion {
  // Bytes to add to what was typed.
  std::string addition;
  // The names the typed text could become, in the order to list them.
  std::vector<std::string> candidates;
};
using Completer = std::function<Completion(std::string_view typed)>;

class LineEditor {
 public:
  // Edits at console's cursor with keys from keyboard; complete may be
  // empty (Tab then does nothing).
  LineEditor(Console& console, Keyboard& keyboard, Completer complete);

  // One line: echo; Backspace, which erases a wide character whole; one
  // bell for a burst of keys refused past the 127th byte; Tab, which adds
  // what complete offers and, pressed again, lists the candidates above the
  // prompt, shown again below them. Enter ends it; at the end of input it
  // is the empty text.
  TextValue edit();

 private:
  void listCandidates(const std::vector<std::string>& names, const std::vector<TextValue>& typed);

  Console& console_;
  Keyboard& keyboard_;
  Completer complete_;
  std::vector<Cell> prompt_;
  int pendingKey_ = key::none;
};

}  // namespace folix
