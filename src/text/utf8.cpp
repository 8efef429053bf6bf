#include "text/utf8.h"

#include <utf8proc.h>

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
    ++taken_;
    return --needed_ == 0 ? Result::character : Result::more;
  }
  if (byte < 0x80) {
    codePoint_ = byte;
    taken_ = 1;
    return Result::character;
  }
  taken_ = 1;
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

void Utf8Census::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (!decoder_.midCharacter()) {
#ifdef __SSE2__
      while (i + 16 <= bytes.size() &&
             _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i))) == 0) {
        i += 16;
      }
#endif
      while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
      if (i == bytes.size()) return;
    }
    switch (decoder_.feed(static_cast<unsigned char>(bytes[i]))) {
      case Utf8Decoder::Result::character:
        if (decoder_.codePoint() >= 0x80) ++characters_;
        break;
      case Utf8Decoder::Result::more: break;
      case Utf8Decoder::Result::malformed: ++strayBytes_; break;
      case Utf8Decoder::Result::malformedBefore:
        // The bytes before were all the character had; this one starts
        // afresh.
        strayBytes_ += decoder_.bytesTaken();
        decoder_.reset();
        continue;
    }
    ++i;
  }
}

void Utf8Census::finish() {
  if (decoder_.midCharacter()) strayBytes_ += decoder_.bytesTaken();
  decoder_.reset();
}

bool Utf8Census::readsAsUtf8() const { return folix::readsAsUtf8(characters_, strayBytes_); }

bool readsAsUtf8(std::int64_t characters, std::int64_t strayBytes) {
  if (strayBytes == 0) return characters > 0;
  return strayBytes <= kMostStrayBytes && characters >= kCharactersPerStrayByte * strayBytes;
}

bool holdsByteBeyondAscii(std::string_view text) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= text.size(); i += 16) {
    if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i))) != 0) return true;
  }
#endif
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
  }
  return false;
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

int unicodeWidth(char32_t c) {
  if (c < 0x7F) return c < 0x20 ? 0 : 1;
  if (c > 0x10FFFF) return 1;
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
}

bool takesNoCell(char32_t c) { return c >= 0x300 && !isControl(c) && unicodeWidth(c) == 0; }

std::vector<std::string> graphemeClusters(std::string_view text) {
  std::vector<std::string> clusters;
  utf8proc_int32_t state = 0;
  char32_t before = 0;
  bool open = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = utf8CharacterLength(text, pos);
    if (length == 0 && static_cast<unsigned char>(text[pos]) >= 0x80) {
      // A stray byte stands alone, and the cluster after it starts afresh.
      clusters.emplace_back(1, text[pos++]);
      open = false;
      continue;
    }
    const std::size_t size = std::max<std::size_t>(1, length);
    const char32_t c = length == 0 ? static_cast<unsigned char>(text[pos]) : codePointOf(text.substr(pos, size));
    if (!open || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(before),
                                                  static_cast<utf8proc_int32_t>(c), &state)) {
      if (!open) state = 0;
      clusters.emplace_back();
    }
    clusters.back().append(text.substr(pos, size));
    before = c;
    open = true;
    pos += size;
  }
  return clusters;
}

}  // namespace folix
