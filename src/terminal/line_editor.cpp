#include "terminal/line_editor.h"

#include <algorithm>

#include "terminal/cells.h"
#include "terminal/console.h"
#include "text/utf8.h"

namespace folix {

namespace {

constexpr std::size_t kLineLimit = 127;
// Rows that a candidate listing may take: the screen less the prompt's row.
constexpr int kListingRows = ScreenModel::rows - 1;

}  // namespace

LineEditor::LineEditor(Console& console, Keyboard& keyboard, Completer complete)
    : console_(console), keyboard_(keyboard), complete_(std::move(complete)) {}

TextValue LineEditor::edit() {
  // What stands left of the cursor is the prompt, shown again after a
  // listing of candidates.
  prompt_.clear();
  for (int column = 1; column < console_.screen().cursorColumn(); ++column)
    prompt_.push_back(console_.screen().cell(console_.screen().cursorRow(), column));

  TextValue line;
  std::vector<TextValue> characters;  // as typed, for erasing and showing again
  std::vector<int> advances;          // cells the cursor advanced for each
  bool refusing = false;              // a bell has rung for this burst of keys
  bool tabbed = false;                // the key before was a Tab

  auto accept = [&](const TextValue& character) {
    if (line.size() + character.size() > kLineLimit) {
      if (!refusing) console_.beep();
      refusing = true;
      return;
    }
    line += character;
    characters.push_back(character);
    advances.push_back(console_.putCells(cellsOf(character, kNormalAttribute)));
  };

  for (;;) {
    console_.flush();
    int k = pendingKey_ != key::none ? pendingKey_ : keyboard_.readKey();
    pendingKey_ = key::none;
    if (keyboard_.atEnd() && (k == key::none || k == key::escape)) return {};
    if (k == key::none) {
      refusing = false;  // a pause ends a burst
      continue;
    }
    if (k == key::enter) return line;
    if (k == key::tab) {
      const Completion completion = complete_ ? complete_(line) : Completion{};
      if (!completion.addition.empty()) {
        for (const TextValue& character : utf8Characters(completion.addition)) accept(character);
      } else if (tabbed && completion.candidates.size() > 1) {
        listCandidates(completion.candidates, characters);
      }
      tabbed = true;
      continue;
    }
    tabbed = false;
    if (k == key::backspace) {
      if (!characters.empty()) {
        line.resize(line.size() - characters.back().size());
        characters.pop_back();
        console_.eraseCells(advances.back());
        advances.pop_back();
      }
      continue;
    }
    if (k < 32 || k == 127 || k > 255) continue;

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
    // A broken sequence is shown and kept as separate code page 437 bytes.
    for (const TextValue& character : utf8Characters(typed)) accept(character);
  }
}

void LineEditor::listCandidates(const std::vector<std::string>& names, const std::vector<TextValue>& typed) {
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

  console_.printText("\r\n");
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
    console_.putCells(cells);
    if (console_.screen().cursorColumn() != 1) console_.printText("\r\n");
  }
  if (shownNames < names.size())
    console_.printText("... and " + numberText(static_cast<std::int64_t>(names.size() - shownNames)) + " more\r\n");
  console_.putCells(prompt_);
  for (const TextValue& character : typed) console_.putCells(cellsOf(character, kNormalAttribute));
}

}  // namespace folix
