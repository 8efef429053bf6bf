// What the program writes to the screen, as cells: a code page 437 byte a
// cell, or a typed UTF-8 character in one cell (two for a wide one).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "terminal/screen_model.h"

namespace folix {

// A text that is well-formed UTF-8 (a typed name) shows each multi-byte
// character in one cell, or in two for a wide one, with the marks that
// follow it (a mark that follows no character stands on a no-break space
// of its own); any other text is code page 437, a byte per cell.
std::vector<Cell> cellsOf(std::string_view text, std::uint8_t attr);

}  // namespace folix
