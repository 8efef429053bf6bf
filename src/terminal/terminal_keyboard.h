// Keys from a terminal in raw mode (see TerminalMode), decoded into the
// program's key codes.
#pragma once

#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/keyboard.h"

namespace folix {

class TerminalKeyboard final : public Keyboard, private ByteSource {
 public:
  // entryKeys: what the terminal's entry says its keys send.
  explicit TerminalKeyboard(int fd, std::vector<EntryKey> entryKeys = {}) : fd_(fd), decoder_(std::move(entryKeys)) {}
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  int readKey() override;
  bool atEnd() const override { return ended_ && next_ == buffer_.size() && pending_ < 0; }
  bool deliversLines() const override { return false; }
  bool keysWaiting() const override { return next_ < buffer_.size() || pending_ >= 0; }
  std::optional<TypedLine> readLineText() override { return std::nullopt; }
  // The terminal's input queue (tcflush), and the bytes read from it that
  // no key has taken yet.
  void discardTypedAhead() override;

 private:
  int nextByte(int timeoutMs) override;

  int fd_;
  KeyDecoder decoder_;
  std::string buffer_;
  std::size_t next_ = 0;
  int pending_ = -1;
  bool ended_ = false;
};

}  // namespace folix
