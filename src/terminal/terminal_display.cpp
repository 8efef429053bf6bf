#include "terminal/terminal_display.h"

#include <algorithm>
#include <array>

#include "os/fd_writer.h"
#include "terminal/glyph_text.h"

namespace folix {

namespace {

// PC colour numbers in ANSI order: PC has blue at 1 and red at 4.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

std::string cursorPosition(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

bool isBlank(const Cell& cell) { return cell.ch == ' ' && cell.utf8.empty() && !cell.tail; }

}  // namespace

TerminalDisplay::TerminalDisplay(int fd, WindowSize window, Charset charset, SizeChanges sizeChanges,
                                 TerminalAbilities abilities)
    : fd_(fd),
      window_(window),
      charset_(charset),
      sizeChanges_(std::move(sizeChanges)),
      abilities_(std::move(abilities)) {}

// Nothing is left to report a failure to at the end of the run.
TerminalDisplay::~TerminalDisplay() { static_cast<void>(flush()); }

std::string TerminalDisplay::colourSequence(std::uint8_t attr, const TerminalAbilities& abilities) {
  if (attr == kNormalAttribute) return "\x1b[0m";
  const int foreground = attr & 0x0F;
  const int background = (attr >> 4) & 0x07;
  const bool bright = (foreground & 0x08) != 0;
  std::string sequence = "\x1b[0";
  if ((attr & 0x80) != 0 && abilities.blink) sequence += ";5";
  // Without the bright colours, bold is how terminals have always shown them.
  if (bright && abilities.colours < 16 && abilities.bold) sequence += ";1";
  if (abilities.colours >= 8) {
    const int base = bright && abilities.colours >= 16 ? 90 : 30;
    sequence += ";" + std::to_string(base + kAnsiColour[static_cast<std::size_t>(foreground & 0x07)]);
    sequence += ";" + std::to_string(40 + kAnsiColour[static_cast<std::size_t>(background)]);
  }
  return sequence + "m";
}

int TerminalDisplay::shownColumns() const { return std::clamp(window_.columns, 1, ScreenModel::columns); }

int TerminalDisplay::shownRows() const { return std::clamp(window_.rows, 1, ScreenModel::rows); }

int TerminalDisplay::windowRow(int row) const {
  const int shown = row + (window_.rows - ScreenModel::rows);
  return shown >= 1 ? shown : 0;
}

void TerminalDisplay::moveTerminalCursor(int row, int column) {
  pending_ += cursorPosition(row, column);
  terminalKnown_ = true;
  terminalRow_ = row;
  terminalColumn_ = column;
  wrapPending_ = false;
}

void TerminalDisplay::placeTerminalCursor(int row, int column) {
  if (!cursorPlaced_) return;  // the stream goes on where the shell left it
  if (terminalKnown_ && !wrapPending_ && terminalRow_ == row && terminalColumn_ == column) return;
  moveTerminalCursor(row, column);
}

void TerminalDisplay::followModelCursor() {
  const int shown = windowRow(row_);
  const int column = std::min(column_, window_.columns);
  // Past the window's edge the cursor waits at the edge, where the last
  // glyph drawn may have left it already.
  if (column_ > window_.columns && terminalKnown_ && terminalRow_ == shown && terminalColumn_ == column) return;
  placeTerminalCursor(shown >= 1 ? shown : 1, column);
}

void TerminalDisplay::drawGlyph(const Cell& cell, int column) {
  const int width = cell.wide ? 2 : 1;
  if (column + width - 1 <= window_.columns) {
    pending_ += glyphText(cell, charset_);
  } else {
    pending_.push_back(' ');  // a wide character that the window's edge cuts
  }
  const int drawn = std::min(width, window_.columns - column + 1);
  if (column + drawn - 1 >= window_.columns) {
    terminalColumn_ = window_.columns;
    wrapPending_ = true;
  } else {
    terminalColumn_ = column + drawn;
  }
}

void TerminalDisplay::glyph(const Cell& cell) {
  const int column = column_++;
  if (cell.tail) return;  // drawn with its character
  const int shown = windowRow(row_);
  if (shown == 0 || column > window_.columns) return;
  placeTerminalCursor(shown, column);
  drawGlyph(cell, column);
}

void TerminalDisplay::carriageReturn() {
  column_ = 1;
  if (!cursorPlaced_) {
    pending_.push_back('\r');
    return;
  }
  const int shown = windowRow(row_);
  if (shown == 0 || !terminalKnown_ || terminalRow_ != shown) return;
  pending_.push_back('\r');
  terminalColumn_ = 1;
  wrapPending_ = false;
}

void TerminalDisplay::lineFeed() {
  const int shown = windowRow(row_);
  if (row_ < ScreenModel::rows) ++row_;
  if (!cursorPlaced_) {
    pending_.push_back('\n');
    return;
  }
  if (shown == 0) return;  // a row above the window: nothing on it moves
  if (!terminalKnown_ || terminalRow_ != shown) moveTerminalCursor(shown, std::min(column_, window_.columns));
  // At the bottom row the window scrolls with the model.
  pending_.push_back('\n');
  if (terminalRow_ < window_.rows) ++terminalRow_;
  // The terminal may or may not return to column 1 (its output settings
  // decide); only after a carriage return is the column certain.
  if (terminalColumn_ != 1 || wrapPending_) terminalKnown_ = false;
}

// The model wraps as soon as column 80 is written; a terminal wider than 80
// columns would not, and a narrower one has stopped drawing at its edge, so
// the wrap is made explicit.
void TerminalDisplay::wrap() {
  column_ = ScreenModel::columns + 1;
  carriageReturn();
  lineFeed();
}

void TerminalDisplay::cursorMoved(int row, int column) {
  cursorPlaced_ = true;
  row_ = row;
  column_ = column;
  const int shown = windowRow(row);
  moveTerminalCursor(shown >= 1 ? shown : 1, std::min(column, window_.columns));
}

void TerminalDisplay::appendCells(const std::vector<Cell>& cells, int column) {
  int current = -1;
  int at = column;
  for (const Cell& cell : cells) {
    if (at > window_.columns) break;
    if (!cell.tail) {
      if (cell.attr != current) {
        pending_ += colourSequence(cell.attr, abilities_);
        current = cell.attr;
      }
      if (at + (cell.wide ? 1 : 0) <= window_.columns) {
        pending_ += glyphText(cell, charset_);
      } else {
        pending_.push_back(' ');  // a wide character that the window's edge cuts
      }
    }
    ++at;
  }
  pending_ += "\x1b[0m";
}

void TerminalDisplay::cellsWritten(int row, int column, const std::vector<Cell>& cells) {
  const int shown = windowRow(row);
  if (shown == 0 || cells.empty() || column > window_.columns) return;
  pending_ += "\0337";
  pending_ += cursorPosition(shown, column);
  appendCells(cells, column);
  pending_ += "\0338";
  // Terminals differ in whether the restore brings back a wrap that was
  // waiting; the next glyph is placed anew then.
  if (wrapPending_) terminalKnown_ = false;
}

void TerminalDisplay::bell() { pending_.push_back('\a'); }

void TerminalDisplay::redraw(const ScreenModel& model) {
  pending_ += "\x1b[0m\x1b[H\x1b[2J";
  for (int row = 1; row <= ScreenModel::rows; ++row) {
    const int shown = windowRow(row);
    if (shown == 0) continue;
    int last = 0;
    for (int column = 1; column <= ScreenModel::columns; ++column) {
      if (!isBlank(model.cell(row, column))) last = column;
    }
    last = std::min(last, window_.columns);
    if (last == 0) continue;
    std::vector<Cell> cells;
    for (int column = 1; column <= last; ++column) cells.push_back(model.cell(row, column));
    pending_ += cursorPosition(shown, 1);
    appendCells(cells, 1);
  }
  terminalKnown_ = false;
}

std::string TerminalDisplay::endingBytes(const ScreenModel& model) const {
  const int lowest = model.lowestUsedRow();
  const int row = model.cursorRow();
  if (model.cursorColumn() == 1 && row > lowest) return "";
  // From the cursor's row, or from the lowest row shown below it.
  std::string bytes;
  if (lowest > row) {
    const int shown = windowRow(lowest);
    bytes = cursorPosition(shown >= 1 ? shown : 1, 1);
  }
  return bytes + "\r\n";
}

void TerminalDisplay::settle(const ScreenModel& model) {
  if (finished_) return;
  if (sizeChanges_) {
    if (const std::optional<WindowSize> size = sizeChanges_()) {
      window_ = *size;
      redraw(model);
    }
  }
  if (!cursorPlaced_) return;
  followModelCursor();
  std::string ending = endingBytes(model);
  if (ending != ending_) {
    ending_ = std::move(ending);
    if (endingListener_) endingListener_(ending_);
  }
}

void TerminalDisplay::finish(const ScreenModel& model) {
  if (finished_) return;
  settle(model);
  pending_ += ending_;
  finished_ = true;
  ending_.clear();
  if (endingListener_) endingListener_(ending_);
}

Status TerminalDisplay::flush() {
  if (pending_.empty()) return {};
  const int failure = writeAll(fd_, pending_);
  pending_.clear();
  return Status(errorNumberForErrno(failure, false), Operation::console);
}

}  // namespace folix
