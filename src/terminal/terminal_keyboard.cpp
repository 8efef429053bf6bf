#include "terminal/terminal_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace folix {

namespace {
constexpr int kKeyWaitMs = 20;
}  // namespace

int TerminalKeyboard::nextByte(int timeoutMs) {
  if (next_ < buffer_.size()) return static_cast<unsigned char>(buffer_[next_++]);
  if (ended_) return ended;
  pollfd watch{fd_, POLLIN, 0};
  const int ready = ::poll(&watch, 1, timeoutMs);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return timedOut;
  if (ready < 0 || (watch.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return timedOut;
  char chunk[256];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.assign(chunk, static_cast<std::size_t>(n));
      next_ = 0;
      return static_cast<unsigned char>(buffer_[next_++]);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return timedOut;
    ended_ = true;  // the terminal hung up
    return ended;
  }
}

void TerminalKeyboard::discardTypedAhead() {
  buffer_.clear();
  next_ = 0;
  pending_ = -1;
  // A terminal that hung up has nothing waiting.
  if (!ended_) static_cast<void>(::tcflush(fd_, TCIFLUSH));
}

int TerminalKeyboard::readKey() {
  int first = pending_;
  pending_ = -1;
  if (first < 0) first = nextByte(kKeyWaitMs);
  if (first == timedOut) return key::none;
  if (first == ended) return key::escape;
  const int code = decoder_.decode(first, *this);
  pending_ = decoder_.takePending();
  return code;
}

}  // namespace folix
