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

// What one step of a line (a byte, or in UTF-8 text a whole character)
// does on its line.
enum class ByteRole {
  // Takes the columns from column up to next (a character, or a tab's
  // blanks); in UTF-8 text a character may take none (a combining mark, a
  // zero-width space) or two (a wide one).
  prints,
  // Goes to the printer but takes no column (CR, BS, LF, FF); it may move
  // the column back.
  control,
  // Never sent and takes no column: a byte of an escape sequence or of a
  // control string, a lone ESC, a control byte other than BS, TAB, LF, FF
  // and CR, DEL, and in UTF-8 text a C1 control character. Nothing in a
  // text can change the printer's state.
  dropped,
};

// Why a step was dropped.
enum class Dropped : std::uint8_t {
  no,
  // A byte of an escape form (a lone ESC is one too).
  escapeForm,
  // A control character.
  control,
};

// In UTF-8 text, the character of a byte that belongs to no well-formed
// character: it prints as "?".
inline constexpr char32_t kStrayByte = 0xFFFFFFFF;

struct ByteStep {
  ByteRole role = ByteRole::control;
  Dropped dropped = Dropped::no;
  // The escape forms that begin here: 1 at the ESC that opens one; an ESC
  // inside a string begins one only when the byte after it shows that it
  // does not end the string, and is counted at that byte.
  std::uint8_t formsBegun = 0;
  // The column the step starts at, and the column after it.
  std::int64_t column = 0;
  std::int64_t next = 0;
  // The bytes the step took: a whole character in UTF-8 text, else 1.
  std::size_t length = 1;
  // In UTF-8 text, the code point of a character beyond ASCII (or
  // kStrayByte); 0 for every other step.
  char32_t character = 0;
};

// Columns count from 0 at the start of a line. A printable byte advances 1;
// in UTF-8 mode a character advances by the columns of what prints of it
// (text/page_characters.h: 1 for a character the printer holds, 0 for a
// combining mark or a zero-width character, 2 for a wide one, the length of
// a stand-in), and a byte that belongs to no well-formed character 1; a tab
// advances to the next multiple of 8; a backspace goes back 1, not below 0;
// a carriage return goes back to 0.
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

  // The step of the byte or character that starts at text[at]. In UTF-8
  // mode a character must be whole in text: one cut short at its end counts
  // as stray bytes (utf8CompleteLength tells where to cut pieces).
  ByteStep step(std::string_view text, std::size_t at);
  // From here on, bytes beyond ASCII are read as UTF-8 characters (so far
  // there were none).
  void readUtf8Characters() { utf8Characters_ = true; }
  // The step of one byte; in UTF-8 mode a byte beyond ASCII alone is stray.
  ByteStep step(unsigned char byte) { return step(std::string_view(reinterpret_cast<const char*>(&byte), 1), 0); }
  // A new line, or the rest of one, starts at column (0 at a line start).
  void startLine(std::int64_t column = 0);

  std::int64_t column() const { return column_; }
  // The greatest column the line has reached.
  std::int64_t width() const { return width_; }
  // No escape sequence or string is open: a run of printable bytes (20-7E,
  // and 80-FF when bytes are not UTF-8 characters) can be taken at once
  // with advance, as step would take it byte by byte.
  bool betweenSequences() const { return state_ == State::text; }
  // An ESC inside a string waits for the byte after it to tell whether it
  // ends the string: where the text ends instead, it begins a form of its
  // own.
  bool formPending() const { return state_ == State::stringEscape; }
  // A carriage return between sequences, as step takes it.
  void carriageReturn() { column_ = 0; }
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
  // A byte or character outside every escape form.
  void stepText(std::string_view text, std::size_t at, ByteStep& s);

  bool utf8Characters_;
  State state_ = State::text;
  // The open string is an operating system command, which BEL ends too.
  bool belEndsString_ = false;
  std::int64_t column_ = 0;
  std::int64_t width_ = 0;
};

// The end of the run of plain bytes that starts at from: printable ASCII
// (20-7E), and with highBytesPlain also 80-FF, which step would take one
// column each outside the escape forms. Sixteen bytes at a time where the
// processor can, since a page is mostly such runs.
std::size_t plainRunEnd(std::string_view bytes, std::size_t from, bool highBytesPlain);

// True when bytes hold a byte that the column rule steps through other
// than CR, LF and FF: a tab, a backspace, an ESC, another control byte or
// DEL. Sixteen bytes at a time where the processor can.
bool holdsStepByte(std::string_view bytes);

// The length of text without the bytes at its end that begin a well-formed
// UTF-8 character still incomplete (at most 3), which must wait for the
// text that follows.
std::size_t utf8CompleteLength(std::string_view text);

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
