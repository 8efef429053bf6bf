// The display for a standard output that is a file or a pipe: a clean
// transcript of the text stream with LF line ends. Cursor moves, cell writes
// and the bell leave no trace in it.
#pragma once

#include <string>

#include "platform/display.h"

namespace folix {

class PlainDisplay final : public Display {
 public:
  explicit PlainDisplay(int fd) : fd_(fd) {}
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

 private:
  void settleCarriageReturn();

  int fd_;
  std::string pending_;
  bool carriageReturnPending_ = false;
};

}  // namespace folix
