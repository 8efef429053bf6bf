#include "preview/pcl_command.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace folix::preview {

namespace {

constexpr int kEsc = 0x1B;

bool isWhole(double v) { return std::floor(v) == v; }

bool oneOf(double v, std::initializer_list<int> allowed) {
  if (!isWhole(v)) return false;
  return std::any_of(allowed.begin(), allowed.end(), [v](int a) { return static_cast<double>(a) == v; });
}

std::optional<FaultKind> valueIf(bool ok) { return ok ? std::nullopt : std::optional(FaultKind::unknownValue); }

}  // namespace

void Command::appendTo(std::string& out) const {
  out += static_cast<char>(kEsc);
  if (param != 0) out += param;
  if (group != 0) out += group;
  out.append(text.data(), textLength);
  out += letter;
}

std::optional<FaultKind> checkCommand(const Command& c) {
  const double v = c.value;
  const bool negative = v < 0;
  constexpr auto unknown = FaultKind::unknownCommand;
  if (c.param == '&' && c.group == 'l') {
    switch (c.letter) {
      case 'O': return valueIf(oneOf(v, {0, 1, 2, 3}));
      case 'A': return valueIf(oneOf(v, {1, 2, 3, 26}));
      case 'C': return valueIf(!negative && v <= 126);
      case 'L': return valueIf(oneOf(v, {0, 1}));
      case 'S': return valueIf(oneOf(v, {0, 1, 2}));
      case 'E': return valueIf(!negative);
      default: return unknown;
    }
  }
  if (c.is('&', 's', 'C')) return valueIf(oneOf(v, {0, 1}));
  if (c.param == '&' && c.group == 'a') {
    switch (c.letter) {
      case 'L':
      case 'M': return valueIf(!negative);
      case 'C':
      case 'R':
      case 'V': return std::nullopt;
      default: return unknown;
    }
  }
  if (c.param == '*' && c.group == 'p') {
    return c.letter == 'X' || c.letter == 'Y' ? std::nullopt : std::optional(unknown);
  }
  if (c.param == '*' && c.group == 'c') {
    switch (c.letter) {
      case 'A':
      case 'B': return valueIf(!negative);
      // Solid black: the only fill a booklet's marks take.
      case 'P': return valueIf(oneOf(v, {0}));
      default: return unknown;
    }
  }
  if (c.param == '&' && c.group == 'f') {
    switch (c.letter) {
      case 'Y': return valueIf(!negative && isWhole(v));
      case 'X': return valueIf(oneOf(v, {0, 1, 2, 3, 6, 7, 8, 9, 10}));
      default: return unknown;
    }
  }
  if (c.is('&', 'k', 'G')) return valueIf(oneOf(v, {0, 1, 2, 3}));
  if (c.is('&', 'k', 'H')) return valueIf(!negative);
  if (c.param == '(' && c.group == 's') {
    switch (c.letter) {
      case 'P': return valueIf(oneOf(v, {0}));
      case 'H': return valueIf(v > 0);
      default: return unknown;
    }
  }
  if (c.is('(', 0, 'U')) return valueIf(oneOf(v, {8, 10, 19}));
  return unknown;
}

std::string reasonFor(FaultKind kind) {
  switch (kind) {
    case FaultKind::unknownCommand: return "a command this previewer does not know";
    case FaultKind::unknownValue: return "a value this previewer does not know for that command";
    case FaultKind::valueOutOfRange: return "a value outside the range of PCL values, -32767 to 32767";
    case FaultKind::valueTooLong: return "a value too long for any command";
    case FaultKind::cutOff: return "a command cut off by the end of the stream";
    case FaultKind::strayEscape: return "an escape character that starts no command";
    case FaultKind::noParameterLetter: return "a command with no parameter letter";
    case FaultKind::unknownControl: return "a control code this previewer does not know";
    case FaultKind::macroNesting:
      return "a macro run more than two levels deep (a macro run from the stream may run another, which may run "
             "one more)";
    case FaultKind::macroControlInMacro: return "a macro command other than execute or call inside a macro";
    case FaultKind::resetInMacro: return "a printer reset inside a macro";
    case FaultKind::replayTooLarge: return "macros that replay too many bytes: the stream is too large to draw";
    case FaultKind::tooManySides: return "more sides than a preview draws";
    case FaultKind::sideTooFull: return "a side with more characters and rectangles than a preview draws";
  }
  return "";
}

int EscapeReader::take() {
  const int b = source_.next();
  if (b >= 0) quote_.add(static_cast<char>(b));
  return b;
}

EscapeReader::Step EscapeReader::refuse(FaultKind kind) {
  fault_ = quote_.fault(kind, reasonFor(kind));
  return Step::fault;
}

EscapeReader::Step EscapeReader::next(Command& command) {
  if (!started_) {
    started_ = true;
    const int second = take();
    if (second < 0) return refuse(FaultKind::cutOff);
    if (second >= 0x30 && second <= 0x7E) {
      if (second != 'E' && second != '9') return refuse(FaultKind::unknownCommand);
      command = Command{};
      command.letter = static_cast<char>(second);
      return Step::last;
    }
    if (second < 0x21 || second > 0x2F) return refuse(FaultKind::strayEscape);
    base_.param = static_cast<char>(second);
    if (const int group = source_.peek(); group >= 0x60 && group <= 0x7E) base_.group = static_cast<char>(take());
  }
  command = base_;
  int b = source_.peek();
  if (b == '+' || b == '-') {
    command.hasSign = true;
    command.text[command.textLength++] = static_cast<char>(take());
    b = source_.peek();
  }
  bool point = false;
  while ((b >= '0' && b <= '9') || (b == '.' && !point)) {
    // The value ends where it grows too long: the rest of it is never read.
    if (command.textLength == kLongestValue) return refuse(FaultKind::valueTooLong);
    point = point || b == '.';
    command.text[command.textLength++] = static_cast<char>(take());
    b = source_.peek();
  }
  if (b < 0) return refuse(FaultKind::cutOff);
  char number[kLongestValue + 1];
  std::copy_n(command.text.data(), command.textLength, number);
  number[command.textLength] = '\0';
  command.value = std::strtod(number, nullptr);
  const int letter = take();
  if (letter < 0x40 || letter > 0x7E) return refuse(FaultKind::noParameterLetter);
  if (!(std::abs(command.value) <= kLargestValue)) return refuse(FaultKind::valueOutOfRange);
  const bool last = letter <= 0x5E;
  command.letter = static_cast<char>(last ? letter : letter - 0x20);
  if (const auto why = checkCommand(command)) return refuse(*why);
  return last ? Step::last : Step::more;
}

}  // namespace folix::preview
