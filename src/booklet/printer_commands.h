// The fixed PCL 5 command sequences of a run. Each operation writes to
// channel 2 and stops at the first write that fails, giving its status.
#pragma once

#include "booklet/booklet_options.h"
#include "booklet/sheet_half.h"
#include "output/channel_table.h"

namespace folix {

// The set-up: reset, landscape compressed print, duplex and wrap when asked,
// the top margin and the two margin macros; LF-as-CR-LF line termination
// after it when options.bareLineFeeds is set.
Status initializePrinter(const BookletOptions& options, ChannelTable& channels);
Status beginMacro(ChannelTable& channels, const TextValue& id);
Status endMacro(ChannelTable& channels, const TextValue& id);
// Runs the margin macro of half: macro 1 for the left, 2 for the right.
Status selectHalf(ChannelTable& channels, SheetHalf half);
Status resetPrinter(ChannelTable& channels);

}  // namespace folix
