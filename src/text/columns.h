// How the printer advances along a line, byte by byte. The page analysis
// counts rows with it and the half-page output expands tabs with it, so
// both agree on where every byte lands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folix {

inline constexpr std::int64_t tabStopEvery = 8;

// What one byte does on its line.
enum class ByteRole {
  // Takes the columns from column up to next (a character, or a tab's
  // blanks).
  prints,
  // Goes to the printer but takes no column (CR, BS, other controls, the
  // later bytes of a UTF-8 character); it may move the column back.
  control,
  // Part of a terminal colour sequence (ESC "[" parameters, final byte):
  // never sent.
  dropped,
  // An ESC whose meaning shows only with the next byte: it is dropped when
  // "[" follows and sent as a control otherwise (see heldEscapeSent).
  held,
};

struct ByteStep {
  ByteRole role = ByteRole::control;
  // The column the byte starts at, and the column after it.
  std::int64_t column = 0;
  std::int64_t next = 0;
  // An ESC held back by the byte before is to be sent, ahead of this byte.
  bool heldEscapeSent = false;
};

// Columns count from 0 at the start of a line. A printable byte advances 1;
// in UTF-8 mode a character of several bytes advances 1 on its first byte
// and its other bytes take no column; a tab advances to the next multiple
// of 8; a backspace goes back 1, not below 0; a carriage return goes back
// to 0. ESC "[", parameter and intermediate bytes (0x20-0x3F) and a final
// byte (0x40-0x7E) take no column and are not sent; a sequence cut short by
// any other byte ends there, and that byte counts on its own. Every other
// control byte takes no column. Line feeds and form feeds are the caller's
// business: they end the line (startLine).
class ColumnCounter {
 public:
  explicit ColumnCounter(bool utf8Characters) : utf8Characters_(utf8Characters) {}

  ByteStep step(unsigned char byte);
  // A new line, or the rest of one, starts at column (0 at a line start).
  void startLine(std::int64_t column = 0);

  std::int64_t column() const { return column_; }
  // The greatest column the line has reached.
  std::int64_t width() const { return width_; }
  // An ESC is waiting for its next byte.
  bool escapeHeld() const { return state_ == State::escape; }
  // No ESC or colour sequence is open: a run of printable bytes (20-7E,
  // and 80-FF when bytes are characters) can be taken at once with
  // advance, as step would take it byte by byte.
  bool betweenSequences() const { return state_ == State::text; }
  void advance(std::int64_t printableBytes) {
    column_ += printableBytes;
    if (column_ > width_) width_ = column_;
  }

 private:
  enum class State { text, escape, sequence };

  bool utf8Characters_;
  State state_ = State::text;
  std::int64_t column_ = 0;
  std::int64_t width_ = 0;
};

// Rows that a line of width columns takes when wrapped at rowWidth: at
// least 1.
std::int64_t wrappedRows(std::int64_t width, std::int64_t rowWidth);

// Width of a whole line (without its line feed), by the rule above.
std::int64_t lineWidthOf(std::string_view line, bool utf8Characters);

// Where a wrapped line is cut when only rowsThatFit of its rows fit on the
// page: the index of the first of its bytes that prints at column
// rowWidth * rowsThatFit or beyond; npos when none does (the line fits).
std::size_t wrapSplitIndex(std::string_view line, std::int64_t rowsThatFit, std::int64_t rowWidth, bool utf8Characters);

}  // namespace folix
