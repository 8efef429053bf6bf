// What binding asks of each side: the halves' moves, the marks, the pages
// exchanged, and the words for /C; built from the options' meaning in
// millimetres and the sheet's geometry, not from the code's constants.
#include "booklet/binding.h"

#include <gtest/gtest.h>

#include <vector>

#include "booklet/booklet_order.h"

namespace folix {
namespace {

constexpr double kMm = 1 / 25.4;  // inches
// Two rows of 5.45 / 48 in: where PCL's cursor positions start.
constexpr double kTopMargin = 2 * 5.45 / 48;

const PaperType& letter() { return layoutOf(PaperSize::letter); }

// Every side of a booklet in sections: each sheet's halves j x T toward
// the fold, j counted from the section's outermost sheet; the inner sides
// moved by the back offset as well, the outer sides not.
TEST(Binding, CreepStartsAgainInEverySectionAndTheOffsetMovesInnerSidesOnly) {
  JobOptions options;
  options.sectionSheets = 3;
  options.creepMillimetres = 0.1;
  options.backOffsetRight = 0.5;
  options.backOffsetDown = -1;
  // 7 sheets: sections of 3, 3 and 1.
  const int sheetInSection[] = {0, 1, 2, 0, 1, 2, 0};
  for (const BookletSide& side : bookletOrder(28, true, 3)) {
    SCOPED_TRACE("sheet " + std::to_string(side.sheet));
    const SidePlacement placement = sidePlacement(options, letter(), side);
    const double creep = sheetInSection[side.sheet - 1] * 0.1 * kMm;
    const bool inner = side.face == SheetFace::inner;
    EXPECT_NEAR(placement.leftHalfShift, creep + (inner ? 0.5 * kMm : 0), 1e-12);
    EXPECT_NEAR(placement.rightHalfShift, -creep + (inner ? 0.5 * kMm : 0), 1e-12);
    EXPECT_NEAR(placement.shiftDown, inner ? -1 * kMm : 0, 1e-12);
    EXPECT_TRUE(placement.marks.empty());
  }
  // Without the options every side stands where it always did.
  for (const BookletSide& side : bookletOrder(28, false, 3)) {
    EXPECT_EQ(sidePlacement(JobOptions{}, letter(), side), SidePlacement{});
  }
}

// Fold marks on every outer side, on the fold (5.5 in on letter), 5 mm
// long from the top margin down and up to 0.2 in from the bottom; a collation mark
// of 2 x 6 mm on the outer side of each section's first sheet, 2 mm under
// the top fold mark in the first section and 6 mm lower in each next one.
TEST(Binding, MarksOnTheFoldOfOuterSidesAndAStaircaseOfSections) {
  JobOptions options;
  options.marks = true;
  const auto fold = [](const SheetRectangle& r) { return r.x + r.width / 2; };
  for (const int sections : {0, 2}) {
    options.sectionSheets = sections;
    for (const BookletSide& side : bookletOrder(24, true, sections)) {
      SCOPED_TRACE("sheet " + std::to_string(side.sheet) + ", sections of " + std::to_string(sections));
      const std::vector<SheetRectangle> marks = sidePlacement(options, letter(), side).marks;
      if (side.face == SheetFace::inner) {
        EXPECT_TRUE(marks.empty());
        continue;
      }
      const bool opensSection = sections > 0 && side.sheet % 2 == 1;
      ASSERT_EQ(marks.size(), opensSection ? 3u : 2u);
      EXPECT_NEAR(fold(marks[0]), 5.5, 1e-9);
      EXPECT_NEAR(marks[0].y, kTopMargin, 1e-9);
      EXPECT_NEAR(marks[0].height, 5 * kMm, 1e-9);
      EXPECT_NEAR(fold(marks[1]), 5.5, 1e-9);
      EXPECT_NEAR(marks[1].y + marks[1].height, 8.5 - 0.2, 1e-9);
      if (!opensSection) continue;
      EXPECT_NEAR(fold(marks[2]), 5.5, 1e-9);
      EXPECT_NEAR(marks[2].width, 2 * kMm, 1e-9);
      EXPECT_NEAR(marks[2].height, 6 * kMm, 1e-9);
      EXPECT_NEAR(marks[2].y, kTopMargin + 7 * kMm + (side.section - 1) * 6 * kMm, 1e-9);
    }
  }
}

TEST(Binding, TheStaircaseStartsAgainAtTheTopOnceItReachesTheBottom) {
  JobOptions options;
  options.marks = true;
  options.sectionSheets = 1;
  // Between the fold marks, less 2 mm at each end: 8.5 - 0.2 - 0.2271 in,
  // less 2 x (5 + 2) mm, is 7.52 in, room for 31 steps of 6 mm.
  std::vector<double> tops;
  for (const BookletSide& side : bookletOrder(4 * 33, true, 1)) {
    if (side.face == SheetFace::outer) tops.push_back(sidePlacement(options, letter(), side).marks.at(2).y);
  }
  ASSERT_EQ(tops.size(), 33u);
  EXPECT_NEAR(tops[30], tops[0] + 30 * 6 * kMm, 1e-9);
  EXPECT_NEAR(tops[31], tops[0], 1e-9);
  EXPECT_NEAR(tops[32], tops[1], 1e-9);
}

// A side printed turned half round takes the offset the other way on its
// page, which puts it the same way on the sheet; an offset for such sides
// must fit both ways, and so must the creep beside it.
TEST(Binding, ATurnedSideTakesTheOffsetTheOtherWay) {
  JobOptions options;
  options.backOffsetRight = 0.5;
  options.backOffsetDown = -1;
  BookletSide inner;
  inner.face = SheetFace::inner;
  const SidePlacement upright = sidePlacement(options, letter(), inner);
  const SidePlacement turned = sidePlacement(options, letter(), inner, true);
  EXPECT_NEAR(turned.leftHalfShift, -upright.leftHalfShift, 1e-12);
  EXPECT_NEAR(turned.rightHalfShift, -upright.rightHalfShift, 1e-12);
  EXPECT_NEAR(turned.shiftDown, 1 * kMm, 1e-12);

  // A4 (see below): upright X from -8.34 to 8.99 mm, Y from -2.16 to 13.94;
  // both ways, -8.34 to 8.34 and -2.16 to 2.16.
  const PaperType& a4 = layoutOf(PaperSize::a4);
  options = JobOptions{};
  options.turnBack = true;
  options.backOffsetRight = 8.5;
  const std::vector<TextValue> refusal = bindingRefusal(options, a4, 8);
  ASSERT_EQ(refusal.size(), 2u);
  EXPECT_EQ(refusal[1], "On a4 X may be -8.34 to 8.34 mm, Y -2.16 to 2.16 mm");
  // With /X the printer turns the sheets itself, and nothing prints turned.
  options.duplex = true;
  EXPECT_TRUE(bindingRefusal(options, a4, 8).empty());
  // The creep beside an offset of 1 mm either way: 8.35 - 1 mm over 3
  // sheets.
  options.duplex = false;
  options.backOffsetRight = 1;
  options.sectionSheets = 4;
  options.creepMillimetres = 2.45;
  ASSERT_EQ(bindingRefusal(options, a4, 32).size(), 2u);
  EXPECT_EQ(bindingRefusal(options, a4, 32)[1], "Sections of 4 sheets allow a creep of at most 2.44 mm");
}

// The README's 18 pages in sections of 2 sheets, right to left.
TEST(Binding, RightToLeftExchangesEverySidesPages) {
  JobOptions options;
  options.rightToLeft = true;
  options.sectionSheets = 2;
  const struct {
    int left, right;
  } expected[] = {{1, 8}, {7, 2}, {3, 6}, {5, 4}, {9, 16}, {15, 10}, {11, 14}, {13, 12}, {17, 20}, {19, 18}};
  const std::vector<BookletSide> sides = bookletOrder(20, true, 2);
  ASSERT_EQ(sides.size(), std::size(expected));
  for (std::size_t s = 0; s < sides.size(); ++s) {
    const BookletSide bound = boundSide(options, sides[s]);
    EXPECT_EQ(bound.leftPage, expected[s].left) << "side " << s + 1;
    EXPECT_EQ(bound.rightPage, expected[s].right) << "side " << s + 1;
    EXPECT_EQ(boundSide(JobOptions{}, sides[s]), sides[s]);
  }
}

TEST(Binding, TheSummarySaysWhatIsInEffect) {
  JobOptions options;
  EXPECT_EQ(bindingSummary(options), "");
  options.creepMillimetres = 0.1;
  options.marks = true;
  options.rightToLeft = true;
  EXPECT_EQ(bindingSummary(options), "creep 0.1 mm a sheet; marks; right to left");
  options = JobOptions{};
  options.backOffsetRight = -0.25;
  options.backOffsetDown = 1;
  EXPECT_EQ(bindingSummary(options), "back offset -0.25,1 mm");
}

// A4: the fold at 5.845 in; the left half's text ends at 0.19 + 87 / 16.66
// in (9.00 mm from the fold once 2 mm are kept clear), the right half's
// starts at 0.19 + 101 / 16.66 in (8.35 mm). The left half starts at
// column 6 (9.15 mm right of the logical page's edge), the right one
// leaves 7 columns (10.67 mm) to the page's last. Down the sheet of 8.27
// in, row 0's baseline stands three quarters of a row of 5.45 / 48 in
// (2.16 mm) under the top margin, above which nothing goes, and the 66
// rows under the top margin of two rows leave 13.95 mm (68 rows, with a
// header line, 8.18 mm).
TEST(Binding, TheRefusalsNameWhatFits) {
  const PaperType& a4 = layoutOf(PaperSize::a4);
  JobOptions options;
  options.sectionSheets = 4;
  // 8.35 mm over the 3 sheets inside the outermost: 2.78 mm a sheet.
  options.creepMillimetres = 2.78;
  EXPECT_TRUE(bindingRefusal(options, a4, 32).empty());
  options.creepMillimetres = 2.79;
  const std::vector<TextValue> creep = bindingRefusal(options, a4, 32);
  ASSERT_EQ(creep.size(), 2u);
  EXPECT_EQ(creep[0], "--creep=2.79 brings the innermost sheet's text within 2 mm of the fold");
  EXPECT_EQ(creep[1], "Sections of 4 sheets allow a creep of at most 2.78 mm");
  // A booklet of 2 sheets has one inside the outermost, whatever /B says.
  EXPECT_TRUE(bindingRefusal(options, a4, 8).empty());
  // One sheet to a section never creeps.
  options.sectionSheets = 1;
  options.creepMillimetres = 5;
  EXPECT_TRUE(bindingRefusal(options, a4, 32).empty());

  // The back offset: toward the fold it stops 2 mm short of it, before the
  // page's edges; down the sheet, at its edges.
  const struct {
    double right, down;
    bool header;
    bool fits;
  } offsets[] = {
      {-8.34, 0, false, true}, {-8.35, 0, false, false}, {8.99, 0, false, true},      {9.0, 0, false, false},
      {0, -2.16, false, true}, {0, -2.17, false, false}, {0, 13.94, false, true},     {0, 13.95, false, false},
      {0, 8.18, true, true},   {0, 8.19, true, false},   {-8.34, 13.94, false, true},
  };
  for (const auto& o : offsets) {
    SCOPED_TRACE(std::to_string(o.right) + "," + std::to_string(o.down));
    options = JobOptions{};
    options.backOffsetRight = o.right;
    options.backOffsetDown = o.down;
    options.showPageNumbers = o.header;
    const std::vector<TextValue> refusal = bindingRefusal(options, a4, 8);
    EXPECT_EQ(refusal.empty(), o.fits);
    if (!o.fits && !o.header) {
      ASSERT_EQ(refusal.size(), 2u);
      EXPECT_EQ(refusal[1], "On a4 X may be -8.34 to 8.99 mm, Y -2.16 to 13.94 mm");
    }
  }
  // With an offset the creep has less room: 1 mm to the left moves the
  // inner sides' right half that much nearer the fold.
  options = JobOptions{};
  options.sectionSheets = 4;
  options.backOffsetRight = -1;
  options.creepMillimetres = 2.45;
  // The right half's 8.35 mm less 1 mm, over 3 sheets: 2.44 mm.
  ASSERT_EQ(bindingRefusal(options, a4, 32).size(), 2u);
  EXPECT_EQ(bindingRefusal(options, a4, 32)[1], "Sections of 4 sheets allow a creep of at most 2.44 mm");
}

}  // namespace
}  // namespace folix
