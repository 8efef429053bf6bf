// The PC character set on a UTF-8 terminal. The program's own texts (rules,
// the analysis box, gauge shades) are code page 437 bytes; names that the user
// types arrive as UTF-8 and must reach the screen unchanged.
#pragma once

#include <cstddef>
#include <string_view>

namespace folix {

// UTF-8 form of the code page 437 glyph of byte b. Control bytes give their
// PC glyphs (so an ESC can never reach the terminal as a command); NUL gives
// a blank.
std::string_view cp437Glyph(unsigned char b);

// Length of the well-formed UTF-8 character that starts at text[pos], or 0
// when none starts there (including plain ASCII, which is one byte anyway).
std::size_t utf8CharacterLength(std::string_view text, std::size_t pos);

// True when every byte of text belongs to a well-formed UTF-8 character.
bool isValidUtf8(std::string_view text);

}  // namespace folix
