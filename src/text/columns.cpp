#include "text/columns.h"

namespace folix {

namespace {

constexpr unsigned char escapeByte = 0x1B;
constexpr unsigned char bellByte = 0x07;
constexpr unsigned char tabByte = '\t';
constexpr unsigned char backspaceByte = '\b';
constexpr unsigned char carriageReturnByte = '\r';
constexpr unsigned char lineFeedByte = '\n';
constexpr unsigned char formFeedByte = '\f';
constexpr unsigned char deleteByte = 0x7F;

bool isSequenceBody(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool isSequenceFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool isIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
// The final byte of a sequence with intermediates, and the second byte of
// a two-byte one.
bool isEscapeFinal(unsigned char b) { return b >= 0x30 && b <= 0x7E; }
// The strings: device control, start of string, privacy message,
// application program command (and the operating system command, "]").
bool opensString(unsigned char b) { return b == 'P' || b == 'X' || b == '^' || b == '_'; }

}  // namespace

void ColumnCounter::startLine(std::int64_t column) {
  state_ = State::text;
  column_ = column;
  width_ = column;
}

bool ColumnCounter::afterEscape(unsigned char byte) {
  if (byte == '[') {
    state_ = State::controlSequence;
  } else if (byte == ']' || opensString(byte)) {
    state_ = State::string;
    belEndsString_ = byte == ']';
  } else if (isIntermediate(byte)) {
    state_ = State::intermediate;
  } else if (isEscapeFinal(byte)) {
    state_ = State::text;
  } else if (byte == escapeByte) {
    // The ESC before was a lone one; this one may open a sequence.
    state_ = State::escape;
  } else {
    state_ = State::text;
    return false;
  }
  return true;
}

ByteStep ColumnCounter::step(unsigned char byte) {
  ByteStep s;
  s.column = s.next = column_;
  s.role = ByteRole::dropped;
  if (byte == lineFeedByte || byte == formFeedByte) {
    // A line end cuts short whatever is open.
    state_ = State::text;
    s.role = ByteRole::control;
    return s;
  }
  switch (state_) {
    case State::text: break;
    case State::escape:
      if (afterEscape(byte)) return s;
      break;
    case State::controlSequence:
      if (isSequenceBody(byte)) return s;
      state_ = State::text;
      if (isSequenceFinal(byte)) return s;
      break;
    case State::intermediate:
      if (isIntermediate(byte)) return s;
      state_ = State::text;
      if (isEscapeFinal(byte)) return s;
      break;
    case State::string:
      if (byte == escapeByte) {
        state_ = State::stringEscape;
      } else if (byte == bellByte && belEndsString_) {
        state_ = State::text;
      }
      return s;
    case State::stringEscape:
      // ESC "\" ends the string; an ESC with anything else cuts it short
      // and opens what that byte opens.
      if (byte == '\\') {
        state_ = State::text;
        return s;
      }
      if (afterEscape(byte)) return s;
      break;
  }

  if (byte == escapeByte) {
    state_ = State::escape;
  } else if (byte == tabByte) {
    s.role = ByteRole::prints;
    column_ = (column_ / tabStopEvery + 1) * tabStopEvery;
  } else if (byte == backspaceByte) {
    s.role = ByteRole::control;
    if (column_ > 0) --column_;
  } else if (byte == carriageReturnByte) {
    s.role = ByteRole::control;
    column_ = 0;
  } else if (byte < 0x20 || byte == deleteByte) {
    // Left out: SO and SI would switch the printer's font, NUL and ^Z
    // print as something on some printers.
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

std::string printableText(std::string_view text) {
  ColumnCounter counter(false);
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (counter.step(byte).role == ByteRole::prints && byte != tabByte) shown.push_back(c);
  }
  return shown;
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
    if (s.role == ByteRole::prints && s.next > limit) return i;
  }
  return std::string_view::npos;
}

}  // namespace folix
