// Keys and lines from a standard input that is not a terminal (a file, a
// pipe). Its end answers every wait, so no prompt waits forever on it.
#pragma once

#include <string>

#include "terminal/keyboard.h"

namespace folix {

class StreamKeyboard final : public Keyboard {
 public:
  explicit StreamKeyboard(int fd) : fd_(fd) {}
  StreamKeyboard(const StreamKeyboard&) = delete;
  StreamKeyboard& operator=(const StreamKeyboard&) = delete;

  // The next byte; LF and CR give Enter (13), and CR LF is one Enter.
  // Lines end the same way: at a CR, an LF or a CR LF.
  int readKey() override;
  bool atEnd() const override { return ended_ && next_ == buffer_.size(); }
  bool deliversLines() const override { return true; }
  std::optional<TypedLine> readLineText() override;
  // Forgets the bytes read and not yet taken. Only for a terminal in its
  // own line mode, read as a stream: a stream's bytes are never dropped.
  void dropBuffered() {
    buffer_.clear();
    next_ = 0;
    skipLineFeed_ = false;
  }

 private:
  // Makes at least one byte available, waiting at most timeoutMs (-1: as
  // long as it takes). False when none is there.
  bool fill(int timeoutMs);
  int take();

  int fd_;
  std::string buffer_;
  std::size_t next_ = 0;
  bool ended_ = false;
  bool skipLineFeed_ = false;
};

}  // namespace folix
