// How the printer advances along a line, byte by byte. The page analysis
// counts rows with it and the half-page output leaves out what must never
// reach the printer and expands tabs with it, so both agree on where every
// byte lands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folix {

inline constexpr std::int64_t tabStopEvery = 8;

// What one byte does on its line.
enum class ByteRole {
  // Takes the columns from column up to next (a character, or a tab's
  // blanks).
  prints,
  // Goes to the printer but takes no column (CR, BS, LF, FF, the later
  // bytes of a UTF-8 character); it may move the column back.
  control,
  // Never sent and takes no column: a byte of an escape sequence or of a
  // control string, a lone ESC, a control byte other than BS, TAB, LF, FF
  // and CR, DEL. Nothing in a text can change the printer's state.
  dropped,
};

struct ByteStep {
  ByteRole role = ByteRole::control;
  // The column the byte starts at, and the column after it.
  std::int64_t column = 0;
  std::int64_t next = 0;
};

// Columns count from 0 at the start of a line. A printable byte advances 1;
// in UTF-8 mode a character of several bytes advances 1 on its first byte
// and its other bytes take no column; a tab advances to the next multiple
// of 8; a backspace goes back 1, not below 0; a carriage return goes back
// to 0.
//
// The escape forms of terminals (ECMA-48) take no column and are never
// sent: ESC "[" with bytes 20-3F and a final byte 40-7E; ESC with
// intermediate bytes 20-2F and a final byte 30-7E (ESC "(B", ESC "&l": the
// parameters of a PCL command then print as text); ESC and one byte 30-7E
// (ESC "E", ESC "c"); the strings ESC "]" (ended by BEL or ESC "\"), and
// ESC "P", "X", "^", "_" (ended by ESC "\"). A sequence cut short by a byte
// outside its form ends there, and that byte counts on its own; a lone ESC
// is left out. A line feed or form feed ends every sequence and string, so
// that a string never runs on past its line. The control bytes other than
// BS, TAB, LF, FF and CR, and DEL, take no column and are never sent.
// Line feeds and form feeds are the caller's business besides: they end
// the line (startLine).
class ColumnCounter {
 public:
  explicit ColumnCounter(bool utf8Characters) : utf8Characters_(utf8Characters) {}

  ByteStep step(unsigned char byte);
  // A new line, or the rest of one, starts at column (0 at a line start).
  void startLine(std::int64_t column = 0);

  std::int64_t column() const { return column_; }
  // The greatest column the line has reached.
  std::int64_t width() const { return width_; }
  // No escape sequence or string is open: a run of printable bytes (20-7E,
  // and 80-FF when bytes are characters) can be taken at once with
  // advance, as step would take it byte by byte.
  bool betweenSequences() const { return state_ == State::text; }
  void advance(std::int64_t printableBytes) {
    column_ += printableBytes;
    if (column_ > width_) width_ = column_;
  }

 private:
  enum class State {
    text,
    escape,           // after ESC
    controlSequence,  // after ESC "["
    intermediate,     // after ESC and a byte 20-2F
    string,           // inside a control string
    stringEscape,     // an ESC inside a control string
  };

  // byte right after an ESC (inside a string too): the form it opens, or
  // false when it is no part of one and counts on its own.
  bool afterEscape(unsigned char byte);

  bool utf8Characters_;
  State state_ = State::text;
  // The open string is an operating system command, which BEL ends too.
  bool belEndsString_ = false;
  std::int64_t column_ = 0;
  std::int64_t width_ = 0;
};

// The bytes of text that print on a single row, such as a file name in the
// header line: the column rule's printable bytes, with every escape form
// and every control byte (tabs and line ends too) left out.
std::string printableText(std::string_view text);

// Rows that a line of width columns takes when wrapped at rowWidth: at
// least 1.
std::int64_t wrappedRows(std::int64_t width, std::int64_t rowWidth);

// Width of a whole line (without its line feed), by the rule above.
std::int64_t lineWidthOf(std::string_view line, bool utf8Characters);

// Where a wrapped line is cut when only rowsThatFit of its rows fit on the
// page: the index of the first of its printing bytes that reaches beyond
// column rowWidth * rowsThatFit (a character at that column or beyond, a
// tab whose blanks run past it); npos when none does (the line fits).
std::size_t wrapSplitIndex(std::string_view line, std::int64_t rowsThatFit, std::int64_t rowWidth, bool utf8Characters);

}  // namespace folix
