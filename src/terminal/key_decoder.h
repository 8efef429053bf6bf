// Turns the bytes a terminal sends for a key into the program's key codes.
#pragma once

#include <string>
#include <vector>

namespace folix {

// The bytes that one key of a terminal sends, as its terminfo entry names
// them, and the program's code for that key.
struct EntryKey {
  std::string bytes;
  int key = 0;
  friend bool operator==(const EntryKey&, const EntryKey&) = default;
};

class ByteSource {
 public:
  static constexpr int timedOut = -1;
  static constexpr int ended = -2;

  virtual ~ByteSource() = default;
  // The next byte (0 to 255), waiting at most timeoutMs; timedOut when none
  // came in that time, ended when none ever will.
  virtual int nextByte(int timeoutMs) = 0;
};

class KeyDecoder {
 public:
  // How long the bytes of one key sequence may lie apart; a lone Escape is
  // told from a sequence by this wait.
  static constexpr int sequenceWaitMs = 50;

  KeyDecoder() = default;
  // entryKeys: what the terminal's entry says its keys send; those that
  // start with Escape are known besides the common ANSI sequences, and win
  // where both name the same bytes.
  explicit KeyDecoder(std::vector<EntryKey> entryKeys);

  // The key that begins with byte first, reading any further bytes of its
  // sequence from more. 0 for a sequence that is no key of the table (it is
  // consumed whole) and for NUL.
  int decode(int first, ByteSource& more);

  // A byte read past the end of a key (the second Escape of two) that the
  // next decode must start with; -1 when there is none.
  int takePending();

 private:
  int escapeSequence(ByteSource& more);
  int controlSequence(ByteSource& more);
  int singleShift(ByteSource& more);

  std::vector<EntryKey> entryKeys_;
  int pending_ = -1;
};

}  // namespace folix
