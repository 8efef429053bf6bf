#include "terminal/screen_model.h"

#include <algorithm>

namespace folix {

const Cell& ScreenModel::cell(int row, int column) const {
  static const Cell blank{};
  if (row < 1 || row > rows || column < 1 || column > columns) return blank;
  return cells_[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
}

TextValue ScreenModel::rowText(int row) const {
  TextValue text;
  for (int column = 1; column <= columns; ++column) text.push_back(static_cast<char>(cell(row, column).ch));
  return text;
}

void ScreenModel::moveCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 1, rows);
  cursorColumn_ = std::clamp(column, 1, columns);
}

void ScreenModel::lineFeed() {
  if (cursorRow_ == rows) {
    scrollUp();
  } else {
    ++cursorRow_;
  }
}

bool ScreenModel::putGlyph(const Cell& cell) {
  setCell((cursorRow_ - 1) * columns + (cursorColumn_ - 1), cell);
  if (cursorColumn_ < columns) {
    ++cursorColumn_;
    return false;
  }
  cursorColumn_ = 1;
  lineFeed();
  return true;
}

void ScreenModel::setCell(int index, const Cell& cell) {
  if (index < 0 || index >= rows * columns) return;
  const auto at = static_cast<std::size_t>(index);
  if (cells_[at].tail && !cell.tail && at > 0 && cells_[at - 1].wide) cells_[at - 1] = Cell{};
  if (cells_[at].wide && !cell.wide && at + 1 < cells_.size() && cells_[at + 1].tail) cells_[at + 1] = Cell{};
  cells_[at] = cell;
}

int ScreenModel::lowestUsedRow() const {
  for (int row = rows; row >= 1; --row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& c = cell(row, column);
      if (c.ch != ' ' || !c.utf8.empty()) return row;
    }
  }
  return 0;
}

void ScreenModel::scrollUp() {
  std::move(cells_.begin() + columns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns, cells_.end(), Cell{});
}

}  // namespace folix
