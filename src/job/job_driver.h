// One start of the program is one job: print one text file as a booklet, or
// only report the sheets it needs.
#pragma once

#include <cstdint>

#include "job/job.h"
#include "platform/platform.h"

namespace folix {

// The whole job, from the banner to the end. Never returns: every path ends
// through platform.endProgram().
[[noreturn]] void runJob(Platform& platform);

void showBanner(Platform& platform);
void showHelp(Platform& platform);
// "folix" and the version, on one line.
void showVersion(Platform& platform);
// The error report for number, then the exit notice; never returns.
[[noreturn]] void reportError(const Job& job, Platform& platform, std::int16_t number);
// "Press any key to exit.", one key, then the end.
[[noreturn]] void pressKeyToExit(Platform& platform);

}  // namespace folix
