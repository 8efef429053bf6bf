// Where a booklet's text stands on a side drawn as a PDF page: the places
// of the PCL printer's compressed print (pcl5_commands.h) as measured on
// its sheet, in points (1/72 in) from the page's top left corner.
#pragma once

#include <cmath>

#include "printer/paper_table.h"

namespace folix::pdf {

inline constexpr double pointsPerInch = 72;
// 16.66 characters an inch.
inline constexpr double columnWidth = pointsPerInch / 16.66;
// Line spacing 5.45/48 in.
inline constexpr double rowPitch = pointsPerInch * 5.45 / 48;
// Column 0 of the landscape logical page.
inline constexpr double firstColumnLeft = pointsPerInch * 0.19;
// The top margin of two lines, and a baseline three quarters of a line
// below the top of its line: row 0's baseline lies 0.31 in down.
inline constexpr double firstBaseline = rowPitch * (2 + 0.75);

inline double columnLeft(int column) { return firstColumnLeft + column * columnWidth; }
inline double baselineOf(int row) { return firstBaseline + row * rowPitch; }

// The landscape sheet. Letter is 11 x 8.5 in, A4 297 x 210 mm; any other
// paper prints the letter layout.
struct SheetSize {
  double width;
  double height;
};
inline SheetSize sheetSize(PaperSize paper) {
  if (paper == PaperSize::a4) return {297 * pointsPerInch / 25.4, 210 * pointsPerInch / 25.4};
  return {11 * pointsPerInch, 8.5 * pointsPerInch};
}

// The last row whose baseline is still on the sheet: below it the printer
// would eject the side and go on on a fresh sheet (row 72 on letter, 70 on
// A4).
inline int lastRow(PaperSize paper) {
  return static_cast<int>(std::floor((sheetSize(paper).height - firstBaseline) / rowPitch));
}

}  // namespace folix::pdf
