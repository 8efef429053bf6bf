// The commands of a PCL 5 stream one at a time, as escape sequences send
// them, and the table of the commands and values a Folix booklet needs.
// Every value is checked against its range before it becomes a number of
// any other kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "preview/byte_source.h"
#include "preview/stream_fault.h"

namespace folix::preview {

// PCL values lie within this range; a printer takes no other.
inline constexpr double kLargestValue = 32767;
inline constexpr std::size_t kLongestValue = 32;  // characters, sign and point included

// One value-and-parameter pair of an escape sequence, as ESC param group
// value letter would send it alone.
struct Command {
  char param = 0;    // '&', '(', ...; 0 for a two-character escape
  char group = 0;    // 'l', 's', ...; 0 when the sequence has none
  char letter = 0;   // upper case
  double value = 0;  // within kLargestValue of 0 once read
  bool hasSign = false;
  std::array<char, kLongestValue> text{};
  std::uint8_t textLength = 0;

  bool is(char p, char g, char l) const { return param == p && group == g && letter == l; }
  // Appends the command as a sequence of its own.
  void appendTo(std::string& out) const;
  // The value as a whole number; only for values that the table checked.
  int whole() const { return static_cast<int>(value); }
};

// Why the previewer refuses a command with its value, or nothing when it
// knows them.
std::optional<FaultKind> checkCommand(const Command& c);

std::string reasonFor(FaultKind kind);

// Reads one escape sequence, command by command: a sequence may chain any
// number of them, and each is handled before the next is read, so that a
// long chain takes no memory.
class EscapeReader {
 public:
  // The sequence's ESC has just been taken from source and added to quote.
  EscapeReader(ByteSource& source, CommandQuote& quote) : source_(source), quote_(quote) {}

  enum class Step {
    more,   // command holds a command, and the sequence goes on
    last,   // command holds the sequence's last command
    fault,  // the sequence is refused: fault() tells why
  };
  Step next(Command& command);
  const StreamFault& fault() const { return fault_; }

 private:
  int take();
  Step refuse(FaultKind kind);

  ByteSource& source_;
  CommandQuote& quote_;
  bool started_ = false;
  Command base_;
  StreamFault fault_;
};

}  // namespace folix::preview
