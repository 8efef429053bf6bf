#include "terminal/glyph_text.h"

#include "text/utf8.h"

#include <array>

namespace folix {

namespace {

// Every byte's stand-in as a one-character text, made once.
const std::array<char, 256>& standIns() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = asciiStandIn(static_cast<unsigned char>(b));
    return t;
  }();
  return table;
}

}  // namespace

std::string_view glyphText(const Cell& cell, Charset charset) {
  if (cell.tail) return {};
  if (!cell.utf8.empty()) {
    if (isC1Control(codePointOf(cell.utf8))) return charset == Charset::utf8 ? kUnshowableGlyph : "?";
    if (charset == Charset::utf8) return cell.utf8;
    // An ASCII letter with marks on it shows the letter alone.
    if (static_cast<unsigned char>(cell.utf8.front()) < 0x80) return std::string_view(cell.utf8).substr(0, 1);
    return cell.wide ? "??" : "?";
  }
  if (charset == Charset::utf8) return cp437Glyph(cell.ch);
  return {&standIns()[cell.ch], 1};
}

}  // namespace folix
