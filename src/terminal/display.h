// Where the screen model's changes become visible. A terminal mirrors every
// change; a file or pipe gets only the text stream. The console feeds each
// change to its display right after applying it to the model.
#pragma once

#include <string_view>
#include <vector>

#include "os/status.h"
#include "terminal/screen_model.h"

namespace folix {

class Display {
 public:
  virtual ~Display() = default;

  // A text-stream character was put at the cursor; a wide character comes
  // as two calls, its cell and its tail.
  virtual void glyph(const Cell& cell) = 0;
  virtual void carriageReturn() = 0;
  virtual void lineFeed() = 0;
  // The stream ran past column 80 and the cursor went on to the next row.
  virtual void wrap() = 0;
  virtual void cursorMoved(int row, int column) = 0;
  // Cells of one row, from (row, column) on, were written directly; the
  // cursor did not move.
  virtual void cellsWritten(int row, int column, const std::vector<Cell>& cells) = 0;
  virtual void bell() = 0;
  // Writes out what is pending; a failed write gives its error number, with
  // Operation::console.
  virtual Status flush() = 0;

  // The status row's cells at a moment a reader of the text stream alone
  // should see them (the end of the analysis, the reinsert prompt, the end
  // of the run). A screen shows them already.
  virtual void statusRowShown(const std::vector<Cell>& /*cells*/) {}
  // A line for a reader of the text stream alone, in UTF-8: what a screen
  // shows on its status row instead.
  virtual void noteShown(std::string_view /*line*/) {}
  // Called before every flush with the model as it stands: a display that
  // follows a window redraws it here when the window changed.
  virtual void settle(const ScreenModel& /*model*/) {}
  // The run is over: leave the cursor at the start of an empty line below
  // everything shown, so that whatever comes next does not overwrite it.
  virtual void finish(const ScreenModel& /*model*/) {}
  // Draws everything shown again from the model, as the user asks when the
  // screen was spoilt; a transcript has nothing to draw again.
  virtual void redraw(const ScreenModel& /*model*/) {}

  // How much of the screen the reader sees: a window narrower than 80
  // columns shows the left ones of each row, one shorter than 25 rows the
  // bottom rows. A transcript shows whole rows.
  virtual int shownColumns() const { return ScreenModel::columns; }
  virtual int shownRows() const { return ScreenModel::rows; }
};

}  // namespace folix
