// The wait for an output whose open would block: a FIFO that nobody reads
// yet, a printer device that is not ready. The run never hangs in the open:
// the status row says what it waits for, Escape (or Ctrl-C, which ends the
// run by its signal) stops it, and a reader that does not come in 10
// seconds ends it with 24.
#pragma once

#include <cstdint>
#include <string>

#include "os/clock.h"
#include "os/status.h"
#include "terminal/console.h"

namespace folix {

inline constexpr std::int64_t openWaitLimitMs = 10000;

class OpenWait {
 public:
  // name: the output as the user named it; statusRow: the row that shows
  // "Waiting for NAME".
  OpenWait(Console& console, const Clock& clock, Row statusRow, std::string name);
  OpenWait(const OpenWait&) = delete;
  OpenWait& operator=(const OpenWait&) = delete;

  // One look, between two tries of the open (fifo: it is a FIFO without a
  // reader). The first shows "Waiting for NAME" on the status row (and in a
  // transcript, as the status row's line); each then waits about 20 ms,
  // at the keyboard where keys are typed. Success: try again.
  // Status::abandoned at Escape; 24 once openWaitLimitMs have passed since
  // the first look.
  Status look(bool fifo);
  // The open is done, whichever way: "Waiting for NAME" leaves the row.
  void end();

 private:
  Console& console_;
  const Clock& clock_;
  Row statusRow_;
  std::string name_;
  bool shown_ = false;
  std::int64_t start_ = 0;
};

}  // namespace folix
