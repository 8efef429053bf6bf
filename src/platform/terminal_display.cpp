#include "platform/terminal_display.h"

#include <sys/ioctl.h>

#include <array>

#include "platform/cp437.h"
#include "platform/fd_writer.h"

namespace folix {

namespace {

// PC colour numbers in ANSI order: PC has blue at 1 and red at 4.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

std::string cursorPosition(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

int terminalRows(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return ScreenModel::rows;
}

TerminalDisplay::TerminalDisplay(int fd, int windowRows) : fd_(fd), windowRows_(windowRows) {}

// Nothing is left to report a failure to at the end of the run.
TerminalDisplay::~TerminalDisplay() { static_cast<void>(flush()); }

std::string TerminalDisplay::colourSequence(std::uint8_t attr) {
  if (attr == kNormalAttribute) return "\x1b[0m";
  const int foreground = attr & 0x0F;
  const int background = (attr >> 4) & 0x07;
  std::string sequence = "\x1b[0;";
  if ((attr & 0x80) != 0) sequence += "5;";
  const int base = (foreground & 0x08) != 0 ? 90 : 30;
  sequence += std::to_string(base + kAnsiColour[static_cast<std::size_t>(foreground & 0x07)]);
  sequence += ";" + std::to_string(40 + kAnsiColour[static_cast<std::size_t>(background)]) + "m";
  return sequence;
}

int TerminalDisplay::windowRow(int row) const {
  const int shown = row + (windowRows_ - ScreenModel::rows);
  return shown >= 1 ? shown : 0;
}

void TerminalDisplay::appendGlyph(const Cell& cell) {
  if (!cell.utf8.empty()) {
    pending_ += cell.utf8;
  } else {
    pending_ += cp437Glyph(cell.ch);
  }
}

void TerminalDisplay::glyph(const Cell& cell) { appendGlyph(cell); }

void TerminalDisplay::carriageReturn() { pending_.push_back('\r'); }

void TerminalDisplay::lineFeed() { pending_.push_back('\n'); }

// The model wraps as soon as column 80 is written; a terminal wider than 80
// columns would not, so the wrap is made explicit.
void TerminalDisplay::wrap() { pending_ += "\r\n"; }

void TerminalDisplay::cursorMoved(int row, int column) {
  const int shown = windowRow(row);
  pending_ += cursorPosition(shown >= 1 ? shown : 1, column);
}

void TerminalDisplay::cellsWritten(int row, int column, const std::vector<Cell>& cells) {
  const int shown = windowRow(row);
  if (shown == 0 || cells.empty()) return;
  pending_ += "\x1b" "7";
  pending_ += cursorPosition(shown, column);
  int current = -1;
  for (const Cell& cell : cells) {
    if (cell.attr != current) {
      pending_ += colourSequence(cell.attr);
      current = cell.attr;
    }
    appendGlyph(cell);
  }
  pending_ += "\x1b[0m\x1b" "8";
}

void TerminalDisplay::bell() { pending_.push_back('\a'); }

Status TerminalDisplay::flush() {
  if (pending_.empty()) return {};
  const int failure = writeAll(fd_, pending_);
  pending_.clear();
  return Status(errorNumberForErrno(failure, false), Operation::console);
}

}  // namespace folix
