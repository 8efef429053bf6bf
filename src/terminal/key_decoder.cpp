#include "terminal/key_decoder.h"

#include <string>

#include "terminal/keyboard.h"

namespace folix {

namespace {

int tildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return key::home;
    case 2: return key::insert;
    case 3: return key::del;
    case 4:
    case 8: return key::end;
    case 5: return key::pageUp;
    case 6: return key::pageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return key::f1 - (number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return key::f1 - 5 - (number - 17);
    case 23: return key::f11;
    case 24: return key::f12;
    default: return key::none;
  }
}

// Final letters shared by CSI and SS3 sequences.
int letterKey(int final) {
  switch (final) {
    case 'A': return key::up;
    case 'B': return key::down;
    case 'C': return key::right;
    case 'D': return key::left;
    case 'H': return key::home;
    case 'F': return key::end;
    case 'P': return key::f1;
    case 'Q': return key::f1 - 1;
    case 'R': return key::f1 - 2;
    case 'S': return key::f1 - 3;
    default: return key::none;
  }
}

// The bytes read while matching the entry's keys, given again before the
// rest, so that the common sequences can be read from the start.
class Replay final : public ByteSource {
 public:
  Replay(std::string bytes, ByteSource& rest) : bytes_(std::move(bytes)), rest_(rest) {}
  int nextByte(int timeoutMs) override {
    if (next_ < bytes_.size()) return static_cast<unsigned char>(bytes_[next_++]);
    return rest_.nextByte(timeoutMs);
  }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
  ByteSource& rest_;
};

}  // namespace

KeyDecoder::KeyDecoder(std::vector<EntryKey> entryKeys) {
  for (EntryKey& k : entryKeys) {
    if (k.bytes.size() > 1 && k.bytes.front() == '\x1b') entryKeys_.push_back(std::move(k));
  }
}

int KeyDecoder::takePending() {
  const int b = pending_;
  pending_ = -1;
  return b;
}

int KeyDecoder::decode(int first, ByteSource& more) {
  switch (first) {
    case 27: {
      // The entry's keys first, for as long as the bytes may still be one.
      std::string read;
      for (;;) {
        bool partOfOne = false;
        for (const EntryKey& k : entryKeys_) {
          if (k.bytes.size() == read.size() + 1 && k.bytes.compare(1, read.size(), read) == 0) return k.key;
          if (k.bytes.size() > read.size() + 1 && k.bytes.compare(1, read.size(), read) == 0) partOfOne = true;
        }
        if (!partOfOne) break;
        const int b = more.nextByte(sequenceWaitMs);
        if (b < 0 && read.empty()) return key::escape;
        if (b < 0) break;
        read.push_back(static_cast<char>(b));
      }
      if (read.empty()) return escapeSequence(more);
      Replay replay(std::move(read), more);
      return escapeSequence(replay);
    }
    case 127:
    case 8: return key::backspace;
    case 10:
    case 13: return key::enter;
    default: return first;
  }
}

int KeyDecoder::escapeSequence(ByteSource& more) {
  const int next = more.nextByte(sequenceWaitMs);
  if (next < 0) return key::escape;
  if (next == '[') return controlSequence(more);
  if (next == 'O') return singleShift(more);
  if (next == 27) {
    pending_ = 27;
    return key::escape;
  }
  return key::none;  // Alt and a key: no key of the table
}

int KeyDecoder::controlSequence(ByteSource& more) {
  constexpr std::size_t kLongest = 32;
  std::string parameters;
  for (;;) {
    const int b = more.nextByte(sequenceWaitMs);
    if (b < 0) return key::none;
    if (parameters.empty() && b == '[') {
      // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
      const int letter = more.nextByte(sequenceWaitMs);
      return letter >= 'A' && letter <= 'E' ? key::f1 - (letter - 'A') : key::none;
    }
    if (b >= 0x40 && b <= 0x7E) {
      if (b == '~') {
        int number = 0;
        for (char c : parameters) {
          if (c < '0' || c > '9') break;
          number = number * 10 + (c - '0');
          if (number > 1000) break;
        }
        return tildeKey(number);
      }
      return letterKey(b);
    }
    if (b < 0x20 || b > 0x3F || parameters.size() >= kLongest) {
      // Not a well-formed sequence: swallow what came, show nothing.
      return key::none;
    }
    parameters.push_back(static_cast<char>(b));
  }
}

int KeyDecoder::singleShift(ByteSource& more) {
  const int b = more.nextByte(sequenceWaitMs);
  if (b < 0) return key::none;
  if (b == 'M') return key::enter;  // keypad Enter in application mode
  return letterKey(b);
}

}  // namespace folix
