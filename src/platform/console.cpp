#include "platform/console.h"

#include <vector>

#include "platform/cp437.h"

namespace folix {

namespace {

constexpr std::size_t kLineLimit = 127;

// A text that is well-formed UTF-8 (a typed name) shows each multi-byte
// character in one cell; any other text is code page 437, a byte per cell.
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
      pos += length;
    } else {
      ++pos;
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

std::size_t expectedUtf8Length(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

}  // namespace

Console::Console(Display& display, Keyboard& keyboard) : display_(display), keyboard_(keyboard) {}

void Console::printLine(std::string_view text) {
  putStream(text);
  putStream("\r\n");
  flush();
}

void Console::printText(std::string_view text) {
  putStream(text);
  flush();
}

void Console::printNumber(std::int64_t n, bool withLineEnd) {
  putStream(numberText(n) + " ");
  if (withLineEnd) putStream("\r\n");
  flush();
}

void Console::putStream(std::string_view text) {
  for (const Cell& cell : cellsOf(text, kNormalAttribute)) {
    if (cell.ch == '\r' && cell.utf8.empty()) {
      screen_.carriageReturn();
      display_.carriageReturn();
    } else if (cell.ch == '\n' && cell.utf8.empty()) {
      screen_.lineFeed();
      display_.lineFeed();
    } else {
      const bool wrapped = screen_.putGlyph(cell);
      display_.glyph(cell);
      if (wrapped) display_.wrap();
    }
  }
}

TextValue Console::readLine() {
  flush();
  TextValue line;
  if (keyboard_.deliversLines()) {
    line = keyboard_.readLineText().value_or(TextValue{});
    putStream(line);
  } else {
    line = editLine();
  }
  putStream("\r\n");
  flush();
  return line;
}

TextValue Console::editLine() {
  TextValue line;
  std::vector<std::size_t> characterBytes;  // bytes of each character shown
  for (;;) {
    int k = pendingKey_ != key::none ? pendingKey_ : keyboard_.readKey();
    pendingKey_ = key::none;
    if (keyboard_.atEnd() && (k == key::none || k == key::escape)) return {};
    if (k == key::none) continue;
    if (k == key::enter) return line;
    if (k == key::backspace) {
      if (!characterBytes.empty()) {
        line.resize(line.size() - characterBytes.back());
        characterBytes.pop_back();
        eraseLastCharacter();
      }
      continue;
    }
    if (k < 32 || k == 127 || k > 255) continue;

    TextValue typed(1, static_cast<char>(k));
    const std::size_t want = expectedUtf8Length(k);
    while (typed.size() < want) {
      const int next = keyboard_.readKey();
      if (next < 0x80 || next > 0xBF) {
        pendingKey_ = next;
        break;
      }
      typed.push_back(static_cast<char>(next));
    }
    // A broken sequence is shown and kept as separate code page 437 bytes.
    std::vector<TextValue> characters;
    if (typed.size() > 1 && utf8CharacterLength(typed, 0) == typed.size()) {
      characters.push_back(typed);
    } else {
      for (char b : typed) characters.emplace_back(1, b);
    }
    for (const TextValue& character : characters) {
      if (line.size() + character.size() > kLineLimit) {
        display_.bell();
        flush();
        continue;
      }
      line += character;
      characterBytes.push_back(character.size());
      putStream(character);
      flush();
    }
  }
}

void Console::eraseLastCharacter() {
  int row = screen_.cursorRow();
  int column = screen_.cursorColumn() - 1;
  if (column < 1) {
    if (row == 1) return;
    --row;
    column = ScreenModel::columns;
  }
  const Cell blank{};
  screen_.setCell((row - 1) * ScreenModel::columns + (column - 1), blank);
  display_.cellsWritten(row, column, {blank});
  screen_.moveCursor(row, column);
  display_.cursorMoved(row, column);
  flush();
}

int Console::readKey() {
  flush();
  if (pendingKey_ != key::none) {
    const int k = pendingKey_;
    pendingKey_ = key::none;
    return k;
  }
  return keyboard_.readKey();
}

void Console::beep() {
  display_.bell();
  flush();
}

void Console::moveCursor(int row, int column) {
  screen_.moveCursor(row, column);
  display_.cursorMoved(screen_.cursorRow(), screen_.cursorColumn());
  flush();
}

void Console::writeAt(std::string_view text, int row, int column, int colour) {
  const std::vector<Cell> cells = cellsOf(text, static_cast<std::uint8_t>(colour & 0xFF));
  const int start = (row - 1) * ScreenModel::columns + (column - 1);
  constexpr int lastIndex = ScreenModel::rows * ScreenModel::columns - 1;
  std::vector<Cell> segment;
  // The status row is written a few times a side: no growing on the way.
  segment.reserve(cells.size());
  int segmentStart = 0;
  auto showSegment = [&] {
    if (segment.empty()) return;
    display_.cellsWritten(segmentStart / ScreenModel::columns + 1, segmentStart % ScreenModel::columns + 1,
                          segment);
    segment.clear();
  };
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int index = start + static_cast<int>(i);
    if (index < 0) continue;
    if (index > lastIndex) break;
    if (segment.empty() || index % ScreenModel::columns == 0) {
      showSegment();
      segmentStart = index;
    }
    screen_.setCell(index, cells[i]);
    segment.push_back(cells[i]);
  }
  showSegment();
  flush();
}

void Console::flush() {
  const Status flushed = display_.flush();
  if (failure_.ok()) failure_ = flushed;
}

}  // namespace folix
