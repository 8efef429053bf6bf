#include "terminal/plain_display.h"

#include "os/fd_writer.h"
#include "terminal/glyph_text.h"

namespace folix {

PlainDisplay::~PlainDisplay() {
  settleCarriageReturn();
  // Nothing is left to report a failure to at the end of the run.
  static_cast<void>(flush());
}

void PlainDisplay::settleCarriageReturn() {
  if (carriageReturnPending_) pending_.push_back('\r');
  carriageReturnPending_ = false;
}

void PlainDisplay::glyph(const Cell& cell) {
  if (cell.tail) return;
  settleCarriageReturn();
  pending_ += glyphText(cell, charset_);
  lineOpen_ = true;
}

void PlainDisplay::statusRowShown(const std::vector<Cell>& cells) {
  settleCarriageReturn();
  if (lineOpen_) pending_.push_back('\n');
  std::string line;
  for (const Cell& cell : cells) line += glyphText(cell, charset_);
  line.erase(line.find_last_not_of(' ') + 1);
  pending_ += line;
  pending_.push_back('\n');
  lineOpen_ = false;
}

void PlainDisplay::noteShown(std::string_view line) {
  settleCarriageReturn();
  if (lineOpen_) pending_.push_back('\n');
  pending_ += line;
  pending_.push_back('\n');
  lineOpen_ = false;
}

void PlainDisplay::finish(const ScreenModel&) {
  settleCarriageReturn();
  if (lineOpen_) pending_.push_back('\n');
  lineOpen_ = false;
}

// CR LF becomes LF; a CR that no LF follows is kept.
void PlainDisplay::carriageReturn() {
  settleCarriageReturn();
  carriageReturnPending_ = true;
}

void PlainDisplay::lineFeed() {
  carriageReturnPending_ = false;
  pending_.push_back('\n');
  lineOpen_ = false;
}

Status PlainDisplay::flush() {
  if (pending_.empty()) return {};
  const int failure = writeAll(fd_, pending_);
  pending_.clear();
  return Status(errorNumberForErrno(failure, false), Operation::console);
}

}  // namespace folix
