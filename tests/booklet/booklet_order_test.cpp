#include "booklet/booklet_order.h"

#include <algorithm>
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
            (s.face == outer ? " outer " : " inner ") + std::to_string(s.leftPage) + "/" + std::to_string(s.rightPage) +
            "]";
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

namespace folix {
namespace {

// One row of a sectioned order table: pass, left / right, sheet of the job,
// side and section.
struct SectionRow {
  int pass;
  int left;
  int right;
  int sheet;
  SheetFace face;
  int section;
};

std::string shownWithSections(const std::vector<BookletSide>& sides) {
  std::string text;
  for (const BookletSide& s : sides) {
    text += "[pass " + std::to_string(s.pass) + " section " + std::to_string(s.section) + " sheet " +
            std::to_string(s.sheet) + (s.face == SheetFace::outer ? " outer " : " inner ") +
            std::to_string(s.leftPage) + "/" + std::to_string(s.rightPage) + "]";
  }
  return text;
}

std::string shownWithSections(const std::vector<SectionRow>& rows) {
  std::vector<BookletSide> sides;
  for (const SectionRow& r : rows) sides.push_back({r.pass, r.sheet, r.face, r.left, r.right, r.section});
  return shownWithSections(sides);
}

TEST(BookletOrder, SectionsFoldOnTheirOwnAndNumberOn) {
  constexpr SheetFace o = SheetFace::outer;
  constexpr SheetFace i = SheetFace::inner;
  const struct {
    int pageCount;
    bool duplex;
    int sectionSheets;
    std::vector<SectionRow> rows;
  } cases[] = {
      // One section as large as the booklet, or larger, is the booklet.
      {8, false, 2, {{1, 8, 1, 1, o, 1}, {1, 6, 3, 2, o, 1}, {2, 4, 5, 2, i, 1}, {2, 2, 7, 1, i, 1}}},
      {8, true, 32, {{1, 8, 1, 1, o, 1}, {1, 2, 7, 1, i, 1}, {1, 6, 3, 2, o, 1}, {1, 4, 5, 2, i, 1}}},
      {12,
       true,
       3,
       {{1, 12, 1, 1, o, 1},
        {1, 2, 11, 1, i, 1},
        {1, 10, 3, 2, o, 1},
        {1, 4, 9, 2, i, 1},
        {1, 8, 5, 3, o, 1},
        {1, 6, 7, 3, i, 1}}},
      // Two sections of 2 sheets and 1 sheet: pages 1 to 8 and 9 to 12.
      {12,
       true,
       2,
       {{1, 8, 1, 1, o, 1},
        {1, 2, 7, 1, i, 1},
        {1, 6, 3, 2, o, 1},
        {1, 4, 5, 2, i, 1},
        {1, 12, 9, 3, o, 2},
        {1, 10, 11, 3, i, 2}}},
      {12,
       false,
       2,
       {{1, 8, 1, 1, o, 1},
        {1, 6, 3, 2, o, 1},
        {1, 12, 9, 3, o, 2},
        {2, 10, 11, 3, i, 2},
        {2, 4, 5, 2, i, 1},
        {2, 2, 7, 1, i, 1}}},
      // Three sections of 2, 2 and 1 sheets: pages 1-8, 9-16, 17-20.
      {20,
       true,
       2,
       {{1, 8, 1, 1, o, 1},
        {1, 2, 7, 1, i, 1},
        {1, 6, 3, 2, o, 1},
        {1, 4, 5, 2, i, 1},
        {1, 16, 9, 3, o, 2},
        {1, 10, 15, 3, i, 2},
        {1, 14, 11, 4, o, 2},
        {1, 12, 13, 4, i, 2},
        {1, 20, 17, 5, o, 3},
        {1, 18, 19, 5, i, 3}}},
      {20,
       false,
       2,
       {{1, 8, 1, 1, o, 1},
        {1, 6, 3, 2, o, 1},
        {1, 16, 9, 3, o, 2},
        {1, 14, 11, 4, o, 2},
        {1, 20, 17, 5, o, 3},
        {2, 18, 19, 5, i, 3},
        {2, 12, 13, 4, i, 2},
        {2, 10, 15, 3, i, 2},
        {2, 4, 5, 2, i, 1},
        {2, 2, 7, 1, i, 1}}},
      // Sections of 3 sheets: 12 pages, then a short one of 2 sheets.
      {20,
       true,
       3,
       {{1, 12, 1, 1, o, 1},
        {1, 2, 11, 1, i, 1},
        {1, 10, 3, 2, o, 1},
        {1, 4, 9, 2, i, 1},
        {1, 8, 5, 3, o, 1},
        {1, 6, 7, 3, i, 1},
        {1, 20, 13, 4, o, 2},
        {1, 14, 19, 4, i, 2},
        {1, 18, 15, 5, o, 2},
        {1, 16, 17, 5, i, 2}}},
      // Sections of one sheet each: every sheet is a folded leaf of 4 pages.
      {12,
       false,
       1,
       {{1, 4, 1, 1, o, 1},
        {1, 8, 5, 2, o, 2},
        {1, 12, 9, 3, o, 3},
        {2, 10, 11, 3, i, 3},
        {2, 6, 7, 2, i, 2},
        {2, 2, 3, 1, i, 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownWithSections(bookletOrder(c.pageCount, c.duplex, c.sectionSheets)), shownWithSections(c.rows))
        << c.pageCount << " pages, duplex " << c.duplex << ", sections of " << c.sectionSheets;
  }
}

// Every size and section size: each page once; every section but the last
// of exactly the sheets asked for, the last of at most that many; the two
// pages of a side adding up to the section's first + last page; pass 1 the
// outer sides in sheet order and pass 2 the inner sides in reverse sheet
// order; and sections that cover the whole job giving the one-section
// order.
TEST(BookletOrder, EveryPageOnceInEverySectionSize) {
  for (int pageCount = 4; pageCount <= 512; pageCount += 4) {
    for (int sectionSheets = 1; sectionSheets <= 32; ++sectionSheets) {
      for (const bool duplex : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << pageCount << " pages, sections of " << sectionSheets << ", duplex " << duplex);
        const std::vector<BookletSide> sides = bookletOrder(pageCount, duplex, sectionSheets);
        ASSERT_EQ(static_cast<int>(sides.size()), pageCount / 2);
        const int sheets = pageCount / 4;
        const int sections = (sheets + sectionSheets - 1) / sectionSheets;
        std::set<int> pages;
        int lastOuterSheet = 0;
        int lastInnerSheet = sheets + 1;
        for (std::size_t n = 0; n < sides.size(); ++n) {
          const BookletSide& side = sides[n];
          const int section = (side.sheet - 1) / sectionSheets + 1;
          EXPECT_EQ(side.section, section);
          const int first = (section - 1) * sectionSheets * 4 + 1;
          const int last = std::min(section * sectionSheets * 4, pageCount);
          EXPECT_EQ(side.leftPage + side.rightPage, first + last);
          EXPECT_EQ(side.leftPage % 2, 0);
          EXPECT_GE(side.rightPage, first);
          EXPECT_LE(side.leftPage, last);
          pages.insert(side.leftPage);
          pages.insert(side.rightPage);
          if (duplex) {
            EXPECT_EQ(side.pass, 1);
            EXPECT_EQ(side.sheet, static_cast<int>(n / 2) + 1);
            EXPECT_EQ(side.face, n % 2 == 0 ? SheetFace::outer : SheetFace::inner);
          } else if (side.face == SheetFace::outer) {
            EXPECT_EQ(side.pass, 1);
            EXPECT_EQ(side.sheet, ++lastOuterSheet);
          } else {
            EXPECT_EQ(side.pass, 2);
            EXPECT_EQ(side.sheet, --lastInnerSheet);
          }
        }
        EXPECT_EQ(static_cast<int>(pages.size()), pageCount);
        EXPECT_EQ(*pages.begin(), 1);
        EXPECT_EQ(*pages.rbegin(), pageCount);
        EXPECT_EQ(sides.back().section, duplex ? sections : 1);
        if (sectionSheets >= sheets) {
          EXPECT_EQ(sides, bookletOrder(pageCount, duplex));
        }
      }
    }
  }
}

}  // namespace
}  // namespace folix
