// UTF-8 text as the booklet reads it, written down here on its own terms:
// where its characters begin and end, which bytes are stray, when a text
// counts as UTF-8, how many columns a character takes and what a line's
// characters print as. What one character prints as on its own comes from
// the program's table of printed forms (text/page_characters.h, checked
// character by character in its own tests); everything built on it is
// worked out here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folix::fuzz {

// A step of UTF-8 text: an ASCII byte, a well-formed character beyond ASCII
// (no overlong forms, no surrogates, nothing above U+10FFFF), or a stray
// byte, which belongs to no such character.
struct Utf8Unit {
  std::size_t length = 1;
  char32_t codePoint = 0;
  bool stray = false;
};
Utf8Unit utf8UnitAt(std::string_view text, std::size_t at);

// A text reads as UTF-8 when it holds characters beyond ASCII and at most
// 1,000 stray bytes, with at least 99 characters beyond ASCII for each.
bool readsAsUtf8(std::string_view text);

// A C1 control character (U+0080 to U+009F): left out of UTF-8 text.
inline bool isC1(char32_t c) { return c >= 0x80 && c <= 0x9F; }

// The columns a character beyond ASCII takes: those of what prints of it.
int columnsOf(char32_t c);

// Characters collected into clusters (a character and the marks of
// combining class other than 0 after it, 31 at most) and sent once a
// cluster is over: composed (NFC) where that keeps its columns.
class ClusterPrinter {
 public:
  // Adds a character (printable ASCII or beyond ASCII).
  void add(char32_t c, std::u32string& printed);
  // Something that is no character comes: the cluster is over.
  void flush(std::u32string& printed);

 private:
  std::u32string cluster_;
};

}  // namespace folix::fuzz
