// The one pass over the input file that finds where every printed page
// starts.
#pragma once

#include <cstdint>

#include "job/job.h"
#include "platform/platform.h"

namespace folix {

inline constexpr std::int64_t readBlockSize = 16384;

// Reads job.inputName on channel 1 from its first byte to its last and fills
// job.pageTable, job.pageCount (1 to 512), job.statusRow and
// job.bareLineFeeds, drawing the analysis display and its gauge. Returns 0
// with channel 1 closed and the cursor at the start of a line below the
// display; or, when the file cannot be opened or read, the ErrorNumber of
// that failure, with nothing analysed.
std::int16_t analyzePages(Job& job, Platform& platform);

}  // namespace folix
