// A text in another encoding than UTF-8 (Latin-1, code page 1252, UTF-16,
// any that iconv knows), turned into UTF-8 piece by piece as it is read, so
// that memory stays bounded whatever the text's length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folix {

// True when iconv can decode text in encoding (a name such as "latin1",
// "cp1252", "UTF-16", in any letter case).
bool knowsEncoding(const std::string& encoding);

class TextDecoder {
 public:
  // encoding must be one knowsEncoding accepts.
  explicit TextDecoder(const std::string& encoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // Appends the UTF-8 of the text's next bytes to out. The bytes at the end
  // that begin a character cut short wait for the next piece. False when a
  // byte is no part of a character of the encoding: failedAt then tells
  // where, and nothing more is decoded.
  bool feed(std::string_view bytes, std::string& out);
  // The text is over: false when it ends inside a character.
  bool finish(std::string& out);
  // The offset of the first byte that could not be decoded, counted from 0
  // at the text's first byte.
  std::int64_t failedAt() const { return failedAt_; }

 private:
  bool decode(std::string& out);

  void* converter_;
  // Bytes fed that are not decoded yet: the start of a character.
  std::string pending_;
  // The offset of pending_'s first byte.
  std::int64_t decoded_ = 0;
  std::int64_t failedAt_ = -1;
};

}  // namespace folix
