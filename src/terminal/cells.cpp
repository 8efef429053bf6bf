#include "terminal/cells.h"

#include "text/utf8.h"

namespace folix {

std::vector<Cell> cellsOf(std::string_view text, std::uint8_t attr) {
  std::vector<Cell> cells;
  cells.reserve(text.size());
  const bool utf8 = isValidUtf8(text);
  std::size_t pos = 0;
  while (pos < text.size()) {
    Cell cell;
    cell.ch = static_cast<std::uint8_t>(text[pos]);
    cell.attr = attr;
    const std::size_t length = utf8 ? utf8CharacterLength(text, pos) : 0;
    if (length > 1) {
      cell.utf8 = std::string(text.substr(pos, length));
      cell.wide = cellsFor(codePointOf(cell.utf8)) == 2;
      pos += length;
    } else {
      ++pos;
    }
    cells.push_back(cell);
    if (cell.wide) {
      Cell tail;
      tail.attr = attr;
      tail.tail = true;
      cells.push_back(tail);
    }
  }
  return cells;
}

}  // namespace folix
