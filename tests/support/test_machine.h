// A machine for tests: the real console logic on the screen model, a
// display that records what would reach a terminal's text stream, scripted
// keys and lines, a fixed date, and real files through a system that fails
// where a test asks it to.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "job/machine.h"
#include "os/clock.h"
#include "output/output.h"
#include "support/faulty_system.h"

namespace folix::testing {

// Keeps the text stream as the program wrote it (CR LF as they are), with
// "\a" where the bell rang, and counts what else happened.
class CaptureDisplay final : public Display {
 public:
  void glyph(const Cell& cell) override;
  void carriageReturn() override { transcript.push_back('\r'); }
  void lineFeed() override { transcript.push_back('\n'); }
  void wrap() override {}
  void cursorMoved(int row, int column) override { lastCursorMove = {row, column}; }
  void cellsWritten(int row, int column, const std::vector<Cell>& cells) override;
  void bell() override {
    transcript.push_back('\a');
    ++bells;
  }
  Status flush() override { return Status(errorNumberForErrno(failWith, false), Operation::console); }
  void redraw(const ScreenModel&) override { ++redraws; }
  int shownColumns() const override { return columns; }
  int shownRows() const override { return rows; }

  struct CellWrite {
    int row;
    int column;
    std::string text;  // character bytes
    int attr;          // attribute of the first cell
  };

  std::string transcript;
  int bells = 0;
  std::vector<CellWrite> cellWrites;
  int failWith = 0;  // errno that flush reports, to imitate a failing console
  int redraws = 0;
  // Where the last cursor move put the cursor (row, column); {0, 0} before.
  std::pair<int, int> lastCursorMove{0, 0};
  // The window the display stands for.
  int columns = ScreenModel::columns;
  int rows = ScreenModel::rows;
};

// Keys and lines from a script. Once the keys are used up the input has
// ended: readKey answers Escape (27) and atEnd is true; once the lines are
// used up, readLineText answers nothing. A 0 among the keys is one poll that
// found no key. A line longer than kLongestAnswer comes cut and tooLong, as
// from a stream.
class ScriptedKeyboard final : public Keyboard {
 public:
  int readKey() override;
  bool atEnd() const override { return keys.empty() && typedAhead.empty(); }
  bool deliversLines() const override { return linesMode; }
  bool keysWaiting() const override { return tellsWaiting && !keys.empty() && keys.front() != 0; }
  std::optional<TypedLine> readLineText() override;
  // Drops typedAhead and counts the call; onDiscard sees the moment.
  void discardTypedAhead() override;

  bool linesMode = true;
  // Whether keysWaiting tells of the keys still scripted, up to a pause.
  bool tellsWaiting = false;
  std::deque<int> keys;
  std::deque<TextValue> lines;
  int keyReads = 0;
  // Keys typed before the next discard: readKey takes them before keys,
  // and discardTypedAhead drops what is left of them, as a terminal's
  // keyboard does.
  std::deque<int> typedAhead;
  int discards = 0;
  std::function<void()> onDiscard;
};

// A fixed date, and a time that moves only when the program pauses (or a
// test moves it): a wait of seconds runs through at once.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(CalendarDate fixed = {2026, 12, 23}) : date(fixed) {}
  CalendarDate today() const override { return date; }
  std::int64_t elapsedMilliseconds() const override { return now; }
  void pause(int milliseconds) const override {
    now += milliseconds;
    pausedFor += milliseconds;
  }
  CalendarDate date;
  mutable std::int64_t now = 0;
  mutable std::int64_t pausedFor = 0;
};

// The words of a command line, each as the shell would hand it over.
struct Arguments {
  std::vector<TextValue> words;
};

// Keeps what is appended; a test can make the sending fail.
class MemoryOutput final : public Output {
 public:
  Status append(std::string_view bytes) override;
  Status flush() override;
  Status close() override;

  std::string sent;     // what flush or close sent
  std::string waiting;  // appended, not yet sent
  int flushes = 0;
  // From this many bytes sent on, sending fails with this number.
  std::size_t failAfter = static_cast<std::size_t>(-1);
  ErrorNumber failWith = ErrorNumber::shortWrite;
};

// Everything a subsystem or a whole job needs, wired together.
struct TestMachine {
  // The command line is commandTail cut at its blanks, as a shell would cut
  // it when nothing is quoted.
  explicit TestMachine(const TextValue& commandTail = {}, DeviceMap ports = {});
  explicit TestMachine(Arguments arguments, DeviceMap ports = {});

  CaptureDisplay display;
  ScriptedKeyboard keyboard;
  Console console;
  FaultySystem system;
  FixedClock clock;
  Machine machine;

  const ScreenModel& screen() const { return console.screen(); }
  // The characters of cells (row, column) to (row, column + length - 1).
  std::string screenText(int row, int column, int length) const;
};

}  // namespace folix::testing
