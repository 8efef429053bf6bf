// The console services: a scrolling text stream and direct coloured writes
// on one 80 x 25 screen, the keyboard and the bell.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"
#include "platform/status.h"
#include "platform/text_value.h"

namespace folix {

class Console {
 public:
  // Everything written goes through display.
  Console(Display& display, Keyboard& keyboard);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes text at the cursor, then CR LF.
  void printLine(std::string_view text);
  // Writes text at the cursor, no line end. CR returns to column 1, LF moves
  // down a row; past column 80 and past row 25 the stream wraps and scrolls.
  void printText(std::string_view text);
  // numberText of n, one blank, and CR LF only when withLineEnd is set.
  void printNumber(std::int64_t n, bool withLineEnd);

  // One line of input, without Enter and untrimmed, at most 127 bytes; CR LF
  // follows on the screen. On a terminal the console edits the line itself
  // (echo, Backspace, a bell for a 128th character); otherwise it takes the
  // next line and echoes it. At the end of input: the empty text.
  TextValue readLine();
  // Keyboard::readKey, after what is pending has been shown.
  int readKey();
  // The bell; nothing moves.
  void beep();

  int cursorRow() const { return screen_.cursorRow(); }
  void moveCursor(int row, int column);
  // Puts text into the cells from (row, column) on, each with the low byte of
  // colour as attribute, running on into the next row past column 80; the
  // cursor does not move and nothing scrolls.
  void writeAt(std::string_view text, int row, int column, int colour);

  const ScreenModel& screen() const { return screen_; }
  // Shows what is pending; called by every service above.
  void flush();
  // The first console write that failed, kept for the rest of the run; a
  // screen that is gone does not stop the job.
  Status failure() const { return failure_; }

 private:
  void putStream(std::string_view text);
  void eraseLastCharacter();
  TextValue editLine();

  Display& display_;
  Keyboard& keyboard_;
  Status failure_;
  ScreenModel screen_;
  int pendingKey_ = key::none;
};

}  // namespace folix
