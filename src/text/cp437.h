// The PC character set on today's terminals. The program's own texts (rules,
// the analysis box, gauge shades) are code page 437 bytes; names that the user
// types arrive as UTF-8 and must reach the screen as the characters they are,
// never as terminal commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folix {

// What the place the screen goes to can show.
enum class Charset : std::uint8_t {
  utf8,   // every glyph, as UTF-8
  ascii,  // printable ASCII only: the locale is not UTF-8
};

// UTF-8 form of the code page 437 glyph of byte b. Control bytes give their
// PC glyphs (so an ESC can never reach the terminal as a command); NUL gives
// a blank.
std::string_view cp437Glyph(unsigned char b);

// One printable ASCII character for byte b where the locale cannot show the
// code page 437 glyph: rules "-" and "|", corners and joints "+", filled
// shades and blocks "#", the light shade ".", any other byte "?". Printable
// ASCII stays itself, NUL is a blank.
char asciiStandIn(unsigned char b);

// Length of the well-formed UTF-8 character that starts at text[pos], or 0
// when none starts there (including plain ASCII, which is one byte anyway).
std::size_t utf8CharacterLength(std::string_view text, std::size_t pos);

// True when every byte of text belongs to a well-formed UTF-8 character.
bool isValidUtf8(std::string_view text);

// The code point of one well-formed UTF-8 character.
char32_t codePointOf(std::string_view character);

// Terminal cells that a code point takes: 2 for the East Asian wide and
// full-width characters (CJK, Hangul, full-width forms, emoji), else 1.
int cellsFor(char32_t codePoint);

// True for the C1 control characters U+0080 to U+009F: terminals may act on
// them (U+009B starts a command), so they are never written as they are.
inline bool isC1Control(char32_t codePoint) { return codePoint >= 0x80 && codePoint <= 0x9F; }

// What a C1 control shows as on a UTF-8 screen: the replacement character.
inline constexpr std::string_view kUnshowableGlyph = "\xEF\xBF\xBD";

}  // namespace folix
