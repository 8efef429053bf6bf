#include "booklet/booklet_order.h"

#include <algorithm>
#include <iterator>

namespace folix {

namespace {

// Sheet k of a section whose pages are first to last, counted from its
// outermost sheet.
BookletSide outerSide(int first, int last, int k) {
  return {1, k, SheetFace::outer, last - 2 * k + 2, first + 2 * k - 2};
}
BookletSide innerSide(int first, int last, int k) {
  return {1, k, SheetFace::inner, first + 2 * k - 1, last - 2 * k + 1};
}

}  // namespace

std::vector<BookletSide> bookletOrder(int pageCount, bool duplex, int sectionSheets, SecondPassOrder secondPass) {
  const int sheets = pageCount / 4;
  const int perSection = sectionSheets > 0 ? sectionSheets : std::max(sheets, 1);

  // Both sides of every sheet of the job, in reading order.
  std::vector<BookletSide> outers;
  std::vector<BookletSide> inners;
  outers.reserve(static_cast<std::size_t>(sheets));
  inners.reserve(static_cast<std::size_t>(sheets));
  int section = 1;
  for (int firstSheet = 1; firstSheet <= sheets; firstSheet += perSection, ++section) {
    const int sectionSize = std::min(perSection, sheets - firstSheet + 1);
    const int first = 4 * (firstSheet - 1) + 1;
    const int last = first + 4 * sectionSize - 1;
    for (int k = 1; k <= sectionSize; ++k) {
      for (BookletSide side : {outerSide(first, last, k), innerSide(first, last, k)}) {
        side.sheet = firstSheet + k - 1;
        side.section = section;
        (side.face == SheetFace::outer ? outers : inners).push_back(side);
      }
    }
  }

  std::vector<BookletSide> sides;
  sides.reserve(static_cast<std::size_t>(sheets) * 2);
  if (duplex) {
    for (std::size_t k = 0; k < outers.size(); ++k) {
      sides.push_back(outers[k]);
      sides.push_back(inners[k]);
    }
    return sides;
  }
  sides = outers;
  if (secondPass == SecondPassOrder::reverse) std::reverse(inners.begin(), inners.end());
  for (BookletSide inner : inners) {
    inner.pass = 2;
    sides.push_back(inner);
  }
  return sides;
}

std::vector<BookletSide> onlySheets(const std::vector<BookletSide>& sides, const std::vector<SheetRange>& sheets) {
  if (sheets.empty()) return sides;
  std::vector<BookletSide> kept;
  std::copy_if(sides.begin(), sides.end(), std::back_inserter(kept), [&](const BookletSide& side) {
    return std::any_of(sheets.begin(), sheets.end(),
                       [&](const SheetRange& range) { return range.first <= side.sheet && side.sheet <= range.last; });
  });
  return kept;
}

int sheetBeyond(const std::vector<SheetRange>& sheets, int sheetCount) {
  int highest = 0;
  for (const SheetRange& range : sheets) highest = std::max(highest, range.last);
  return highest > sheetCount ? highest : 0;
}

}  // namespace folix
