#include "text/text_decoder.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace folix {

namespace {

iconv_t openConverter(const std::string& encoding) { return ::iconv_open("UTF-8", encoding.c_str()); }

constexpr std::size_t kOutputStep = 16 * 1024;

}  // namespace

bool knowsEncoding(const std::string& encoding) {
  const iconv_t converter = openConverter(encoding);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  ::iconv_close(converter);
  return true;
}

TextDecoder::TextDecoder(const std::string& encoding) : converter_(openConverter(encoding)) {}

TextDecoder::~TextDecoder() {
  if (converter_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(static_cast<iconv_t>(converter_));
}

bool TextDecoder::decode(std::string& out) {
  if (converter_ == reinterpret_cast<iconv_t>(-1)) {
    failedAt_ = decoded_;
    return false;
  }
  char* in = pending_.data();
  std::size_t inLeft = pending_.size();
  while (inLeft > 0) {
    const std::size_t before = out.size();
    // UTF-8 takes at most 4 bytes for any unit of the input, or 3 for each
    // byte (a single-byte encoding, or half a UTF-16 unit).
    out.resize(before + std::max(kOutputStep, inLeft * 3 + 4));
    char* to = out.data() + before;
    std::size_t toLeft = out.size() - before;
    const std::size_t done = ::iconv(static_cast<iconv_t>(converter_), &in, &inLeft, &to, &toLeft);
    const int err = errno;
    out.resize(out.size() - toLeft);
    if (done != static_cast<std::size_t>(-1)) break;
    if (err == E2BIG) continue;
    if (err == EINVAL) break;  // a character cut short: it waits for more
    failedAt_ = decoded_ + (in - pending_.data());
    return false;
  }
  decoded_ += static_cast<std::int64_t>(in - pending_.data());
  pending_.erase(0, static_cast<std::size_t>(in - pending_.data()));
  return true;
}

bool TextDecoder::feed(std::string_view bytes, std::string& out) {
  if (failedAt_ >= 0) return false;
  pending_.append(bytes);
  return decode(out);
}

bool TextDecoder::finish(std::string& out) {
  if (failedAt_ >= 0) return false;
  if (!pending_.empty()) {
    failedAt_ = decoded_;
    return false;
  }
  // What a stateful encoding still holds.
  char* to = nullptr;
  std::size_t toLeft = 0;
  std::string tail(16, '\0');
  to = tail.data();
  toLeft = tail.size();
  ::iconv(static_cast<iconv_t>(converter_), nullptr, nullptr, &to, &toLeft);
  out.append(tail.data(), tail.size() - toLeft);
  return true;
}

}  // namespace folix
