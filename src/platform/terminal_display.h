// The display for a standard output that is a terminal. The model's 25 rows
// are the bottom 25 rows of the window, so the stream scrolls the window the
// way it scrolls the model. Cell writes save and restore the terminal's
// cursor around themselves; attributes become colours on black, and the
// normal attribute 7 is the terminal's own default colours.
#pragma once

#include <string>

#include "platform/display.h"

namespace folix {

class TerminalDisplay final : public Display {
 public:
  // windowRows: the terminal's height in rows.
  TerminalDisplay(int fd, int windowRows);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void glyph(const Cell& cell) override;
  void carriageReturn() override;
  void lineFeed() override;
  void wrap() override;
  void cursorMoved(int row, int column) override;
  void cellsWritten(int row, int column, const std::vector<Cell>& cells) override;
  void bell() override;
  Status flush() override;

  // The escape sequence that selects the colours of a PC attribute byte.
  static std::string colourSequence(std::uint8_t attr);

 private:
  // The window row of a model row; 0 when the window is too short to show it.
  int windowRow(int row) const;
  void appendGlyph(const Cell& cell);

  int fd_;
  int windowRows_;
  std::string pending_;
};

// Rows of the terminal on fd, or 25 when it does not say.
int terminalRows(int fd);

}  // namespace folix
