#include "terminal/console.h"

#include <algorithm>
#include <vector>

#include "os/name_completion.h"
#include "text/cp437.h"

namespace folix {

namespace {

constexpr std::size_t kLineLimit = 127;
// Rows that a candidate listing may take: the screen less the prompt's row.
constexpr int kListingRows = ScreenModel::rows - 1;

// A text that is well-formed UTF-8 (a typed name) shows each multi-byte
// character in one cell, or in two for a wide one; any other text is code
// page 437, a byte per cell.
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

std::size_t expectedUtf8Length(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// The characters of text as the editor keeps them: well-formed UTF-8
// characters whole, every other byte on its own.
std::vector<TextValue> charactersOf(std::string_view text) {
  std::vector<TextValue> characters;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = std::max<std::size_t>(1, utf8CharacterLength(text, pos));
    characters.emplace_back(text.substr(pos, length));
    pos += length;
  }
  return characters;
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

int Console::putStream(std::string_view text, bool shown) {
  int advanced = 0;
  std::vector<Cell> run;
  for (const Cell& cell : cellsOf(text, kNormalAttribute)) {
    const bool control = cell.utf8.empty() && !cell.tail && (cell.ch == '\r' || cell.ch == '\n');
    if (!control) {
      run.push_back(cell);
      continue;
    }
    advanced += putGlyphs(run, shown);
    run.clear();
    if (cell.ch == '\r') {
      screen_.carriageReturn();
      if (shown) display_.carriageReturn();
    } else {
      screen_.lineFeed();
      if (shown) display_.lineFeed();
    }
  }
  return advanced + putGlyphs(run, shown);
}

int Console::putGlyphs(const std::vector<Cell>& cells, bool shown) {
  int advanced = 0;
  for (const Cell& cell : cells) {
    // A wide character never straddles two rows: a blank fills the last
    // column and the character starts the next row.
    if (cell.wide && screen_.cursorColumn() == ScreenModel::columns) {
      Cell filler;
      filler.attr = cell.attr;
      const bool wrapped = screen_.putGlyph(filler);
      if (shown) display_.glyph(filler);
      if (wrapped && shown) display_.wrap();
      ++advanced;
    }
    const bool wrapped = screen_.putGlyph(cell);
    if (shown) display_.glyph(cell);
    if (wrapped && shown) display_.wrap();
    ++advanced;
  }
  return advanced;
}

TextValue Console::readLine() {
  flush();
  TextValue line;
  if (keyboard_.deliversLines()) {
    line = keyboard_.readLineText().value_or(TextValue{});
    // A terminal that echoed the line has shown it and its line end; the
    // model still follows.
    const bool shown = !keyboard_.echoesLines();
    putStream(line, shown);
    putStream("\r\n", shown);
  } else {
    line = editLine();
    putStream("\r\n");
  }
  flush();
  return line;
}

TextValue Console::editLine() {
  // What stands left of the cursor is the prompt, shown again after a
  // listing of candidates.
  std::vector<Cell> prompt;
  for (int column = 1; column < screen_.cursorColumn(); ++column)
    prompt.push_back(screen_.cell(screen_.cursorRow(), column));

  TextValue line;
  std::vector<TextValue> characters;  // as typed, for erasing and showing again
  std::vector<int> advances;          // cells the cursor advanced for each
  bool refusing = false;              // a bell has rung for this burst of keys
  bool tabbed = false;                // the key before was a Tab

  auto accept = [&](const TextValue& character) {
    if (line.size() + character.size() > kLineLimit) {
      if (!refusing) display_.bell();
      refusing = true;
      return;
    }
    line += character;
    characters.push_back(character);
    advances.push_back(putGlyphs(cellsOf(character, kNormalAttribute)));
  };

  for (;;) {
    flush();
    int k = pendingKey_ != key::none ? pendingKey_ : keyboard_.readKey();
    pendingKey_ = key::none;
    if (keyboard_.atEnd() && (k == key::none || k == key::escape)) return {};
    if (k == key::none) {
      refusing = false;  // a pause ends a burst
      continue;
    }
    if (k == key::enter) return line;
    if (k == key::tab) {
      const NameCompletion completion = completeName(line);
      if (!completion.addition.empty()) {
        for (const TextValue& character : charactersOf(completion.addition)) accept(character);
      } else if (tabbed && completion.candidates.size() > 1) {
        listCandidates(completion.candidates, prompt, characters);
      }
      tabbed = true;
      continue;
    }
    tabbed = false;
    if (k == key::backspace) {
      if (!characters.empty()) {
        line.resize(line.size() - characters.back().size());
        characters.pop_back();
        eraseCells(advances.back());
        advances.pop_back();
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
    for (const TextValue& character : charactersOf(typed)) accept(character);
  }
}

void Console::listCandidates(const std::vector<std::string>& names, const std::vector<Cell>& prompt,
                             const std::vector<TextValue>& typed) {
  std::size_t widest = 0;
  for (const std::string& name : names) widest = std::max(widest, cellsOf(name, kNormalAttribute).size());
  const std::size_t columnWidth = std::min<std::size_t>(widest + 2, ScreenModel::columns);
  const std::size_t perRow = std::max<std::size_t>(1, ScreenModel::columns / columnWidth);
  std::size_t rows = (names.size() + perRow - 1) / perRow;
  std::size_t shownNames = names.size();
  if (rows > static_cast<std::size_t>(kListingRows)) {
    rows = static_cast<std::size_t>(kListingRows) - 1;
    shownNames = rows * perRow;
  }

  putStream("\r\n");
  for (std::size_t row = 0; row < rows; ++row) {
    std::vector<Cell> cells;
    for (std::size_t i = row * perRow; i < std::min(shownNames, (row + 1) * perRow); ++i) {
      std::vector<Cell> name = cellsOf(names[i], kNormalAttribute);
      // A name that is longer than a row is cut at its end.
      if (name.size() > ScreenModel::columns) name.resize(ScreenModel::columns);
      if (!cells.empty()) cells.resize(cells.size() + columnWidth - (cells.size() % columnWidth), Cell{});
      cells.insert(cells.end(), name.begin(), name.end());
    }
    if (cells.size() > ScreenModel::columns) cells.resize(ScreenModel::columns);
    // A wide character cut in half goes whole.
    if (!cells.empty() && cells.back().wide) cells.back() = Cell{};
    putGlyphs(cells);
    if (screen_.cursorColumn() != 1) putStream("\r\n");
  }
  if (shownNames < names.size())
    putStream("... and " + numberText(static_cast<std::int64_t>(names.size() - shownNames)) + " more\r\n");
  putGlyphs(prompt);
  for (const TextValue& character : typed) putGlyphs(cellsOf(character, kNormalAttribute));
}

void Console::eraseCells(int count) {
  for (int i = 0; i < count; ++i) {
    int row = screen_.cursorRow();
    int column = screen_.cursorColumn() - 1;
    if (column < 1) {
      if (row == 1) break;
      --row;
      column = ScreenModel::columns;
    }
    const Cell blank{};
    screen_.setCell((row - 1) * ScreenModel::columns + (column - 1), blank);
    display_.cellsWritten(row, column, {blank});
    screen_.moveCursor(row, column);
    display_.cursorMoved(row, column);
  }
  flush();
}

Key Console::readKey() {
  flush();
  if (pendingKey_ != key::none) {
    const int k = pendingKey_;
    pendingKey_ = key::none;
    return Key(k);
  }
  return Key(keyboard_.readKey());
}

void Console::beep() {
  display_.bell();
  flush();
}

void Console::moveCursor(Row row, Column column) {
  screen_.moveCursor(row.value, column.value);
  display_.cursorMoved(screen_.cursorRow(), screen_.cursorColumn());
  flush();
}

void Console::writeAt(std::string_view text, Row row, Column column, Attribute attribute) {
  const std::vector<Cell> cells = cellsOf(text, static_cast<std::uint8_t>(attribute));
  const int start = (row.value - 1) * ScreenModel::columns + (column.value - 1);
  constexpr int lastIndex = ScreenModel::rows * ScreenModel::columns - 1;
  std::vector<Cell> segment;
  // The status row is written a few times a side: no growing on the way.
  segment.reserve(cells.size());
  int segmentStart = 0;
  auto showSegment = [&] {
    if (segment.empty()) return;
    display_.cellsWritten(segmentStart / ScreenModel::columns + 1, segmentStart % ScreenModel::columns + 1, segment);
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

void Console::showStatusRow(Row row) {
  if (row.value < 1 || row.value > ScreenModel::rows) return;
  std::vector<Cell> cells;
  for (int column = 1; column <= ScreenModel::columns; ++column) cells.push_back(screen_.cell(row.value, column));
  display_.statusRowShown(cells);
  flush();
}

void Console::finish() {
  display_.finish(screen_);
  const Status flushed = display_.flush();
  if (failure_.ok()) failure_ = flushed;
}

void Console::flush() {
  display_.settle(screen_);
  const Status flushed = display_.flush();
  if (failure_.ok()) failure_ = flushed;
}

}  // namespace folix
