// Everything of the machine that the program reaches, in one place: the
// console, the channels, the clock, the command line and the end of the run.
#pragma once

#include <vector>

#include "platform/channel_table.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/text_value.h"

namespace folix {

// Thrown by endProgram and caught only where the run began (main, or a test
// that drives a whole job), so that every object on the way is destroyed and
// the terminal is put back.
struct ProgramEnd {};

class Platform {
 public:
  // arguments: the words of the command line after the program's name, as
  // the shell handed them over.
  Platform(Console& console, ChannelTable& channels, const Clock& clock, std::vector<TextValue> arguments);
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Console& console() { return console_; }
  ChannelTable& channels() { return channels_; }

  // The command line after the program's name, leading blanks and tabs
  // removed, as long as it is.
  const TextValue& commandTail() const { return commandTail_; }
  // The same words one by one: a word may hold blanks, and "/" in a path.
  const std::vector<TextValue>& arguments() const { return arguments_; }
  TextValue todayText() const { return folix::todayText(clock_); }

  // Ends the run with exit code 0: what is pending reaches the screen, then
  // ProgramEnd unwinds to the start of the run.
  [[noreturn]] void endProgram();

 private:
  Console& console_;
  ChannelTable& channels_;
  const Clock& clock_;
  std::vector<TextValue> arguments_;
  TextValue commandTail_;
};

// The words after the program's name joined by one blank, leading blanks and
// tabs removed.
TextValue commandTailFrom(int argc, const char* const* argv);
TextValue commandTailFrom(const std::vector<TextValue>& arguments);

// The words after the program's name, each as it came.
std::vector<TextValue> argumentsFrom(int argc, const char* const* argv);

}  // namespace folix
