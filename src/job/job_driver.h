// One start of the program is one job: print one text file as a booklet, or
// only report the sheets it needs.
#pragma once

#include "job/job.h"
#include "platform/error_number.h"
#include "platform/platform.h"

namespace folix {

// How a job ended.
enum class JobEnd {
  completed,        // the booklet was printed
  sheetReport,      // /C: the sheets were counted
  help,             // /H or /?
  emptyName,        // nothing typed at the name prompt
  inputMissing,     // "Does not exist!"
  sameNameRefused,  // the output would have been the input
  errorReport,      // a failure was reported
  abandoned,        // Escape at the reinsert prompt
};

// The whole job, from the banner to the end, with every channel closed and
// the screen up to date when it returns.
[[nodiscard]] JobEnd runJob(Platform& platform);

// The exit status for a job that ended so.
int exitStatus(JobEnd end);

void showBanner(Platform& platform);
void showHelp(Platform& platform);
// The error report for number, then the exit notice and its key.
[[nodiscard]] JobEnd reportError(const Job& job, Platform& platform, ErrorNumber number);
// "Press any key to exit.", then one key.
void pressKeyToExit(Platform& platform);

}  // namespace folix
