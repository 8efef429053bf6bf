#include "text/utf8_text.h"

#include <cstring>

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
    // Runs of ASCII, the bulk of most texts, go eight bytes at a time.
    if (!decoder_.midCharacter()) {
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

}  // namespace folix
