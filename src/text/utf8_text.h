// UTF-8 read from bytes that arrive in pieces cut anywhere, even inside a
// character.
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace folix
