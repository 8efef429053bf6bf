#include "booklet/booklet_order.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace folix {
namespace {

// One row of an order table: pass, left / right, sheet and side.
struct Row {
  int pass;
  int left;
  int right;
  int sheet;
  SheetFace face;
};

constexpr SheetFace outer = SheetFace::outer;
constexpr SheetFace inner = SheetFace::inner;

std::vector<BookletSide> sidesOf(const std::vector<Row>& rows) {
  std::vector<BookletSide> sides;
  for (const Row& r : rows) sides.push_back({r.pass, r.sheet, r.face, r.left, r.right});
  return sides;
}

std::string shown(const std::vector<BookletSide>& sides) {
  std::string text;
  for (const BookletSide& s : sides) {
    text += "[pass " + std::to_string(s.pass) + " sheet " + std::to_string(s.sheet) +
            (s.face == outer ? " outer " : " inner ") + std::to_string(s.leftPage) + "/" +
            std::to_string(s.rightPage) + "]";
  }
  return text;
}

TEST(BookletOrder, SidesInTheOrderThePrinterTakesThem) {
  const struct {
    int pageCount;
    bool duplex;
    std::vector<Row> rows;
  } cases[] = {
      {4, false, {{1, 4, 1, 1, outer}, {2, 2, 3, 1, inner}}},
      {4, true, {{1, 4, 1, 1, outer}, {1, 2, 3, 1, inner}}},
      {8, false, {{1, 8, 1, 1, outer}, {1, 6, 3, 2, outer}, {2, 4, 5, 2, inner}, {2, 2, 7, 1, inner}}},
      {8, true, {{1, 8, 1, 1, outer}, {1, 2, 7, 1, inner}, {1, 6, 3, 2, outer}, {1, 4, 5, 2, inner}}},
      {12,
       false,
       {{1, 12, 1, 1, outer},
        {1, 10, 3, 2, outer},
        {1, 8, 5, 3, outer},
        {2, 6, 7, 3, inner},
        {2, 4, 9, 2, inner},
        {2, 2, 11, 1, inner}}},
      {12,
       true,
       {{1, 12, 1, 1, outer},
        {1, 2, 11, 1, inner},
        {1, 10, 3, 2, outer},
        {1, 4, 9, 2, inner},
        {1, 8, 5, 3, outer},
        {1, 6, 7, 3, inner}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(bookletOrder(c.pageCount, c.duplex)), shown(sidesOf(c.rows)))
        << c.pageCount << " pages, duplex " << c.duplex;
  }
}

// Every booklet size: each page on exactly one half, even pages on the
// left, the two pages of a side adding up to the count + 1, every sheet's
// two sides once, and without duplex the second pass starting on the sheet
// whose outer side went last.
TEST(BookletOrder, EveryPageOnceOnEverySize) {
  for (int pageCount = 4; pageCount <= 512; pageCount += 4) {
    SCOPED_TRACE(pageCount);
    for (const bool duplex : {false, true}) {
      const std::vector<BookletSide> sides = bookletOrder(pageCount, duplex);
      ASSERT_EQ(static_cast<int>(sides.size()), pageCount / 2);
      std::set<int> pages;
      std::set<std::pair<int, SheetFace>> faces;
      for (const BookletSide& side : sides) {
        EXPECT_EQ(side.leftPage % 2, 0);
        EXPECT_EQ(side.leftPage + side.rightPage, pageCount + 1);
        pages.insert(side.leftPage);
        pages.insert(side.rightPage);
        faces.insert({side.sheet, side.face});
        EXPECT_EQ(side.pass, duplex ? 1 : (side.face == outer ? 1 : 2));
      }
      EXPECT_EQ(static_cast<int>(pages.size()), pageCount);
      EXPECT_EQ(*pages.begin(), 1);
      EXPECT_EQ(*pages.rbegin(), pageCount);
      EXPECT_EQ(static_cast<int>(faces.size()), pageCount / 2);
      if (!duplex) {
        const BookletSide& lastOuter = sides[static_cast<std::size_t>(pageCount / 4 - 1)];
        const BookletSide& firstInner = sides[static_cast<std::size_t>(pageCount / 4)];
        EXPECT_EQ(firstInner.sheet, lastOuter.sheet);
        EXPECT_EQ(firstInner.rightPage, pageCount / 2 + 1);
        EXPECT_EQ(firstInner.leftPage, pageCount / 2);
      }
    }
  }
}

}  // namespace
}  // namespace folix
