// The printer symbol sets a preview can meet: which character each byte of
// page text stands for, so that it can be drawn with a Unicode font.
#pragma once

#include <string_view>

namespace folix::preview {

enum class SymbolSet {
  pc8,            // ESC (10U, code page 437
  roman8,         // ESC (8U, the default set of some printers
  windowsLatin1,  // ESC (19U, Windows 3.1 Latin 1 (code page 1252)
};

// The character that byte code prints in set, or 0 where it prints none:
// control bytes below 0x20 and the codes a set leaves unused.
char32_t characterOf(SymbolSet set, unsigned char code);

std::string_view symbolSetName(SymbolSet set);

}  // namespace folix::preview
