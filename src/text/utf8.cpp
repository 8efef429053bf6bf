#include "text/utf8.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace folix {

Utf8Decoder::Result Utf8Decoder::feed(unsigned char byte) {
  if (needed_ > 0) {
    if (byte < low_ || byte > high_) {
      // The byte is examined again on its own: it may begin a character.
      needed_ = 0;
      return Result::malformedBefore;
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    low_ = 0x80;
    high_ = 0xBF;
    return --needed_ == 0 ? Result::character : Result::more;
  }
  if (byte < 0x80) {
    codePoint_ = byte;
    return Result::character;
  }
  low_ = 0x80;
  high_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    needed_ = 1;
    codePoint_ = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    needed_ = 2;
    codePoint_ = byte & 0x0Fu;
    if (byte == 0xE0) low_ = 0xA0;   // shorter forms are overlong
    if (byte == 0xED) high_ = 0x9F;  // surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    needed_ = 3;
    codePoint_ = byte & 0x07u;
    if (byte == 0xF0) low_ = 0x90;   // overlong
    if (byte == 0xF4) high_ = 0x8F;  // beyond U+10FFFF
  } else {
    return Result::malformed;
  }
  return Result::more;
}

void Utf8Check::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (malformed_) return;
    // Runs of ASCII, the bulk of most texts, go sixteen or eight bytes at a
    // time.
    if (!decoder_.midCharacter()) {
#ifdef __SSE2__
      while (i + 16 <= bytes.size() &&
             _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i))) == 0) {
        i += 16;
      }
#endif
      while (i + 8 <= bytes.size()) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes.data() + i, 8);
        if ((eight & 0x8080808080808080ull) != 0) break;
        i += 8;
      }
      if (i == bytes.size()) return;
    }
    const auto byte = static_cast<unsigned char>(bytes[i]);
    switch (decoder_.feed(byte)) {
      case Utf8Decoder::Result::character:
        if (decoder_.codePoint() >= 0x80) beyondAscii_ = true;
        break;
      case Utf8Decoder::Result::more: break;
      case Utf8Decoder::Result::malformed:
      case Utf8Decoder::Result::malformedBefore: malformed_ = true; return;
    }
    ++i;
  }
}

std::size_t utf8CharacterLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || static_cast<unsigned char>(text[pos]) < 0x80) return 0;
  Utf8Decoder decoder;
  for (std::size_t i = pos; i < text.size(); ++i) {
    switch (decoder.feed(static_cast<unsigned char>(text[i]))) {
      case Utf8Decoder::Result::more: continue;
      case Utf8Decoder::Result::character: return i - pos + 1;
      case Utf8Decoder::Result::malformed:
      case Utf8Decoder::Result::malformedBefore: return 0;
    }
  }
  return 0;
}

bool isValidUtf8(std::string_view text) {
  Utf8Check check;
  check.feed(text);
  return check.valid();
}

char32_t codePointOf(std::string_view character) {
  Utf8Decoder decoder;
  for (const char c : character) {
    if (decoder.feed(static_cast<unsigned char>(c)) == Utf8Decoder::Result::character) return decoder.codePoint();
  }
  return 0;
}

std::size_t expectedUtf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  const auto u = static_cast<std::uint32_t>(codePoint);
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::vector<std::string> utf8Characters(std::string_view text) {
  std::vector<std::string> characters;
  characters.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = std::max<std::size_t>(1, utf8CharacterLength(text, pos));
    characters.emplace_back(text.substr(pos, length));
    pos += length;
  }
  return characters;
}

int cellsFor(char32_t c) {
  // The wide ranges of the Unicode East Asian Width property that terminals
  // draw in two cells.
  static constexpr struct {
    char32_t first, last;
  } kWide[] = {
      {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
      {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
      {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
      {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
      {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
      {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
      {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
      {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
      {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
      {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
      {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
      {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
      {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
      {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
      {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
      {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
      {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
      {0x30000, 0x3FFFD},
  };
  if (c < 0x1100) return 1;
  for (const auto& range : kWide) {
    if (c < range.first) return 1;
    if (c <= range.last) return 2;
  }
  return 1;
}

}  // namespace folix
