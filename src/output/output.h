// Where the booklet's bytes go: a file, a printer port, a print queue.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "os/status.h"

namespace folix {

// What a print queue does while the program waits for a pass's job: a
// short text for the status row, and the line a transcript gets when the
// job meets something out of the usual course (empty otherwise).
struct PassStatus {
  std::string row;
  std::string line;
};
using PassProgress = std::function<void(const PassStatus& status)>;

// The standard buffered-write contract: bytes are appended, and go out when
// the buffer fills, at flush and at close; a failure to send them is given
// by the call that sent them, and bytes whose sending failed are dropped
// (a later try would put them into the stream after a gap, or twice).
class Output {
 public:
  virtual ~Output() = default;

  virtual Status append(std::string_view bytes) = 0;
  // Sends what waits, before the program waits for the user or judges the
  // job done.
  virtual Status flush() = 0;

  // True when each pass of a two-pass booklet is a job of its own (a print
  // queue): the printer is then set up and reset for each pass, and the
  // paper can go back only once endPass has seen the pass printed.
  virtual bool passesAreJobs() const { return false; }
  // Every side of a pass is in: sends it; where passes are jobs, ends the
  // pass's job and waits until it has printed, telling progress what it
  // sees.
  virtual Status endPass(const PassProgress& /*progress*/) { return flush(); }
  // The paper is back for the next pass: where passes are jobs, the output
  // checks itself again and opens the next job.
  virtual Status beginPass() { return {}; }

  // Sends what waits and closes; the first failure of the two. A failed
  // close can be the first sign of a lost write (a full disk that held back
  // the data).
  virtual Status close() = 0;
  // The run failed or was cut short: a job still open is canceled; what
  // was sent stays sent. Nothing for an output without jobs.
  virtual void abandon() {}
  // After abandon, while the server has not confirmed the cancel of a job:
  // tries again when it is time (a try waits 2 s at most); true while one
  // is owed. Called between the looks for a key.
  virtual bool retryCancel() { return false; }
  // Tries until the cancel is confirmed or its time is up, and says so.
  virtual void settleCancel() {}

  // While the output is open, an ending signal sends bytes (the reset of
  // the printer language) to the printer before the run ends. Nothing for
  // an output that has its own way (a queue cancels its job).
  virtual void armInterruptReset(std::string_view /*bytes*/) {}
};

}  // namespace folix
