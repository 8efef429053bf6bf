// One page on one half of a sheet side, with its header line.
#pragma once

#include "booklet/booklet_options.h"
#include "booklet/page_reader.h"
#include "booklet/sheet_half.h"
#include "booklet/symbol_sets.h"
#include "os/clock.h"
#include "output/channel_table.h"
#include "pagination/page_table.h"
#include "text/text_value.h"

namespace folix {

// Writes page on half to channel 2: the half's macro, the cursor move, the
// header line (dated by clock at that moment) when options.headerEnabled,
// then the page's text from channel 1 up to its first form feed, tabs as
// blanks, colour sequences left out and, with options.transcodeUtf8, each
// character in a symbol set through symbolSets, which holds the set in
// force on the printer from half to half. A page without text (entry
// page + 1 of pageTable is 0) writes nothing. Stops at the first write or
// read that fails and gives its status; a short read is no failure: its
// missing bytes go out as blanks.
Status printHalfPage(const PageTable& pageTable, int page, SheetHalf half, const BookletOptions& options,
                     const Clock& clock, ChannelTable& channels, SymbolSetEncoder& symbolSets);
// The same, for a stream whose symbol set is still the one the set-up chose.
Status printHalfPage(const PageTable& pageTable, int page, SheetHalf half, const BookletOptions& options,
                     const Clock& clock, ChannelTable& channels);
// The same, with the page's text from reader (on pageTable and channels),
// which may hold it from an earlier read.
Status printHalfPage(const PageTable& pageTable, int page, SheetHalf half, const BookletOptions& options,
                     const Clock& clock, ChannelTable& channels, SymbolSetEncoder& symbolSets, PageReader& reader);

// The 80-column header line of page n on the date given; with
// options.transcodeUtf8 it is UTF-8 text of 80 characters, the file name's
// characters counted as one column each.
TextValue headerLine(const BookletOptions& options, int n, const TextValue& date);
// The printer cursor command for (column, row): ESC & a row r column C.
Status moveTo(ChannelTable& channels, int column, int row);
// The form feed that ends a side.
Status ejectSide(ChannelTable& channels);

}  // namespace folix
