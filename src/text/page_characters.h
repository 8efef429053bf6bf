// What the characters of UTF-8 text print as on a page whose printer holds
// only the characters of the two code pages (text/code_pages.h), one
// column each: the character itself, the nearest the code pages hold, "?",
// or nothing. The column rule counts what prints, and the printer language
// sends it, so both agree on every column.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace folix {

enum class Rendering : std::uint8_t {
  // ASCII, or a character one of the code pages holds.
  itself,
  // A stand-in: "-" for the hyphens and dashes the code pages lack, the
  // letter (with the marks the code pages hold) for a letter with marks,
  // else what the C library's transliteration gives ("L" for "Ł", "<-"
  // for "←").
  nearest,
  // "?": nothing near is held; a wide character is "?" and a blank, so
  // that it keeps its two columns.
  question,
  // Left out, no column: a combining mark that composes with nothing.
  markLeftOut,
  // Left out, no column: a C1 control character.
  controlLeftOut,
  // Left out, no column, and nothing is lost: a character that shows
  // nothing of its own (the zero-width spaces and joiners, the byte-order
  // mark, the direction marks, the variation selectors).
  unseen,
};

// The longest stand-in, in characters.
inline constexpr std::size_t kLongestStandIn = 6;

struct PrintedForm {
  Rendering rendering = Rendering::itself;
  // What prints, one column a character, every one ASCII or held by a code
  // page; the columns the character takes are its length.
  std::uint8_t length = 0;
  std::array<char32_t, kLongestStandIn> text{};

  int columns() const { return length; }
};

// What codePoint (a character beyond ASCII, or printable ASCII) prints as
// on its own. The same for every call, from any thread.
PrintedForm printedFormOf(char32_t codePoint);

// Takes what one printed character gives.
class PrintedSink {
 public:
  virtual ~PrintedSink() = default;
  virtual void print(const PrintedForm& form) = 0;
};

// The characters of a line, each with the marks that follow it: composed
// as Unicode composes them (canonical composition, NFC) where that keeps
// its columns, so that "e" and U+0301 print as "é" and a mark that composes
// with nothing is left out; each character alone otherwise. What prints
// goes to sink once the character after it shows that no more marks come,
// or at flush.
class MarkComposer {
 public:
  void add(char32_t codePoint, PrintedSink& sink);
  // Whatever does not belong to a character (a line end, a tab, a control
  // byte, an escape sequence) ends the one before it: it prints now.
  void flush(PrintedSink& sink);

 private:
  // A character and the marks after it: at most this many, as Unicode's
  // stream-safe texts have, so that memory stays small; more marks are
  // marks on nothing.
  static constexpr std::size_t kMostMarks = 30;

  std::array<char32_t, kMostMarks + 1> pending_{};
  std::size_t count_ = 0;
};

}  // namespace folix
