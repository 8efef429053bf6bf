// One page on one half of a sheet side, with its header line.
#pragma once

#include "job/job.h"
#include "platform/platform.h"

namespace folix {

enum class SheetHalf { left, right };

// Writes page on half to channel 2: the half's macro, the cursor move, the
// header line when job.options.headerEnabled, then the page's text from
// channel 1 up to its first form feed. A page without text (entry page + 1
// is 0) writes nothing. Returns false as soon as a write or a read fails
// (a short read is no failure: its missing bytes go out as blanks); the
// channel table's errorNumber then names the failure.
bool printHalfPage(const Job& job, Platform& platform, SheetHalf half, int page);

// The 80-column header line of page n on the date given.
TextValue headerLine(const Job& job, int n, const TextValue& date);
// headerLine, CR LF, and an empty line (CR LF), to channel 2.
bool writeHeaderLine(const Job& job, Platform& platform, int n);
// The printer cursor command for (column, row): ESC & a row r column C.
bool moveTo(ChannelTable& channels, int column, int row);
// The form feed that ends a side.
bool ejectSide(ChannelTable& channels);

}  // namespace folix
