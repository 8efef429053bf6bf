// A platform for tests: the real console logic on the screen model, a
// display that records what would reach a terminal's text stream, scripted
// keys and lines, a fixed date, and channels on real files through a system
// that fails where a test asks it to.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "job/platform.h"
#include "os/clock.h"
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
  void cursorMoved(int, int) override {}
  void cellsWritten(int row, int column, const std::vector<Cell>& cells) override;
  void bell() override {
    transcript.push_back('\a');
    ++bells;
  }
  Status flush() override { return Status(errorNumberForErrno(failWith, false), Operation::console); }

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
};

// Keys and lines from a script. Once the keys are used up the input has
// ended: readKey answers Escape (27) and atEnd is true; once the lines are
// used up, readLineText answers nothing. A 0 among the keys is one poll that
// found no key.
class ScriptedKeyboard final : public Keyboard {
 public:
  int readKey() override;
  bool atEnd() const override { return keys.empty(); }
  bool deliversLines() const override { return linesMode; }
  std::optional<TextValue> readLineText() override;

  bool linesMode = true;
  std::deque<int> keys;
  std::deque<TextValue> lines;
  int keyReads = 0;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(CalendarDate fixed = {2026, 12, 23}) : date(fixed) {}
  CalendarDate today() const override { return date; }
  CalendarDate date;
};

// The words of a command line, each as the shell would hand it over.
struct Arguments {
  std::vector<TextValue> words;
};

// Everything a subsystem or a whole job needs, wired together.
struct TestPlatform {
  // The command line is commandTail cut at its blanks, as a shell would cut
  // it when nothing is quoted.
  explicit TestPlatform(const TextValue& commandTail = {}, DeviceMap devices = {});
  explicit TestPlatform(Arguments arguments, DeviceMap devices = {});

  CaptureDisplay display;
  ScriptedKeyboard keyboard;
  Console console;
  FaultySystem system;
  ChannelTable channels;
  FixedClock clock;
  Platform platform;

  const ScreenModel& screen() const { return console.screen(); }
  // The characters of cells (row, column) to (row, column + length - 1).
  std::string screenText(int row, int column, int length) const;
};

}  // namespace folix::testing
