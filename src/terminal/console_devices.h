// How the console reaches this process's standard input and output: a
// terminal that understands escape sequences gets the mirrored screen and
// raw keys, in what its terminfo entry says it can show; a terminal that
// does not (TERM unset, empty, "dumb", a type without an entry, or one
// without ANSI cursor addressing) gets the plain transcript and its own
// line editing, as a file or a pipe does. The glyphs follow the locale on a
// terminal; a file or a pipe always gets UTF-8.
#pragma once

#include <memory>
#include <optional>

#include "terminal/display.h"
#include "terminal/keyboard.h"
#include "terminal/terminal_mode.h"
#include "terminal/window_size.h"

namespace folix {

class ConsoleDevices {
 public:
  ConsoleDevices(int inputFd, int outputFd);
  ~ConsoleDevices();
  ConsoleDevices(const ConsoleDevices&) = delete;
  ConsoleDevices& operator=(const ConsoleDevices&) = delete;

  Display& display() { return *display_; }
  Keyboard& keyboard() { return *keyboard_; }

 private:
  std::optional<WindowSizeWatch> sizeWatch_;
  std::unique_ptr<Display> display_;
  std::optional<TerminalMode> rawMode_;
  std::unique_ptr<Keyboard> keyboard_;
};

}  // namespace folix
