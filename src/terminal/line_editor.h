// The program's own line editor for the prompts on a terminal in raw mode:
// it draws into the console's screen, so the bottom-row screen stays the
// program's. The keys are those of readline and linenoise; completion is
// the caller's, a callback, and so are the earlier answers.
#pragma once

#include <cstddef>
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

// What a prompt offers its editor besides the keys.
struct LineEditing {
  // What a Tab completes (the text left of the cursor); empty: Tab does
  // nothing.
  Completer complete;
  // The earlier answers to the same prompt, oldest first, for Up and Down.
  std::vector<TextValue> history;
};

class LineEditor {
 public:
  // Edits at console's cursor with keys from keyboard.
  LineEditor(Console& console, Keyboard& keyboard, LineEditing editing);

  // One line, in a field from the cursor to the window's right edge (on
  // the next row when fewer than kNarrowestField cells are left there),
  // which scrolls sideways to keep the cursor in view. Characters go in at
  // the cursor, marks on the character before it; one bell for a burst of
  // keys refused past kLongestAnswer bytes. Left and Right (Ctrl-B,
  // Ctrl-F), Home and End (Ctrl-A, Ctrl-E) move; Backspace erases the
  // character before the cursor, Delete and Ctrl-D the one under it,
  // Ctrl-K to the end, Ctrl-U to the start, Ctrl-W the word before the
  // cursor with the blanks after it; Ctrl-L draws the screen again. Up and
  // Down (Ctrl-P, Ctrl-N) walk the earlier answers, each keeping its edits
  // until the line ends. Tab adds what complete offers and, pressed again,
  // lists the candidates above the prompt, shown again below them. Enter
  // ends the line; at the end of input it is the empty text.
  TextValue edit();

  // The fewest cells the field takes on the prompt's row.
  static constexpr int kNarrowestField = 20;

 private:
  // A character as the field shows it: its bytes (with its marks) and its
  // cells.
  struct Unit {
    std::string bytes;
    int cells = 1;
  };

  void placeField();
  void show();
  void showIfDone();
  bool insert(std::string_view bytes);
  void erase(std::size_t from, std::size_t to);
  void load(const TextValue& text);
  TextValue text(std::size_t from, std::size_t to) const;
  void walkHistory(int step);
  void complete(bool again);
  void eraseWordBefore();
  void listCandidates(const std::vector<std::string>& names);
  void takeKey(int k);

  Console& console_;
  Keyboard& keyboard_;
  LineEditing editing_;
  std::vector<Cell> prompt_;
  int pendingKey_ = key::none;

  std::vector<Unit> units_;
  std::size_t bytes_ = 0;
  std::size_t cursor_ = 0;  // units before the cursor
  std::size_t first_ = 0;   // the first unit in view
  int fieldRow_ = 1;
  int fieldColumn_ = 1;
  bool refusing_ = false;  // a bell has rung for this burst of keys
  bool tabbed_ = false;    // the key before was a Tab
  bool changed_ = false;   // the field is not drawn as it stands
  // The earlier answers and the new one, each as edited so far.
  std::vector<TextValue> lines_;
  std::size_t line_ = 0;
};

}  // namespace folix
