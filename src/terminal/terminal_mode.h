// Raw keyboard mode for a terminal: keys arrive one by one without echo,
// Ctrl-C still interrupts. The saved settings come back on every way out: at
// destruction, and, through the signal handlers (os/signals.h, installed
// first), before the action of any signal that ends or stops the program
// (raw mode is set again when it continues).
#pragma once

#include <string_view>

namespace folix {

class TerminalMode {
 public:
  // inputFd: the terminal to put into raw mode. outputFd: the terminal that
  // shows the screen (colours are reset there on the way out), or -1.
  TerminalMode(int inputFd, int outputFd);
  ~TerminalMode();
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;

  // False when the settings could not be read or changed; the terminal is
  // then left as it was.
  bool active() const { return active_; }

  // Bytes that every way out writes after the colours are reset, so that
  // the shell's prompt starts on a fresh line below the screen; at most 64
  // bytes are kept. May be called at any time, also without a mode.
  static void setEndingBytes(std::string_view bytes);

 private:
  bool active_ = false;
};

}  // namespace folix
