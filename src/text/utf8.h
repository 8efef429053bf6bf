// UTF-8 for the whole program: decoding bytes that arrive in pieces cut
// anywhere, even inside a character; whole characters in a text; and how
// wide a character is on a terminal or a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folix {

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above
// U+10FFFF.
class Utf8Decoder {
 public:
  enum class Result {
    // The byte is part of a character still incomplete.
    more,
    // A character is complete: codePoint().
    character,
    // The bytes so far form no character; the byte itself was used up.
    malformed,
    // The bytes before this one form no character, and this byte starts
    // afresh: feed it again.
    malformedBefore,
  };

  Result feed(unsigned char byte);
  char32_t codePoint() const { return codePoint_; }
  // Inside a character: its remaining bytes have not arrived.
  bool midCharacter() const { return needed_ > 0; }
  void reset() { needed_ = 0; }

 private:
  int needed_ = 0;
  char32_t codePoint_ = 0;
  // The range the next byte must lie in (narrower than 80-BF right after
  // some first bytes).
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
};

// Whether a text, fed in pieces, is well-formed UTF-8 and whether it holds
// any character beyond ASCII.
class Utf8Check {
 public:
  void feed(std::string_view bytes);
  // Valid once every byte fed belongs to a complete, well-formed character.
  bool valid() const { return !malformed_ && !decoder_.midCharacter(); }
  bool beyondAscii() const { return beyondAscii_; }

 private:
  Utf8Decoder decoder_;
  bool malformed_ = false;
  bool beyondAscii_ = false;
};

// Length of the well-formed UTF-8 character that starts at text[pos], or 0
// when none starts there (including plain ASCII, which is one byte anyway).
std::size_t utf8CharacterLength(std::string_view text, std::size_t pos);

// The length a character that begins with this lead byte would have: 2 to
// 4 for a lead byte of UTF-8, 1 for any other byte.
std::size_t expectedUtf8Length(unsigned char lead);

// True when every byte of text belongs to a well-formed UTF-8 character.
bool isValidUtf8(std::string_view text);

// The code point of one well-formed UTF-8 character.
char32_t codePointOf(std::string_view character);

// The UTF-8 bytes of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

// The characters of text: each well-formed UTF-8 character whole, every
// other byte on its own.
std::vector<std::string> utf8Characters(std::string_view text);

// Terminal cells that a code point takes: 2 for the East Asian wide and
// full-width characters (CJK, Hangul, full-width forms, emoji), else 1.
int cellsFor(char32_t codePoint);

// True for a character that a terminal draws onto the character before it,
// taking no cell of its own: the combining marks of the common scripts,
// the zero-width spaces and joiners, the direction marks, the variation
// selectors.
bool takesNoCell(char32_t codePoint);

// True for the C1 control characters U+0080 to U+009F: terminals may act on
// them (U+009B starts a command), so they are never written as they are.
inline bool isC1Control(char32_t codePoint) { return codePoint >= 0x80 && codePoint <= 0x9F; }

}  // namespace folix
