// Every sheet side of the booklet, in the order that makes the folded stack
// read from page 1 on.
#pragma once

#include "booklet/booklet_options.h"
#include "booklet/pass_jobs.h"
#include "job/platform.h"
#include "pagination/page_table.h"

namespace folix {

// Needs channel 2 open and set up, channel 1 open on the input, the final
// pageTable and bookletPages (a multiple of 4 from 4 to 512). Succeeds when
// every side of every pass was sent, or when Escape at the reinsert prompt
// ended the run (abandoned is then set); otherwise gives the first write or
// read that failed, which ends the run at once. With passJobs, each pass
// ends its job, and the reinsert prompt comes once that job has printed.
Status printBooklet(const PageTable& pageTable, int bookletPages, const BookletOptions& options, Platform& platform,
                    bool& abandoned, PassJobs* passJobs = nullptr);

}  // namespace folix
