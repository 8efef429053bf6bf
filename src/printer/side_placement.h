// What a side asks of the printer beyond its pages: where its halves stand,
// moved from the places the paper table gives them, and the marks printed
// on it. Every length is in inches on the landscape sheet, x from its left
// edge to the right and y from its top edge down, so that each printer
// language turns them into its own units.
#pragma once

#include <cmath>
#include <vector>

#include "printer/paper_table.h"
#include "printer/sheet_half.h"

namespace folix {

// A filled black rectangle: its top left corner and its size.
struct SheetRectangle {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const SheetRectangle&, const SheetRectangle&) = default;
};

struct SidePlacement {
  // How far the text of each half moves to the right (to the left when
  // negative), its header line and margins with it.
  double leftHalfShift = 0;
  double rightHalfShift = 0;
  // How far the text of both halves moves down (up when negative).
  double shiftDown = 0;
  // Printed on the side before its text.
  std::vector<SheetRectangle> marks;

  double shiftOf(SheetHalf half) const { return half == SheetHalf::left ? leftHalfShift : rightHalfShift; }
  // Whether the side prints as the paper table lays it out.
  bool unmoved() const { return leftHalfShift == 0 && rightHalfShift == 0 && shiftDown == 0; }
  friend bool operator==(const SidePlacement&, const SidePlacement&) = default;
};

// The places a moved half takes, in the units the PCL printer is given
// them: both printer languages round to these, so that a PDF page puts its
// text where the printer does.
namespace placement {

// Marks: PCL units of 1/300 in, which cursor positions and rectangle fill
// count in unless the stream chooses others.
inline constexpr double unitsPerInch = 300;
// Margins: columns of 1/600 in (0.04 mm, a horizontal motion index of
// 0.2/120 in), fine enough for creep in steps of 0.1 mm.
inline constexpr double marginUnitsPerInch = 600;
// Down: decipoints (1/720 in).
inline constexpr double decipointsPerInch = 720;
// The print's columns, 16.66 an inch, counted from the logical page's
// left edge, which lies this far from the sheet's.
inline constexpr double columnsPerInch = 16.66;
inline constexpr double logicalPageLeft = 0.19;
// Two lines of 5.45/48 in: where the logical page's rows and PCL's
// vertical positions start, from the sheet's top edge.
inline constexpr double topMargin = 2 * 5.45 / 48;

inline int units(double inches) { return static_cast<int>(std::lround(inches * unitsPerInch)); }
inline int decipoints(double inches) { return static_cast<int>(std::lround(inches * decipointsPerInch)); }

// The left margin of a half whose first column is first, moved by shift,
// in margin units from the logical page's left edge.
inline int halfLeftUnits(int first, double shift) {
  return static_cast<int>(std::lround((first / columnsPerInch + shift) * marginUnitsPerInch));
}

// The half's 81 columns in margin units, rounded down.
inline int halfWidthUnits() {
  return static_cast<int>(std::floor((halfColumns + 1) / columnsPerInch * marginUnitsPerInch));
}

}  // namespace placement

}  // namespace folix
