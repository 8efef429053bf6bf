// The console services: a scrolling text stream and direct coloured writes
// on one 80 x 25 screen, the keyboard and the bell.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "os/status.h"
#include "terminal/display.h"
#include "terminal/keyboard.h"
#include "terminal/line_editor.h"
#include "terminal/screen_model.h"
#include "terminal/screen_types.h"
#include "text/text_value.h"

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

  // One line of input, without Enter and untrimmed, at most kLongestAnswer
  // bytes; CR LF follows on the screen. On a terminal in raw mode the line
  // is edited by the program's own editor (line_editor.h) with what editing
  // offers. Otherwise it takes the next line, its tabs left out (no Tab
  // completes there, and none belongs in a name), and echoes it (unless the
  // terminal did); a line longer than kLongestAnswer comes back tooLong.
  // At the end of input: the empty text.
  TypedLine readLine(const LineEditing& editing = {});
  // True when readLine edits keys itself (a terminal in raw mode), so that
  // an answer was typed at the program's own editor.
  bool editsLines() const { return !keyboard_.deliversLines(); }
  // Keyboard::readKey, after what is pending has been shown.
  Key readKey();
  // The prompt of a key wait has just been written: shows it, then drops
  // the keys typed before it (Keyboard::discardTypedAhead), so that a key
  // pressed ahead never answers a question not yet asked.
  void discardTypeAhead();
  // True when keys come as someone types them (a terminal); false when they
  // come from a redirected stream, whose bytes are meant for the prompts and
  // key waits in their order.
  bool keysAreTyped() const { return !keyboard_.deliversLines() || keyboard_.echoesLines(); }
  // The bell; nothing moves.
  void beep();

  Row cursorRow() const { return Row(screen_.cursorRow()); }
  void moveCursor(Row row, Column column);
  // Puts text into the cells from (row, column) on, each with attribute,
  // running on into the next row past column 80; the cursor does not move
  // and nothing scrolls.
  void writeAt(std::string_view text, Row row, Column column, Attribute attribute);
  // The same with cells as they are (a typed character keeps its bytes).
  void writeCells(const std::vector<Cell>& cells, Row row, Column column);
  // writeCells, then the cursor at (row, cursor), shown at once: an edited
  // line never shows with the cursor where it was.
  void writeCellsAndPlaceCursor(const std::vector<Cell>& cells, Row row, Column column, Column cursor);

  // How many columns of each row and how many of the bottom rows the
  // reader sees (a window smaller than 80 x 25); 80 and 25 for a
  // transcript.
  int shownColumns() const { return display_.shownColumns(); }
  int shownRows() const { return display_.shownRows(); }
  // Draws everything shown again from the screen model.
  void redraw();

  // Shows status row row, as it stands, to a reader of the text stream
  // alone (a transcript writes it as one line); a screen shows it already.
  void showStatusRow(Row row);
  // Shows line (UTF-8) to a reader of the text stream alone, on a line of
  // its own; a screen shows the same on the status row.
  void showNote(std::string_view line);

  // The run is over: the cursor goes to the start of an empty line below
  // everything shown. Nothing is written after it.
  void finish();

  const ScreenModel& screen() const { return screen_; }
  // Puts cells at the cursor as glyphs, CR and LF included, as the text
  // stream does; the number of cells the cursor advanced (a wide character
  // that does not fit in the row moves to the next one and advances three).
  int putCells(const std::vector<Cell>& cells, bool shown = true);
  // Shows what is pending; called by every service above.
  void flush();
  // The first console write that failed, kept for the rest of the run; a
  // screen that is gone does not stop the job.
  Status failure() const { return failure_; }

 private:
  // Cells of the text stream; the number of cells the cursor advanced.
  int putStream(std::string_view text, bool shown = true);
  // writeCells without showing them yet.
  void putCellsAt(const std::vector<Cell>& cells, Row row, Column column);

  Display& display_;
  Keyboard& keyboard_;
  Status failure_;
  ScreenModel screen_;
};

}  // namespace folix
