// The keyboard of a run whose standard input holds the text and that has
// no terminal to take keys from (no /dev/tty): every wait is met as the end
// of input is, and a note on standard error says why, so that the
// transcript stays as it would be at the end of input.
#pragma once

#include "os/fd_writer.h"
#include "terminal/keyboard.h"

namespace folix {

class NoTerminalKeyboard final : public Keyboard {
 public:
  // The notes go to noteFd.
  explicit NoTerminalKeyboard(int noteFd) : noteFd_(noteFd) {}

  int readKey() override {
    note();
    return key::escape;
  }
  bool atEnd() const override { return true; }
  bool deliversLines() const override { return true; }
  std::optional<TypedLine> readLineText() override {
    note();
    return std::nullopt;
  }

 private:
  void note() const {
    // Nothing is left to tell that the note was lost.
    static_cast<void>(writeAll(noteFd_, "folix: no terminal to answer: the text comes from standard input\n"));
  }

  int noteFd_;
};

}  // namespace folix
