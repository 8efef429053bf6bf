#include "text/cp437.h"

#include <array>
#include <string>

#include "text/code_pages.h"
#include "text/utf8.h"

namespace folix {

namespace {

// Every byte's glyph as UTF-8, made once from the code page.
const std::array<std::string, 256>& glyphs() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    // NUL shows as a blank.
    for (int b = 1; b < 256; ++b) {
      appendUtf8(t[static_cast<std::size_t>(b)], characterOfByte(CodePage::pc437, static_cast<unsigned char>(b)));
    }
    t[0].push_back(' ');
    return t;
  }();
  return table;
}

}  // namespace

std::string_view cp437Glyph(unsigned char b) { return glyphs()[b]; }

char asciiStandIn(unsigned char b) {
  if (b == 0) return ' ';
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  switch (b) {
    case 0xC4:
    case 0xCD:  // single and double horizontal rules
      return '-';
    case 0xB3:
    case 0xBA:  // vertical rules
      return '|';
    case 0xB0:  // light shade: the empty gauge cell
      return '.';
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE: return '#';
    default: break;
  }
  // The corners, joints and crossings of the single and double box lines.
  if ((b >= 0xB4 && b <= 0xDA) && b != 0xBA) return '+';
  return '?';
}

}  // namespace folix
