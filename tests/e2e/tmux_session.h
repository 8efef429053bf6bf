// A real terminal for the binary: a detached tmux server of its own, 80 x 25
// or another size, that runs one command and lets a test type keys, resize
// the window, and read the screen back, characters and colours, and the
// bytes the command wrote.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace folix::testing {

// One cell of the screen as tmux shows it.
struct ScreenCell {
  std::string text = " ";  // the character, in UTF-8
  int foreground = -1;     // 0 to 15 (8 to 15 the bright colours), -1 the terminal's default
  int background = -1;
  bool bold = false;
};
using ScreenRow = std::vector<ScreenCell>;

// The rows of a `capture-pane -p -e` text, each exactly width cells long;
// the colour state runs on from one row to the next, as tmux writes it.
std::vector<ScreenRow> parseColouredCapture(std::string_view capture, int width);

// Puts text between single quotes for the shell.
std::string shellQuoted(std::string_view text);

class TmuxSession {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;
  using Screen = std::vector<std::string>;

  // Empty when tmux can be run, else why not.
  static std::string unavailableReason();

  // Runs command, one simple bash command (redirections allowed; arguments
  // quoted with shellQuoted), in folder, without job control, with TERM
  // tmux-256color and XDG_STATE_HOME a folder of the session's own. Before it the
  // terminal settings are saved, after it they are saved again with its exit
  // status; then the pane stays open, showing what the command left, until
  // the session ends. Ctrl-C ends the command only, not what follows it.
  TmuxSession(const std::string& folder, const std::string& command);
  // The same in a window of width x height. With logOutput, every byte that
  // the command writes to the terminal is kept for outputLog.
  TmuxSession(const std::string& folder, const std::string& command, int width, int height, bool logOutput = false);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Empty when the pane runs at the size asked for, else what went wrong.
  const std::string& startError() const { return error_; }
  // "80x25" when the pane has the size the program is meant for.
  std::string paneSize() const;
  // The row (1 to 25) the pane's cursor stands in.
  int cursorRow() const;
  // Makes the window width x height, as a user dragging its edge would;
  // the program gets SIGWINCH. False when tmux refused.
  bool resize(int width, int height);
  // Where the terminal's cursor stands: row and column, counted from 1.
  std::pair<int, int> cursor() const;
  // What the command has written to the terminal so far (logOutput only).
  std::string outputLog() const;

  void type(const std::string& literalText) const;
  // tmux key names: Enter, Escape, BSpace, F1, C-c ...
  void press(const std::string& keyName) const;

  // The window's rows (25 at the start), trailing blanks dropped.
  Screen capture() const;
  // The window's rows of exactly its width in cells.
  std::vector<ScreenRow> captureCells() const;

  // Polls the screen about every 50 ms until ready holds or the deadline
  // passes; true when it held.
  bool waitFor(const std::function<bool(const Screen&)>& ready, double seconds = 10) const;
  bool waitForText(const std::string& text, double seconds = 10) const;

  // The command's exit status once it has ended (128 + n for signal n).
  std::optional<int> waitForExit(double seconds = 10) const;
  // `stty -g` just before the command and just after it.
  std::string settingsBefore() const;
  std::string settingsAfter() const;

  // Bytes the running program has read so far (its keys, and files it
  // reads); nullopt once it is gone. Keys that show nothing on the screen
  // are known to be taken when this has grown by their length.
  std::optional<long long> programBytesRead() const;
  bool waitForProgramBytesRead(long long atLeast, double seconds = 10) const;

 private:
  std::string tmux(const std::vector<std::string>& args, bool* ok = nullptr) const;
  std::string control(const std::string& name) const { return controlDir_.file(name); }

  TempDir controlDir_;
  std::string socket_;
  std::string error_;
  int width_ = columns;
  int height_ = rows;
  bool serverStarted_ = false;
};

// The screen as one text, a row a line, for failure messages.
std::string screenText(const TmuxSession::Screen& screen);

}  // namespace folix::testing
