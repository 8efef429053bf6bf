#include "booklet/binding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "pagination/page_table.h"

namespace folix {

namespace {

constexpr double millimetresPerInch = 25.4;
constexpr double rowPitch = 5.45 / 48;
// A row's baseline lies three quarters of a row below its top.
constexpr double baselineFraction = 0.75;

double inches(double millimetres) { return millimetres / millimetresPerInch; }

// Fold marks: short lines on the fold at the top and the bottom of the
// printable area: down from the top margin, where PCL's cursor positions
// start (nothing is placed above it), and up to a fifth of an inch from
// the bottom edge, which a printer leaves blank. 0.01 in (three PCL units)
// wide, a line a printer draws whole.
constexpr double bottomEdge = 0.2;
constexpr double foldMarkLength = 5 / millimetresPerInch;
constexpr double foldMarkWidth = 3 / placement::unitsPerInch;
// Collation marks: 2 x 6 mm, a step of their own height lower in each
// section, between the fold marks.
constexpr double collationWidth = 2 / millimetresPerInch;
constexpr double collationHeight = 6 / millimetresPerInch;
constexpr double collationGap = 2 / millimetresPerInch;

// The sheets of the booklet's largest section.
int largestSection(const JobOptions& options, int bookletPages) {
  const int sheets = bookletPages / 4;
  return options.sectionSheets > 0 ? std::min(options.sectionSheets, sheets) : sheets;
}

// The sheet's place in its section: 0 for the outermost.
int sheetInSection(const JobOptions& options, const BookletSide& side) {
  return options.sectionSheets > 0 ? (side.sheet - 1) % options.sectionSheets : side.sheet - 1;
}

double fold(const PaperType& paper) { return paper.widthInches / 2; }

double columnEdge(int column) { return placement::logicalPageLeft + column / placement::columnsPerInch; }

void addMarks(const PaperType& paper, const BookletSide& side, int sheetIndex, bool sections,
              std::vector<SheetRectangle>& marks) {
  if (side.face != SheetFace::outer) return;
  const double x = fold(paper) - foldMarkWidth / 2;
  marks.push_back({x, placement::topMargin, foldMarkWidth, foldMarkLength});
  marks.push_back({x, paper.heightInches - bottomEdge - foldMarkLength, foldMarkWidth, foldMarkLength});
  if (!sections || sheetIndex != 0) return;
  // The staircase starts again at the top once it has reached the bottom.
  const double top = placement::topMargin + foldMarkLength + collationGap;
  const double bottom = paper.heightInches - bottomEdge - foldMarkLength - collationGap;
  const int steps = std::max(1, static_cast<int>((bottom - top) / collationHeight));
  const int step = (side.section - 1) % steps;
  marks.push_back({fold(paper) - collationWidth / 2, top + step * collationHeight, collationWidth, collationHeight});
}

// The room between each half's text and the fold, less the clearance.
struct FoldRoom {
  double left;
  double right;
};
FoldRoom foldRoom(const PaperType& paper) {
  const double clearance = inches(foldClearanceMillimetres);
  return {fold(paper) - columnEdge(paper.leftHalf + halfColumns + 1) - clearance,
          columnEdge(paper.rightHalf) - fold(paper) - clearance};
}

TextValue millimetres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(value * 100) / 100 + 0.0);
  return text;
}

// Rounded toward zero to hundredths, so that the figure named is allowed.
TextValue hundredthsWithin(double value) { return millimetres(std::trunc(value * 100 + 1e-9) / 100); }

}  // namespace

BookletSide boundSide(const JobOptions& options, BookletSide side) {
  if (options.rightToLeft) std::swap(side.leftPage, side.rightPage);
  return side;
}

SidePlacement sidePlacement(const JobOptions& options, const PaperType& paper, const BookletSide& side,
                            bool upsideDown) {
  SidePlacement placement;
  const int sheetIndex = sheetInSection(options, side);
  const double creep = sheetIndex * inches(options.creepMillimetres);
  placement.leftHalfShift = creep;
  placement.rightHalfShift = -creep;
  if (side.face == SheetFace::inner) {
    // The offset mends the printer's registration, which is the sheet's:
    // on a page turned half round it moves the other way.
    const double turned = upsideDown ? -1 : 1;
    placement.leftHalfShift += turned * inches(options.backOffsetRight);
    placement.rightHalfShift += turned * inches(options.backOffsetRight);
    placement.shiftDown = turned * inches(options.backOffsetDown);
  }
  if (options.marks) addMarks(paper, side, sheetIndex, options.sectionSheets > 0, placement.marks);
  return placement;
}

std::vector<TextValue> bindingRefusal(const JobOptions& options, const PaperType& paper, int bookletPages) {
  const double x = inches(options.backOffsetRight);
  const double y = inches(options.backOffsetDown);
  // Across, the text stays on the logical page and clear of the fold;
  // down, between the top margin and the sheet's bottom edge.
  const double mostLeft = -columnEdge(paper.leftHalf) + placement::logicalPageLeft;
  const double mostRight = columnEdge(paper.lastColumn + 1) - columnEdge(paper.rightHalf + halfColumns + 1);
  const FoldRoom room = foldRoom(paper);
  double towardFoldRight = std::min(mostRight, room.left);
  double towardFoldLeft = std::max(mostLeft, -room.right);
  const int lastRow = options.headerEnabled() ? linesPerPage + 1 : linesPerPage - 1;
  // Row 0's baseline may rise to the top margin, no higher: PCL moves the
  // cursor no further up. The last row's line stays on the sheet.
  double mostUp = -baselineFraction * rowPitch;
  const double lastBottom = placement::topMargin + (lastRow + 1) * rowPitch;
  double mostDown = paper.heightInches - lastBottom;
  // Inner sides that print turned half round (--turn-back in two passes; a
  // PDF file is not turned) move the other way on their pages: the offset
  // must fit both ways.
  const bool eitherWay = options.turnBack && !options.duplex;
  if (eitherWay) {
    towardFoldRight = std::min(towardFoldRight, -towardFoldLeft);
    towardFoldLeft = -towardFoldRight;
    mostDown = std::min(mostDown, -mostUp);
    mostUp = -mostDown;
  }
  if (x < towardFoldLeft - 1e-9 || x > towardFoldRight + 1e-9 || y < mostUp - 1e-9 || y > mostDown + 1e-9) {
    return {"--back-offset=" + millimetres(options.backOffsetRight) + "," + millimetres(options.backOffsetDown) +
                " moves the inner sides' text off the printable area",
            "On " + TextValue(paper.name) + " X may be " + hundredthsWithin(towardFoldLeft * millimetresPerInch) +
                " to " + hundredthsWithin(towardFoldRight * millimetresPerInch) + " mm, Y " +
                hundredthsWithin(mostUp * millimetresPerInch) + " to " +
                hundredthsWithin(mostDown * millimetresPerInch) + " mm"};
  }
  const int innermost = largestSection(options, bookletPages) - 1;
  if (innermost <= 0 || options.creepMillimetres <= 0) return {};
  // The outer sides move by the creep alone, the inner ones by the offset
  // as well.
  const double towardLeftHalf = eitherWay ? std::abs(x) : std::max(x, 0.0);
  const double towardRightHalf = eitherWay ? std::abs(x) : std::max(-x, 0.0);
  const double allowed = std::min(room.left - towardLeftHalf, room.right - towardRightHalf) / innermost;
  if (inches(options.creepMillimetres) <= allowed + 1e-9) return {};
  return {"--creep=" + millimetres(options.creepMillimetres) + " brings the innermost sheet's text within " +
              millimetres(foldClearanceMillimetres) + " mm of the fold",
          "Sections of " + TextValue(std::to_string(innermost + 1)) + " sheets allow a creep of at most " +
              hundredthsWithin(std::max(allowed, 0.0) * millimetresPerInch) + " mm"};
}

TextValue bindingSummary(const JobOptions& options) {
  TextValue summary;
  const auto add = [&summary](const TextValue& item) { summary += (summary.empty() ? "" : "; ") + item; };
  if (options.creepMillimetres > 0) add("creep " + millimetres(options.creepMillimetres) + " mm a sheet");
  if (options.marks) add("marks");
  if (options.rightToLeft) add("right to left");
  if (options.backOffsetRight != 0 || options.backOffsetDown != 0) {
    add("back offset " + millimetres(options.backOffsetRight) + "," + millimetres(options.backOffsetDown) + " mm");
  }
  return summary;
}

}  // namespace folix
