// Which pages go on which sheet side, and in what order the sides are sent.
#pragma once

#include <vector>

#include "options/job_options.h"

namespace folix {

// Folded down the middle, a sheet has an outer side and an inner side.
enum class SheetFace { outer, inner };

// One side as it is sent: two pages, the left half's even and the right
// half's odd. Within one section the two add up to the section's first
// page + its last page.
struct BookletSide {
  int pass = 1;   // 1, or 2 for the sides sent after the paper is reinserted
  int sheet = 1;  // the sheets of the job in reading order: 1 is the outermost sheet of the first section
  SheetFace face = SheetFace::outer;
  int leftPage = 0;
  int rightPage = 0;
  int section = 1;  // 1 for the first section

  friend bool operator==(const BookletSide&, const BookletSide&) = default;
};

// The sides of a booklet of pageCount pages (a multiple of 4, at least 4)
// in the order the printer must receive them. With duplex the printer turns
// each sheet itself: one pass, sheet by sheet, each sheet's outer side
// before its inner side. Without, pass 1 sends the outer sides from the
// first sheet to the last and pass 2 the inner sides in secondPass order:
// from the last sheet back to the first, as a stack that came out face
// down goes back into the printer, or from the first to the last. Sections
// change nothing in it: the sheets are those of the whole job.
//
// sectionSheets 0 makes one section of all the sheets. Otherwise the pages
// are folded in sections of sectionSheets sheets (4 pages a sheet), each
// a booklet of its own whose page numbers go on from the section before;
// only the last section can be shorter, with as many sheets as its pages
// need.
std::vector<BookletSide> bookletOrder(int pageCount, bool duplex, int sectionSheets = 0,
                                      SecondPassOrder secondPass = SecondPassOrder::reverse);

// The sides of the listed sheets (both sides of each), in the order sides
// has them: a sheet reprinted goes out as it did in the whole job. An empty
// list keeps every side.
std::vector<BookletSide> onlySheets(const std::vector<BookletSide>& sides, const std::vector<SheetRange>& sheets);

// The highest sheet number of the list when it is beyond sheetCount, else 0.
int sheetBeyond(const std::vector<SheetRange>& sheets, int sheetCount);

}  // namespace folix
