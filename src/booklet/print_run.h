// Every sheet side of the booklet, in the order that makes the folded stack
// read from page 1 on.
#pragma once

#include "job/job.h"
#include "platform/platform.h"

namespace folix {

enum class PrintOutcome {
  completed,  // every side of every pass was sent
  abandoned,  // Escape at the reinsert prompt
  failed,     // a write or read failed; the channel table's errorNumber names it
};

// Needs channel 2 open and set up, channel 1 open on the input and the final
// job.pageTable and job.pageCount (a multiple of 4).
PrintOutcome printBooklet(const Job& job, Platform& platform);

}  // namespace folix
