#include "terminal/cells.h"

#include "text/utf8.h"

namespace folix {

namespace {

// What a mark that follows no character is drawn on, so that it still
// takes the one cell the screen gives it: a no-break space.
constexpr std::string_view kMarkBase = "\xC2\xA0";

}  // namespace

std::vector<Cell> cellsOf(std::string_view text, std::uint8_t attr) {
  std::vector<Cell> cells;
  cells.reserve(text.size());
  const bool utf8 = isValidUtf8(text);
  // The cell of the last character that a mark may join: a typed
  // character, not a code page 437 byte of the program's own.
  std::size_t base = std::string_view::npos;
  std::size_t pos = 0;
  while (pos < text.size()) {
    Cell cell;
    cell.ch = static_cast<std::uint8_t>(text[pos]);
    cell.attr = attr;
    const std::size_t length = utf8 ? utf8CharacterLength(text, pos) : 0;
    if (length > 1) {
      const std::string_view character = text.substr(pos, length);
      pos += length;
      if (takesNoCell(codePointOf(character))) {
        if (base != std::string_view::npos) {
          Cell& joined = cells[base];
          if (joined.utf8.empty()) joined.utf8.assign(1, static_cast<char>(joined.ch));
          joined.utf8 += character;
          continue;
        }
        cell.utf8 = std::string(kMarkBase) + std::string(character);
      } else {
        cell.utf8 = std::string(character);
        cell.wide = cellsFor(codePointOf(cell.utf8)) == 2;
      }
    } else {
      ++pos;
    }
    // Only a character of a UTF-8 text takes marks, and no control.
    const bool takesMarks =
        utf8 && (cell.utf8.empty() ? cell.ch >= 0x20 && cell.ch < 0x7F : !isC1Control(codePointOf(cell.utf8)));
    base = takesMarks ? cells.size() : std::string_view::npos;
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
