#include "terminal/stream_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace folix {

namespace {
constexpr int kKeyWaitMs = 20;
}  // namespace

bool StreamKeyboard::fill(int timeoutMs) {
  if (next_ < buffer_.size()) return true;
  if (ended_) return false;
  buffer_.clear();
  next_ = 0;
  pollfd watch{fd_, POLLIN, 0};
  const int ready = ::poll(&watch, 1, timeoutMs);
  if (ready == 0) return false;
  if (ready < 0) {
    if (errno == EINTR) return false;
    ended_ = true;
    return false;
  }
  if ((watch.revents & POLLNVAL) != 0) {
    ended_ = true;
    return false;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.assign(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return false;
    ended_ = true;  // end of input, or input that cannot be read
    return false;
  }
}

int StreamKeyboard::take() { return static_cast<unsigned char>(buffer_[next_++]); }

int StreamKeyboard::readKey() {
  for (;;) {
    if (!fill(kKeyWaitMs)) return ended_ ? key::escape : key::none;
    const int b = take();
    const bool skip = skipLineFeed_ && b == '\n';
    skipLineFeed_ = b == '\r';
    if (skip) continue;
    if (b == '\r' || b == '\n') return key::enter;
    return b;
  }
}

std::optional<TypedLine> StreamKeyboard::readLineText() {
  // Only the first bytes are kept as they come: a line that never ends
  // (input from /dev/zero) is read and dropped, not held.
  TypedLine line;
  bool any = false;
  while (fill(-1)) {
    const int b = take();
    const bool secondHalfOfCrLf = skipLineFeed_ && b == '\n';
    skipLineFeed_ = b == '\r';
    if (secondHalfOfCrLf) continue;
    any = true;
    if (b == '\r' || b == '\n') break;
    if (line.text.size() < kLongestAnswer) {
      line.text.push_back(static_cast<char>(b));
    } else {
      line.tooLong = true;
    }
  }
  if (!any) return std::nullopt;
  return line;
}

}  // namespace folix
