#include "terminal/console.h"

#include <algorithm>
#include <vector>

#include "terminal/cells.h"
#include "terminal/line_editor.h"

namespace folix {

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
    advanced += putCells(run, shown);
    run.clear();
    if (cell.ch == '\r') {
      screen_.carriageReturn();
      if (shown) display_.carriageReturn();
    } else {
      screen_.lineFeed();
      if (shown) display_.lineFeed();
    }
  }
  return advanced + putCells(run, shown);
}

int Console::putCells(const std::vector<Cell>& cells, bool shown) {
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

TypedLine Console::readLine(const LineEditing& editing) {
  flush();
  TypedLine line;
  if (keyboard_.deliversLines()) {
    line = keyboard_.readLineText().value_or(TypedLine{});
    std::erase(line.text, '\t');
    // A terminal that echoed the line has shown it and its line end; the
    // model still follows.
    const bool shown = !keyboard_.echoesLines();
    putStream(line.text, shown);
    putStream("\r\n", shown);
  } else {
    line.text = LineEditor(*this, keyboard_, editing).edit();
    putStream("\r\n");
  }
  flush();
  return line;
}

Key Console::readKey() {
  flush();
  return Key(keyboard_.readKey());
}

void Console::discardTypeAhead() {
  flush();
  keyboard_.discardTypedAhead();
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
  writeCells(cellsOf(text, static_cast<std::uint8_t>(attribute)), row, column);
}

void Console::redraw() {
  display_.redraw(screen_);
  flush();
}

void Console::writeCells(const std::vector<Cell>& cells, Row row, Column column) {
  putCellsAt(cells, row, column);
  flush();
}

void Console::writeCellsAndPlaceCursor(const std::vector<Cell>& cells, Row row, Column column, Column cursor) {
  putCellsAt(cells, row, column);
  screen_.moveCursor(row.value, cursor.value);
  display_.cursorMoved(screen_.cursorRow(), screen_.cursorColumn());
  flush();
}

void Console::putCellsAt(const std::vector<Cell>& cells, Row row, Column column) {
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
}

void Console::showStatusRow(Row row) {
  if (row.value < 1 || row.value > ScreenModel::rows) return;
  std::vector<Cell> cells;
  for (int column = 1; column <= ScreenModel::columns; ++column) cells.push_back(screen_.cell(row.value, column));
  display_.statusRowShown(cells);
  flush();
}

void Console::showNote(std::string_view line) {
  display_.noteShown(line);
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
