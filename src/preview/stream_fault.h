// Where and why the reading of a stream stopped. The previewer never draws
// a guess: anything it does not know, and any stream whose work would not
// stay within bounds, is refused at the byte offset of the command.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folix::preview {

// Every way a reading can end other than with the whole stream read.
enum class FaultKind {
  unknownCommand,
  unknownValue,
  valueOutOfRange,
  valueTooLong,
  cutOff,
  strayEscape,
  noParameterLetter,
  unknownControl,
  macroNesting,
  macroControlInMacro,
  resetInMacro,
  replayTooLarge,
  tooManySides,
  sideTooFull,
};

// At most this many bytes of a command are kept for the message, so that a
// command of millions of bytes cannot flood standard error.
inline constexpr std::size_t kQuotedBytes = 32;

struct StreamFault {
  FaultKind kind = FaultKind::unknownCommand;
  std::uint64_t offset = 0;  // of the first byte of the command, from 0
  std::string bytes;         // the command's first bytes, up to where it went wrong
  bool cut = false;          // the command went on past the bytes kept
  std::string reason;
};

// "byte offset 1234: ESC *p100X (1B 2A 70 31 30 30 58): <reason>"; a fault
// with no bytes (the end of the stream) leaves out the quote.
std::string describe(const StreamFault& fault);

// The first bytes of the command being read, for its fault; kept in place,
// since a quote is started for every command.
class CommandQuote {
 public:
  void start(std::uint64_t offset) {
    offset_ = offset;
    length_ = 0;
    cut_ = false;
  }
  void add(char byte) {
    if (length_ < kQuotedBytes) {
      bytes_[length_++] = byte;
    } else {
      cut_ = true;
    }
  }
  StreamFault fault(FaultKind kind, std::string reason) const {
    return StreamFault{kind, offset_, std::string(bytes()), cut_, std::move(reason)};
  }
  std::uint64_t offset() const { return offset_; }
  std::string_view bytes() const { return std::string_view(bytes_.data(), length_); }

 private:
  std::uint64_t offset_ = 0;
  std::array<char, kQuotedBytes> bytes_{};
  std::size_t length_ = 0;
  bool cut_ = false;
};

}  // namespace folix::preview
