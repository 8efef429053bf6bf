// UTF-8 for the whole program: decoding bytes that arrive in pieces cut
// anywhere, even inside a character; whole characters and grapheme clusters
// in a text; how much of a text is UTF-8; and how wide a character is on a
// terminal (what Unicode says of a character comes from utf8proc).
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
  // The bytes of the character so far: those that malformedBefore gives up.
  int bytesTaken() const { return taken_; }
  void reset() { needed_ = taken_ = 0; }

 private:
  int needed_ = 0;
  int taken_ = 0;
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

// How much of a text, fed in pieces, is UTF-8: its well-formed characters
// beyond ASCII, and its stray bytes, those that belong to no well-formed
// character (each byte of a character cut short counts, the first byte of a
// sequence that cannot be one and decoding goes on at the next).
class Utf8Census {
 public:
  void feed(std::string_view bytes);
  // The text has ended: the bytes of a character it cut short are stray.
  void finish();

  std::int64_t characters() const { return characters_; }
  std::int64_t strayBytes() const { return strayBytes_; }
  // The text reads as UTF-8: it holds a character beyond ASCII and no stray
  // byte, or it is UTF-8 but for a few bytes (at most 1,000, and at most
  // one in a hundred of its characters and stray bytes together), which
  // then print as "?".
  bool readsAsUtf8() const;

 private:
  Utf8Decoder decoder_;
  std::int64_t characters_ = 0;
  std::int64_t strayBytes_ = 0;
};

// The most stray bytes, and the share of them among the characters beyond
// ASCII and the stray bytes, that a text may hold and still read as UTF-8.
inline constexpr std::int64_t kMostStrayBytes = 1000;
inline constexpr std::int64_t kCharactersPerStrayByte = 99;

// The rule of Utf8Census::readsAsUtf8 for a text of these counts.
bool readsAsUtf8(std::int64_t characters, std::int64_t strayBytes);

// True when text holds a byte beyond ASCII; sixteen bytes at a time.
bool holdsByteBeyondAscii(std::string_view text);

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

// The grapheme clusters of text (a letter with its marks, an emoji
// sequence, a flag: what a reader takes for one character), each whole, as
// Unicode bounds them; a byte that is no part of a well-formed character is
// a cluster of its own.
std::vector<std::string> graphemeClusters(std::string_view text);

// The columns a character takes on a terminal, as Unicode gives its width:
// 2 for the East Asian wide and full-width characters (CJK, Hangul,
// full-width forms, emoji), 0 for the combining marks and the zero-width
// and format characters, else 1. Control characters take 0.
int unicodeWidth(char32_t codePoint);

// Terminal cells that a character with a cell of its own takes: 2 for a
// wide one, else 1.
inline int cellsFor(char32_t codePoint) { return unicodeWidth(codePoint) == 2 ? 2 : 1; }

// True for a character that a terminal draws onto the character before it,
// taking no cell of its own: the combining marks, the zero-width spaces and
// joiners, the direction marks, the variation selectors.
bool takesNoCell(char32_t codePoint);

// True for the C0 and C1 control characters and DEL.
inline bool isControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

// True for the C1 control characters U+0080 to U+009F: terminals may act on
// them (U+009B starts a command), so they are never written as they are.
inline bool isC1Control(char32_t codePoint) { return codePoint >= 0x80 && codePoint <= 0x9F; }

}  // namespace folix
