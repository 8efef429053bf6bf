#include "text/columns.h"

namespace folix {

namespace {

constexpr unsigned char escapeByte = 0x1B;
constexpr unsigned char tabByte = '\t';
constexpr unsigned char backspaceByte = '\b';
constexpr unsigned char carriageReturnByte = '\r';

bool isSequenceBody(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool isSequenceFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

void ColumnCounter::startLine(std::int64_t column) {
  state_ = State::text;
  column_ = column;
  width_ = column;
}

ByteStep ColumnCounter::step(unsigned char byte) {
  ByteStep s;
  if (state_ == State::escape) {
    if (byte == '[') {
      state_ = State::sequence;
      s.role = ByteRole::dropped;
      s.column = s.next = column_;
      return s;
    }
    // A lone ESC is an ordinary control after all.
    state_ = State::text;
    s.heldEscapeSent = true;
  } else if (state_ == State::sequence) {
    if (isSequenceBody(byte) || isSequenceFinal(byte)) {
      if (isSequenceFinal(byte)) state_ = State::text;
      s.role = ByteRole::dropped;
      s.column = s.next = column_;
      return s;
    }
    // Cut short: the sequence so far stays unsent, this byte counts alone.
    state_ = State::text;
  }

  s.column = column_;
  if (byte == escapeByte) {
    state_ = State::escape;
    s.role = ByteRole::held;
  } else if (byte == tabByte) {
    s.role = ByteRole::prints;
    column_ = (column_ / tabStopEvery + 1) * tabStopEvery;
  } else if (byte == backspaceByte) {
    s.role = ByteRole::control;
    if (column_ > 0) --column_;
  } else if (byte == carriageReturnByte) {
    s.role = ByteRole::control;
    column_ = 0;
  } else if (byte < 0x20 || byte == 0x7F) {
    s.role = ByteRole::control;
  } else if (utf8Characters_ && byte >= 0x80 && byte <= 0xBF) {
    // A later byte of a character that its first byte has placed.
    s.role = ByteRole::control;
  } else {
    s.role = ByteRole::prints;
    ++column_;
  }
  s.next = column_;
  if (column_ > width_) width_ = column_;
  return s;
}

std::int64_t wrappedRows(std::int64_t width, std::int64_t rowWidth) {
  if (width <= rowWidth) return 1;
  return (width + rowWidth - 1) / rowWidth;
}

std::int64_t lineWidthOf(std::string_view line, bool utf8Characters) {
  ColumnCounter counter(utf8Characters);
  for (const char c : line) counter.step(static_cast<unsigned char>(c));
  return counter.width();
}

std::size_t wrapSplitIndex(std::string_view line, std::int64_t rowsThatFit, std::int64_t rowWidth,
                           bool utf8Characters) {
  const std::int64_t limit = rowsThatFit * rowWidth;
  ColumnCounter counter(utf8Characters);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const ByteStep s = counter.step(static_cast<unsigned char>(line[i]));
    if (s.role == ByteRole::prints && s.column >= limit) return i;
  }
  return std::string_view::npos;
}

}  // namespace folix
