// The 80 x 25 PC text screen as the program sees it: a character byte and an
// attribute per cell, and the cursor. It is the truth for cursorRow and for
// direct cell writes; a terminal only mirrors it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "text/text_value.h"

namespace folix {

inline constexpr std::uint8_t kNormalAttribute = 7;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kNormalAttribute;
  // The whole character when the cell shows one multi-byte UTF-8 character
  // (a typed name); empty when ch is a code page 437 byte.
  std::string utf8;
  // A character that a terminal draws two cells wide takes this cell (wide)
  // and the one after it (tail, a blank that shows nothing of its own).
  bool wide = false;
  bool tail = false;

  friend bool operator==(const Cell&, const Cell&) = default;
};

class ScreenModel {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;

  // Rows and columns count from 1; out-of-range positions give a blank cell.
  const Cell& cell(int row, int column) const;
  // The character bytes of one row, 80 of them.
  TextValue rowText(int row) const;

  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  // Positions outside the screen are brought to its nearest edge.
  void moveCursor(int row, int column);

  // Text-stream steps at the cursor.
  void carriageReturn() { cursorColumn_ = 1; }
  void lineFeed();
  // Puts the cell at the cursor and advances; past column 80 the cursor goes
  // to column 1 of the next row, scrolling at the bottom. True when it did.
  bool putGlyph(const Cell& cell);

  // Direct write of one cell by its screen index (row - 1) * 80 + column - 1;
  // indexes outside the screen are ignored. The cursor does not move. Half
  // of a wide character overwritten takes the other half with it, as on a
  // terminal.
  void setCell(int index, const Cell& cell);

  // The lowest row that shows anything but blanks; 0 for a blank screen.
  int lowestUsedRow() const;

 private:
  void scrollUp();

  std::array<Cell, rows * columns> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
};

}  // namespace folix
