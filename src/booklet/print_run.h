// Every sheet side of the booklet, in the order that makes the folded stack
// read from page 1 on, with the progress on the status row.
#pragma once

#include "booklet/booklet_job.h"
#include "booklet/page_reader.h"
#include "os/clock.h"
#include "output/output.h"
#include "printer/printer_language.h"
#include "terminal/console.h"

namespace folix {

// Sends the booklet of job through language into output: the set-up, every
// side of every pass (the reinsert prompt between two passes), the printer
// reset. reader holds the page table and the input it was made from. Where
// each pass is a job of its own, each gets its own set-up and reset, and
// the prompt comes once the first has printed. Succeeds when every side of
// every pass was sent; gives Status::abandoned() when Escape at the
// reinsert prompt ended the run (the reset is still sent); otherwise the
// first write or read that failed, which ends the run at once.
Status printBooklet(const BookletJob& job, PageReader& reader, PrinterLanguage& language, Output& output,
                    Console& console, const Clock& clock);

}  // namespace folix
