// The display for a standard output that is a terminal. The model's 25 rows
// are the bottom 25 rows of the window (in a shorter window, its bottom
// rows), and its columns are the window's from the left: cells past the
// window's width are not drawn, so no row ever wraps or scrolls on its own.
// The stream scrolls the window the way it scrolls the model. Cell writes
// save and restore the terminal's cursor around themselves; attributes
// become what the terminal can show of them (colours on black, bold, blink),
// and the normal attribute 7 is the terminal's own default colours. A window
// that changes size is drawn again from the model.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "terminal/display.h"
#include "terminal/terminfo.h"
#include "terminal/window_size.h"
#include "text/cp437.h"

namespace folix {

class TerminalDisplay final : public Display {
 public:
  // Asked before every flush; gives the new size once the window changed.
  using SizeChanges = std::function<std::optional<WindowSize>()>;
  // Told the bytes that, written after the colours are reset, end the run
  // on a fresh line below the screen; told again whenever they change.
  using EndingListener = std::function<void(const std::string&)>;

  TerminalDisplay(int fd, WindowSize window, Charset charset = Charset::utf8, SizeChanges sizeChanges = {},
                  TerminalAbilities abilities = TerminalAbilities::ansi());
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
  void settle(const ScreenModel& model) override;
  void finish(const ScreenModel& model) override;
  // Clears the window and draws every row it shows from the model.
  void redraw(const ScreenModel& model) override;
  int shownColumns() const override;
  int shownRows() const override;

  void setEndingListener(EndingListener listener) { endingListener_ = std::move(listener); }

  // The escape sequence that shows a PC attribute byte as well as a
  // terminal that can do what abilities says: the colours where it has 8
  // or more (the bright ones as such where it has 16, else in bold), bold
  // for a bright foreground where it has no colours, blink where it has it.
  static std::string colourSequence(std::uint8_t attr, const TerminalAbilities& abilities = TerminalAbilities::ansi());

 private:
  // The window row of a model row; 0 when the window is too short to show it.
  int windowRow(int row) const;
  void moveTerminalCursor(int row, int column);
  // Puts the terminal's cursor at (row, column) of the window unless it is
  // known to be there.
  void placeTerminalCursor(int row, int column);
  // The model's cursor as near as the window shows it.
  void followModelCursor();
  // Writes the glyph of cell where the terminal's cursor is and advances it.
  void drawGlyph(const Cell& cell, int column);
  // The colours and glyphs of cells from column on, up to the window's
  // edge, at the terminal's cursor; the colours are reset after them.
  void appendCells(const std::vector<Cell>& cells, int column);
  std::string endingBytes(const ScreenModel& model) const;

  int fd_;
  WindowSize window_;
  Charset charset_;
  SizeChanges sizeChanges_;
  TerminalAbilities abilities_;
  EndingListener endingListener_;
  std::string ending_;
  std::string pending_;
  bool finished_ = false;

  // The model's cursor, as the events have moved it; it means something to
  // the terminal only once the program has placed it.
  bool cursorPlaced_ = false;
  int row_ = 1;
  int column_ = 1;
  // The terminal's cursor in window rows and columns, while known. After a
  // glyph in the last column the terminal waits to wrap; a cursor command
  // comes before anything else is drawn then.
  bool terminalKnown_ = false;
  int terminalRow_ = 1;
  int terminalColumn_ = 1;
  bool wrapPending_ = false;
};

}  // namespace folix
