// The keyboard of a run whose standard input holds the text and that has
// no terminal to take keys from (no /dev/tty): every wait is met as the end
// of input is, after a note on the console says why.
#pragma once

#include <functional>
#include <utility>

#include "terminal/keyboard.h"

namespace folix {

class NoTerminalKeyboard final : public Keyboard {
 public:
  // noteWait is called at every wait, before its answer.
  explicit NoTerminalKeyboard(std::function<void()> noteWait) : noteWait_(std::move(noteWait)) {}

  int readKey() override {
    noteWait_();
    return key::escape;
  }
  bool atEnd() const override { return true; }
  bool deliversLines() const override { return true; }
  std::optional<TextValue> readLineText() override {
    noteWait_();
    return std::nullopt;
  }

 private:
  std::function<void()> noteWait_;
};

}  // namespace folix
