#include "booklet/booklet_order.h"

namespace folix {

namespace {

// Sheet k of a booklet of p pages, counted from the outermost.
BookletSide outerSide(int p, int k, int pass) { return {pass, k, SheetFace::outer, p - 2 * k + 2, 2 * k - 1}; }
BookletSide innerSide(int p, int k, int pass) { return {pass, k, SheetFace::inner, 2 * k, p - 2 * k + 1}; }

}  // namespace

std::vector<BookletSide> bookletOrder(int pageCount, bool duplex) {
  const int sheets = pageCount / 4;
  std::vector<BookletSide> sides;
  sides.reserve(static_cast<std::size_t>(sheets) * 2);
  if (duplex) {
    for (int k = 1; k <= sheets; ++k) {
      sides.push_back(outerSide(pageCount, k, 1));
      sides.push_back(innerSide(pageCount, k, 1));
    }
    return sides;
  }
  for (int k = 1; k <= sheets; ++k) sides.push_back(outerSide(pageCount, k, 1));
  for (int k = sheets; k >= 1; --k) sides.push_back(innerSide(pageCount, k, 2));
  return sides;
}

}  // namespace folix
