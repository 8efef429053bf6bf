// Where the two halves of a side stand on the landscape sheet, in columns
// of the 16.66-pitch print counted from the left edge of the logical page.
#pragma once

#include "os/paper_size.h"

namespace folix {

struct SheetLayout {
  // The first column of each half; a half runs 81 columns from there, its
  // right margin at the right edge of first + 80.
  int leftHalf = 0;
  int rightHalf = 95;
  // The PCL page size command's value, 0 to leave the printer's paper.
  int pageSizeCode = 0;
};

inline constexpr int halfWidthColumns = 80;

// Letter: the layout that has always been sent, no page size command.
inline constexpr SheetLayout letterLayout{0, 95, 0};
// A4 (page size 26): the fold lies at 5.85 in; with column 0 at 0.19 in and
// 16.66 columns an inch, halves at 6-86 and 101-181 end 0.43 in before the
// fold and start 0.41 in after it, the 14-column gutter of letter.
inline constexpr SheetLayout a4Layout{6, 101, 26};

// The last column the A4 landscape logical page holds.
inline constexpr int a4LastColumn = 188;
static_assert(a4Layout.rightHalf + halfWidthColumns <= a4LastColumn, "the right half must fit the A4 page");
static_assert(a4Layout.rightHalf - a4Layout.leftHalf == letterLayout.rightHalf - letterLayout.leftHalf,
              "A4 keeps the gutter of letter");

// Any paper but A4 gets the letter layout.
inline constexpr SheetLayout layoutFor(PaperSize paper) { return paper == PaperSize::a4 ? a4Layout : letterLayout; }

}  // namespace folix
