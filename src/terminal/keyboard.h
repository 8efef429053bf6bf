// Key input, from a terminal in raw mode or from a redirected stream.
#pragma once

#include <cstddef>
#include <optional>

#include "text/text_value.h"

namespace folix {

// The longest answer a prompt takes, in bytes: the longest path that Linux
// opens (PATH_MAX less its NUL).
inline constexpr std::size_t kLongestAnswer = 4095;

// One line of input as a prompt gets it.
struct TypedLine {
  // The line without its end; at most kLongestAnswer bytes.
  TextValue text;
  // The line held more than kLongestAnswer bytes: text has the first of
  // them, and the answer is refused rather than taken cut.
  bool tooLong = false;
  friend bool operator==(const TypedLine&, const TypedLine&) = default;
};

namespace key {
inline constexpr int none = 0;
inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int escape = 27;
inline constexpr int f1 = -59;
inline constexpr int f10 = -68;
inline constexpr int f11 = -133;
inline constexpr int f12 = -134;
inline constexpr int home = -71;
inline constexpr int up = -72;
inline constexpr int pageUp = -73;
inline constexpr int left = -75;
inline constexpr int right = -77;
inline constexpr int end = -79;
inline constexpr int down = -80;
inline constexpr int pageDown = -81;
inline constexpr int insert = -82;
inline constexpr int del = -83;
}  // namespace key

// A key as the console hands it to the program: its character code (1 to
// 255), minus the PC scan code of a key that has none, or none at all.
class Key {
 public:
  constexpr explicit Key(int code) noexcept : code_(code) {}
  constexpr int code() const { return code_; }
  friend constexpr bool operator==(Key, Key) = default;

 private:
  int code_;
};

namespace keys {
inline constexpr Key none{key::none};
inline constexpr Key enter{key::enter};
inline constexpr Key escape{key::escape};
}  // namespace keys

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Waits about 20 ms at most for a key. 0 when none came; otherwise the
  // character code (1 to 255) or minus the PC scan code of a key without one.
  // Once the input has ended it answers Escape (27) at once, every time.
  virtual int readKey() = 0;

  // True once no key can ever come again (end of a redirected input, a
  // terminal that hung up).
  virtual bool atEnd() const = 0;

  // True when input comes as whole lines (not a terminal): the console then
  // takes lines with readLineText instead of editing keys itself.
  virtual bool deliversLines() const = 0;

  // True when the lines come from a terminal that has shown them as they
  // were typed, line end included: the console then does not echo them.
  virtual bool echoesLines() const { return false; }

  // True when bytes of further keys have arrived already (a paste), so that
  // what they change can be shown once after the last of them.
  virtual bool keysWaiting() const { return false; }

  // Drops every key typed before now, so that only keys typed once a prompt
  // is shown can answer it: a terminal's waiting input and what the
  // keyboard holds of it. The bytes of a stream (a pipe, a file) are
  // answers given in advance, in the order of the prompts, and stay; so
  // nothing is dropped unless the keys come from a terminal.
  virtual void discardTypedAhead() {}

  // The next line without its end (CR, LF or CR LF each end a line); its
  // bytes past kLongestAnswer are read and dropped, never held, and mark it
  // too long. Empty optional at the end of input.
  virtual std::optional<TypedLine> readLineText() = 0;
};

}  // namespace folix
