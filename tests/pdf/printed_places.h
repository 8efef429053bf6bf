// Where the PCL printer prints a booklet's cells, as measured on its sheet
// (landscape): column 0 at 0.19 in from the left edge, 16.66 columns an
// inch; rows 5.45/48 in apart, row 0's baseline 0.31 in from the top edge.
// In points (1/72 in) from the top left corner. The tests hold the PDF to
// these, within half a millimetre.
#pragma once

namespace folix::testing {

constexpr double kInch = 72;
constexpr double kHalfMillimetre = kInch / 25.4 / 2;
constexpr double kColumn = kInch / 16.66;
constexpr double kRow = kInch * 5.45 / 48;

inline double columnX(int column) { return 0.19 * kInch + column * kColumn; }
inline double rowBaseline(int row) { return 0.31 * kInch + row * kRow; }

}  // namespace folix::testing
