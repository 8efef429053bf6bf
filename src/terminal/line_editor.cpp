#include "terminal/line_editor.h"

#include <algorithm>

#include "terminal/cells.h"
#include "terminal/console.h"
#include "text/utf8.h"

namespace folix {

namespace {

// Control keys, as readline and linenoise take them.
namespace ctrl {
constexpr int a = 1, b = 2, d = 4, e = 5, f = 6, k = 11, l = 12, n = 14, p = 16, u = 21, w = 23;
}  // namespace ctrl

bool isBlankByte(const std::string& bytes) { return bytes == " "; }

}  // namespace

LineEditor::LineEditor(Console& console, Keyboard& keyboard, LineEditing editing)
    : console_(console), keyboard_(keyboard), editing_(std::move(editing)) {}

TextValue LineEditor::edit() {
  // What stands left of the cursor is the prompt, shown again after a
  // listing of candidates.
  prompt_.clear();
  for (int column = 1; column < console_.screen().cursorColumn(); ++column)
    prompt_.push_back(console_.screen().cell(console_.screen().cursorRow(), column));
  lines_ = editing_.history;
  lines_.emplace_back();
  line_ = lines_.size() - 1;
  placeField();
  show();

  int shownWidth = console_.shownColumns();
  for (;;) {
    console_.flush();
    const int k = pendingKey_ != key::none ? pendingKey_ : keyboard_.readKey();
    pendingKey_ = key::none;
    if (keyboard_.atEnd() && (k == key::none || k == key::escape)) return {};
    // A window that changed its width gets the field drawn for its width.
    if (console_.shownColumns() != shownWidth) {
      shownWidth = console_.shownColumns();
      changed_ = true;
    }
    if (k == key::none) {
      refusing_ = false;  // a pause ends a burst
      showIfDone();
      continue;
    }
    if (k == key::enter) {
      showIfDone();
      return text(0, units_.size());
    }
    takeKey(k);
    showIfDone();
  }
}

void LineEditor::takeKey(int k) {
  const bool again = tabbed_;
  tabbed_ = k == key::tab;
  switch (k) {
    case key::tab: complete(again); return;
    case key::backspace:
      if (cursor_ > 0) erase(cursor_ - 1, cursor_);
      return;
    case key::del:
    case ctrl::d:
      if (cursor_ < units_.size()) erase(cursor_, cursor_ + 1);
      return;
    case key::left:
    case ctrl::b:
      if (cursor_ > 0) --cursor_;
      changed_ = true;
      return;
    case key::right:
    case ctrl::f:
      if (cursor_ < units_.size()) ++cursor_;
      changed_ = true;
      return;
    case key::home:
    case ctrl::a:
      cursor_ = 0;
      changed_ = true;
      return;
    case key::end:
    case ctrl::e:
      cursor_ = units_.size();
      changed_ = true;
      return;
    case ctrl::k: erase(cursor_, units_.size()); return;
    case ctrl::u: erase(0, cursor_); return;
    case ctrl::w: eraseWordBefore(); return;
    case ctrl::l:
      console_.redraw();
      changed_ = true;
      return;
    case key::up:
    case ctrl::p: walkHistory(-1); return;
    case key::down:
    case ctrl::n: walkHistory(1); return;
    default: break;
  }
  if (k < 32 || k == 127 || k > 255) return;

  TextValue typed(1, static_cast<char>(k));
  const std::size_t want = expectedUtf8Length(static_cast<unsigned char>(k));
  while (typed.size() < want) {
    const int next = keyboard_.readKey();
    if (next < 0x80 || next > 0xBF) {
      pendingKey_ = next;
      break;
    }
    typed.push_back(static_cast<char>(next));
  }
  insert(typed);
}

void LineEditor::placeField() {
  // A row with too little room left of the window's edge gets the answer
  // on the row below it.
  if (console_.screen().cursorColumn() > 1 &&
      console_.shownColumns() - console_.screen().cursorColumn() + 1 < kNarrowestField) {
    console_.printText("\r\n");
  }
  fieldRow_ = console_.screen().cursorRow();
  fieldColumn_ = console_.screen().cursorColumn();
  first_ = 0;
  changed_ = true;
}

void LineEditor::showIfDone() {
  // Keys that have come already are taken before the field is drawn, so
  // that a paste is drawn once.
  if (changed_ && !keyboard_.keysWaiting()) show();
}

void LineEditor::show() {
  changed_ = false;
  const int width = std::max(1, console_.shownColumns() - fieldColumn_ + 1);
  // The cursor stays in view, in the field's last cell at the most.
  if (cursor_ < first_) first_ = cursor_;
  int before = 0;
  for (std::size_t i = first_; i < cursor_; ++i) before += units_[i].cells;
  while (before > width - 1 && first_ < cursor_) before -= units_[first_++].cells;
  // No room is left empty at the right while characters are hidden at the
  // left (after erasing from the end), with a cell kept for the cursor.
  int fromFirst = 0;
  for (std::size_t i = first_; i < units_.size(); ++i) fromFirst += units_[i].cells;
  while (first_ > 0 && fromFirst + units_[first_ - 1].cells + 1 <= width) {
    --first_;
    fromFirst += units_[first_].cells;
    before += units_[first_].cells;
  }

  std::vector<Cell> cells;
  int used = 0;
  for (std::size_t i = first_; i < units_.size(); ++i) {
    // A wide character that the edge would cut is left out whole.
    if (used + units_[i].cells > width) break;
    const std::vector<Cell> unit = cellsOf(units_[i].bytes, kNormalAttribute);
    cells.insert(cells.end(), unit.begin(), unit.end());
    used += units_[i].cells;
  }
  cells.resize(static_cast<std::size_t>(ScreenModel::columns - fieldColumn_ + 1), Cell{});
  console_.writeCellsAndPlaceCursor(cells, Row{fieldRow_}, Column{fieldColumn_}, Column{fieldColumn_ + before});
}

bool LineEditor::insert(std::string_view bytes) {
  if (bytes_ + bytes.size() > kLongestAnswer) {
    if (!refusing_) console_.beep();
    refusing_ = true;
    return false;
  }
  // The answer moves and erases by grapheme clusters, as a reader counts
  // characters: what is typed after a letter may join it (a mark, the rest
  // of an emoji sequence).
  Unit* onto = cursor_ > 0 ? &units_[cursor_ - 1] : nullptr;
  std::vector<std::string> clusters =
      graphemeClusters((onto != nullptr ? onto->bytes : std::string()) + std::string(bytes));
  if (onto != nullptr) {
    onto->bytes = std::move(clusters.front());
    onto->cells = static_cast<int>(cellsOf(onto->bytes, kNormalAttribute).size());
    clusters.erase(clusters.begin());
  }
  std::vector<Unit> added;
  for (std::string& cluster : clusters) {
    const int cells = static_cast<int>(cellsOf(cluster, kNormalAttribute).size());
    added.push_back({std::move(cluster), cells});
  }
  units_.insert(units_.begin() + static_cast<std::ptrdiff_t>(cursor_), added.begin(), added.end());
  cursor_ += added.size();
  bytes_ += bytes.size();
  changed_ = true;
  return true;
}

void LineEditor::erase(std::size_t from, std::size_t to) {
  if (from >= to) return;
  for (std::size_t i = from; i < to; ++i) bytes_ -= units_[i].bytes.size();
  units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(from), units_.begin() + static_cast<std::ptrdiff_t>(to));
  if (cursor_ >= to) {
    cursor_ -= to - from;
  } else if (cursor_ > from) {
    cursor_ = from;
  }
  changed_ = true;
}

void LineEditor::eraseWordBefore() {
  std::size_t start = cursor_;
  while (start > 0 && isBlankByte(units_[start - 1].bytes)) --start;
  while (start > 0 && !isBlankByte(units_[start - 1].bytes)) --start;
  erase(start, cursor_);
}

TextValue LineEditor::text(std::size_t from, std::size_t to) const {
  TextValue bytes;
  for (std::size_t i = from; i < to; ++i) bytes += units_[i].bytes;
  return bytes;
}

void LineEditor::load(const TextValue& line) {
  units_.clear();
  cursor_ = 0;
  bytes_ = 0;
  first_ = 0;
  insert(line);
}

void LineEditor::walkHistory(int step) {
  if (step < 0 ? line_ == 0 : line_ + 1 >= lines_.size()) return;
  lines_[line_] = text(0, units_.size());
  line_ = step < 0 ? line_ - 1 : line_ + 1;
  load(lines_[line_]);
}

void LineEditor::complete(bool again) {
  const Completion completion = editing_.complete ? editing_.complete(text(0, cursor_)) : Completion{};
  if (!completion.addition.empty()) {
    insert(completion.addition);
  } else if (again && completion.candidates.size() > 1) {
    listCandidates(completion.candidates);
  }
}

void LineEditor::listCandidates(const std::vector<std::string>& names) {
  const auto width = static_cast<std::size_t>(console_.shownColumns());
  // The listing and the prompt under it fit in the rows the window shows.
  const auto listingRows = static_cast<std::size_t>(std::max(2, console_.shownRows() - 1));
  std::size_t widest = 0;
  for (const std::string& name : names) widest = std::max(widest, cellsOf(name, kNormalAttribute).size());
  const std::size_t columnWidth = std::min(widest + 2, width);
  const std::size_t perRow = std::max<std::size_t>(1, width / columnWidth);
  std::size_t rows = (names.size() + perRow - 1) / perRow;
  std::size_t shownNames = names.size();
  if (rows > listingRows) {
    rows = listingRows - 1;
    shownNames = rows * perRow;
  }

  console_.printText("\r\n");
  for (std::size_t row = 0; row < rows; ++row) {
    std::vector<Cell> cells;
    for (std::size_t i = row * perRow; i < std::min(shownNames, (row + 1) * perRow); ++i) {
      std::vector<Cell> name = cellsOf(names[i], kNormalAttribute);
      // A name that is longer than a row is cut at its end.
      if (name.size() > width) name.resize(width);
      if (!cells.empty()) cells.resize(cells.size() + columnWidth - (cells.size() % columnWidth), Cell{});
      cells.insert(cells.end(), name.begin(), name.end());
    }
    if (cells.size() > width) cells.resize(width);
    // A wide character cut in half goes whole.
    if (!cells.empty() && cells.back().wide) cells.back() = Cell{};
    console_.putCells(cells);
    if (console_.screen().cursorColumn() != 1) console_.printText("\r\n");
  }
  if (shownNames < names.size())
    console_.printText("... and " + numberText(static_cast<std::int64_t>(names.size() - shownNames)) + " more\r\n");
  console_.putCells(prompt_);
  placeField();
}

}  // namespace folix
