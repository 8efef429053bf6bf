// Where the screen model's changes become visible. A terminal mirrors every
// change; a file or pipe gets only the text stream. The console feeds each
// change to its display right after applying it to the model.
#pragma once

#include <vector>

#include "platform/screen_model.h"
#include "platform/status.h"

namespace folix {

class Display {
 public:
  virtual ~Display() = default;

  // A text-stream character was put at the cursor.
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
};

}  // namespace folix
