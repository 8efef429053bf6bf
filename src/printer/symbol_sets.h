// The two PCL symbol sets that UTF-8 text is printed in, one byte a
// character: Windows 3.1 Latin 1 (19U, the code page 1252 repertoire) for
// Western European letters and typographic punctuation, PC-8 (10U, code
// page 437) for box drawing, blocks and some Greek and mathematical signs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folix {

enum class SymbolSet { windowsLatin1, pc8 };

// The command that selects a set: ESC "(19U" or ESC "(10U".
std::string_view symbolSetCommand(SymbolSet set);

// The byte of code point in set, when the set holds it. ASCII (U+0020 to
// U+007E) is held by both as itself.
std::optional<unsigned char> symbolSetByte(SymbolSet set, char32_t codePoint);

// Writes characters in the current set, switching only when a character is
// missing from it and held by the other; a character held by neither
// prints as one "?". The set starts as the one the set-up selects.
class SymbolSetEncoder {
 public:
  explicit SymbolSetEncoder(SymbolSet selected = SymbolSet::windowsLatin1) : current_(selected) {}

  // Appends to out the byte of codePoint, after a set command when needed.
  void encode(char32_t codePoint, std::string& out);
  SymbolSet current() const { return current_; }

 private:
  SymbolSet current_;
};

}  // namespace folix
