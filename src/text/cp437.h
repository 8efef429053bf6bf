// The PC character set on today's terminals. The program's own texts (rules,
// the analysis box, gauge shades) are code page 437 bytes; names that the user
// types arrive as UTF-8 and must reach the screen as the characters they are,
// never as terminal commands.
#pragma once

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

// What a C1 control shows as on a UTF-8 screen: the replacement character.
inline constexpr std::string_view kUnshowableGlyph = "\xEF\xBF\xBD";

}  // namespace folix
