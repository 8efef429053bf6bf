// Which pages go on which sheet side, and in what order the sides are sent.
#pragma once

#include <vector>

namespace folix {

// Folded down the middle, a sheet has an outer side and an inner side.
enum class SheetFace { outer, inner };

// One side as it is sent: two pages, the left half's even and the right
// half's odd, adding up to the page count + 1.
struct BookletSide {
  int pass = 1;   // 1, or 2 for the sides sent after the paper is reinserted
  int sheet = 1;  // 1 is the outermost sheet
  SheetFace face = SheetFace::outer;
  int leftPage = 0;
  int rightPage = 0;

  friend bool operator==(const BookletSide&, const BookletSide&) = default;
};

// The sides of a booklet of pageCount pages (a multiple of 4, at least 4)
// in the order the printer must receive them. With duplex the printer turns
// each sheet itself: one pass, sheet by sheet, each sheet's outer side
// before its inner side. Without, pass 1 sends the outer sides from the
// outermost sheet inwards and pass 2 the inner sides from the innermost
// sheet outwards, as the turned stack comes back into the printer.
std::vector<BookletSide> bookletOrder(int pageCount, bool duplex);

}  // namespace folix
