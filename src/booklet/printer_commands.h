// The fixed PCL 5 command sequences of a run. Each operation writes to
// channel 2 and returns false as soon as a write fails; the channel table's
// errorNumber then names that failure.
#pragma once

#include "job/job.h"
#include "platform/channel_table.h"

namespace folix {

// The set-up: reset, landscape compressed print, duplex and wrap when asked,
// the top margin and the two margin macros; LF-as-CR-LF line termination
// after it when job.bareLineFeeds is set.
bool initializePrinter(const Job& job, ChannelTable& channels);
bool beginMacro(ChannelTable& channels, const TextValue& id);
bool endMacro(ChannelTable& channels, const TextValue& id);
// macro 1: left half, 2: right half.
bool selectHalf(ChannelTable& channels, int macro);
bool resetPrinter(ChannelTable& channels);

}  // namespace folix
