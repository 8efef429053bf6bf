// The display for a standard output that is a file, a pipe or a terminal
// that understands no escape sequences: a clean transcript of the text
// stream with LF line ends. Cursor moves, cell writes and the bell leave no
// trace in it; the status row appears as one line at the moments the
// console shows it.
#pragma once

#include <string>

#include "terminal/display.h"
#include "text/cp437.h"

namespace folix {

class PlainDisplay final : public Display {
 public:
  explicit PlainDisplay(int fd, Charset charset = Charset::utf8) : fd_(fd), charset_(charset) {}
  ~PlainDisplay() override;
  PlainDisplay(const PlainDisplay&) = delete;
  PlainDisplay& operator=(const PlainDisplay&) = delete;

  void glyph(const Cell& cell) override;
  void carriageReturn() override;
  void lineFeed() override;
  void wrap() override {}
  void cursorMoved(int, int) override {}
  void cellsWritten(int, int, const std::vector<Cell>&) override {}
  void bell() override {}
  Status flush() override;
  // One line: the glyphs of the cells, trailing blanks removed.
  void statusRowShown(const std::vector<Cell>& cells) override;
  // One line, as it came.
  void noteShown(std::string_view line) override;
  // Ends a line that the stream left open.
  void finish(const ScreenModel& model) override;

 private:
  void settleCarriageReturn();

  int fd_;
  Charset charset_;
  std::string pending_;
  bool carriageReturnPending_ = false;
  bool lineOpen_ = false;  // something stands on the current line
};

}  // namespace folix
