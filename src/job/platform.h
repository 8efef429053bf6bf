// Everything of the machine that the program reaches, in one place: the
// console, the channels, the clock and the command line.
#pragma once

#include <optional>
#include <vector>

#include "os/clock.h"
#include "os/paper_size.h"
#include "output/channel_table.h"
#include "output/printer_destination.h"
#include "terminal/console.h"
#include "text/text_value.h"

namespace folix {

class Platform {
 public:
  // arguments: the words of the command line after the program's name, as
  // the shell handed them over.
  Platform(Console& console, ChannelTable& channels, const Clock& clock, std::vector<TextValue> arguments,
           Paper paper = {});
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Console& console() { return console_; }
  ChannelTable& channels() { return channels_; }
  const Clock& clock() const { return clock_; }

  // The command line after the program's name, leading blanks and tabs
  // removed, as long as it is.
  const TextValue& commandTail() const { return commandTail_; }
  // The same words one by one: a word may hold blanks, and "/" in a path.
  const std::vector<TextValue>& arguments() const { return arguments_; }

  // The print queues, when the run may use them; without, a queue name
  // finds no server and LPT1 is only the port.
  void usePrintQueues(QueueAccess access) { queues_ = std::move(access); }
  const std::optional<QueueAccess>& printQueues() const { return queues_; }

  // The paper the printer holds (letter unless told otherwise).
  const Paper& paper() const { return paper_; }
  void setPaper(Paper paper) { paper_ = std::move(paper); }

 private:
  Console& console_;
  ChannelTable& channels_;
  const Clock& clock_;
  std::vector<TextValue> arguments_;
  TextValue commandTail_;
  std::optional<QueueAccess> queues_;
  Paper paper_;
};

// The words after the program's name joined by one blank, leading blanks and
// tabs removed.
TextValue commandTailFrom(int argc, const char* const* argv);
TextValue commandTailFrom(const std::vector<TextValue>& arguments);

// The words after the program's name, each as it came.
std::vector<TextValue> argumentsFrom(int argc, const char* const* argv);

}  // namespace folix
