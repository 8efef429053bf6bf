// What one screen cell writes to a terminal or a transcript.
#pragma once

#include <string_view>

#include "terminal/screen_model.h"
#include "text/cp437.h"

namespace folix {

// The bytes that show cell in charset: a code page 437 byte as its glyph or
// its ASCII stand-in, a typed character as itself with its marks (a C1
// control as the replacement character; in ASCII "?", or the letter alone
// of an ASCII letter with marks). The tail of a wide character
// gives nothing (its character covers it); in ASCII a wide character gives
// "??", so that the columns stay where they are. Never a control byte.
std::string_view glyphText(const Cell& cell, Charset charset);

}  // namespace folix
