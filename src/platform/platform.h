// Everything of the machine that the program reaches, in one place: the
// console, the channels, the clock and the command line.
#pragma once

#include "platform/channel_table.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/text_value.h"

namespace folix {

class Platform {
 public:
  Platform(Console& console, ChannelTable& channels, const Clock& clock, TextValue commandTail)
      : console_(console), channels_(channels), clock_(clock), commandTail_(std::move(commandTail)) {}
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Console& console() { return console_; }
  ChannelTable& channels() { return channels_; }
  const Clock& clock() const { return clock_; }

  // The command line after the program's name, leading blanks and tabs
  // removed, as long as it is.
  const TextValue& commandTail() const { return commandTail_; }

 private:
  Console& console_;
  ChannelTable& channels_;
  const Clock& clock_;
  TextValue commandTail_;
};

// The words after the program's name joined by one blank, leading blanks and
// tabs removed.
TextValue commandTailFrom(int argc, const char* const* argv);

}  // namespace folix
