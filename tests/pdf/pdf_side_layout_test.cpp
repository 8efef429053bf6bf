// Where each byte of a half lands on a PDF side: the cells of the PCL
// printer's compressed print, column by column and row by row, as the PCL
// stream of the same bytes prints them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printed_places.h"
#include "printer/pdf_side_layout.h"

namespace folix::testing {
namespace {

// Today's halves: columns 0-80 and 95-175 on letter, 6-86 and 101-181 on A4.
constexpr int kLetterLeft = 0, kLetterRight = 95, kA4Left = 6, kA4Right = 101;

struct Cell {
  int column;
  int row;
  std::string text;
  int cells = 1;
};

// The cells of text from column on in row, one character each.
std::vector<Cell> run(int column, int row, const std::string& text) {
  std::vector<Cell> cells;
  for (const char c : text) cells.push_back({column++, row, std::string(1, c)});
  return cells;
}

std::vector<Cell> operator+(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void expectCells(const PdfSideLayout& layout, const std::vector<Cell>& expected) {
  render::Page page;
  page.cells.resize(3);  // a page drawn before, refilled
  layout.side().fill(&page);
  ASSERT_EQ(page.cells.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const render::CellText& got = page.cells[i];
    const Cell& want = expected[i];
    SCOPED_TRACE("cell " + std::to_string(i) + " \"" + want.text + "\"");
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.cells, want.cells);
    // The columns to a hundredth of a point, the rows to half a millimetre.
    EXPECT_NEAR(got.x, columnX(want.column), 0.01);
    EXPECT_NEAR(got.baseline, rowBaseline(want.row), kHalfMillimetre);
    EXPECT_NEAR(got.cellWidth, kColumn, 1e-9);
  }
}

PrintSetup setupOf(bool wrap, bool bareLineFeeds, bool utf8, PaperSize paper = PaperSize::letter) {
  PrintSetup setup;
  setup.paper = paper;
  setup.wrapLines = wrap;
  setup.bareLineFeeds = bareLineFeeds;
  setup.utf8Text = utf8;
  return setup;
}

struct HalfCase {
  const char* what;
  PrintSetup setup;
  SheetHalf half;
  std::vector<std::string> pieces;  // the page's bytes as they come
  std::vector<Cell> expected;
};

TEST(PdfSideLayout, EveryByteLandsWhereThePrinterPutsIt) {
  const std::string x85(85, 'x');
  const std::string a80(80, 'a');
  const HalfCase cases[] = {
      {"CR LF lines on the left half",
       setupOf(false, false, false),
       SheetHalf::left,
       {"ab\r\ncd\r\n"},
       run(0, 0, "ab") + run(0, 1, "cd")},
      {"the same on the right half",
       setupOf(false, false, false),
       SheetHalf::right,
       {"ab\r\ncd\r\n"},
       run(kLetterRight, 0, "ab") + run(kLetterRight, 1, "cd")},
      {"a bare line feed keeps the column",
       setupOf(false, false, false),
       SheetHalf::left,
       {"ab\ncd"},
       run(0, 0, "ab") + run(2, 1, "cd")},
      {"with Unix line ends a line feed returns too",
       setupOf(false, true, false),
       SheetHalf::left,
       {"ab\ncd\n"},
       run(0, 0, "ab") + run(0, 1, "cd")},
      {"a blank is a glyph of a cell of its own",
       setupOf(false, false, false),
       SheetHalf::left,
       {"a b \b "},
       run(0, 0, "a b ")},
      {"a glyph struck on a blank takes its place",
       setupOf(false, false, false),
       SheetHalf::left,
       {"a  b\rxyz"},
       run(0, 0, "ayzb") + run(0, 0, "x")},
      {"tabs to the next multiple of 8",
       setupOf(false, false, false),
       SheetHalf::left,
       {"a\tb\r\nabcdefghi\tj"},
       run(0, 0, "a       b") + run(0, 1, "abcdefghi       j")},
      {"a colour sequence takes no column",
       setupOf(false, false, false),
       SheetHalf::left,
       {"\x1B[1;31mred\x1B[0m x"},
       run(0, 0, "red x")},
      {"a colour sequence cut between pieces",
       setupOf(false, false, false),
       SheetHalf::left,
       {"ab\x1B", "[3", "2mcd"},
       run(0, 0, "abcd")},
      {"a carriage return overprints from the left margin",
       setupOf(false, false, false),
       SheetHalf::right,
       {"abc\rxy"},
       run(kLetterRight, 0, "abc") + run(kLetterRight, 0, "xy")},
      {"a backspace overprints, never past the left margin",
       setupOf(false, false, false),
       SheetHalf::left,
       {"_\bA\b\b\bc"},
       run(0, 0, "_") + run(0, 0, "A") + run(0, 0, "c")},
      {"the same glyph struck twice is drawn once",
       setupOf(false, false, false),
       SheetHalf::left,
       {"B\bB\bB"},
       run(0, 0, "B")},
      {"a cell takes four glyphs at most",
       setupOf(false, false, false),
       SheetHalf::left,
       {"A\bB\bC\bD\bE\bF"},
       run(0, 0, "A") + run(0, 0, "B") + run(0, 0, "C") + run(0, 0, "D")},
      {"without /W a line is cut at the half's right margin",
       setupOf(false, false, false),
       SheetHalf::right,
       {x85 + "\r\nz"},
       run(kLetterRight, 0, std::string(81, 'x')) + run(kLetterRight, 1, "z")},
      {"a cut line's cursor stays at the margin",
       setupOf(false, false, false),
       SheetHalf::left,
       {std::string(81, 'x') + "QQ\bR"},
       run(0, 0, std::string(81, 'x')) + run(80, 0, "R")},
      {"with /W the printer wraps after 81 columns",
       setupOf(true, false, false),
       SheetHalf::left,
       {x85},
       run(0, 0, std::string(81, 'x')) + run(0, 1, "xxxx")},
      {"the blanks of a tab wrap too",
       setupOf(true, false, false),
       SheetHalf::left,
       {a80 + "\ty"},
       run(0, 0, a80 + " ") + run(0, 1, "       y")},
      {"other control bytes print nothing and take no column",
       setupOf(false, false, false),
       SheetHalf::left,
       {std::string("a\x07"
                    "b\x00"
                    "c\x7F"
                    "d",
                    8)},
       run(0, 0, "abcd")},
      {"code page 437 bytes",
       setupOf(false, false, false),
       SheetHalf::left,
       {"caf\x82 \xC4\xB3"},
       run(0, 0, "caf") + std::vector<Cell>{{3, 0, "é"}, {4, 0, " "}, {5, 0, "─"}, {6, 0, "│"}}},
      {"UTF-8 accents, euro, dash",
       setupOf(false, false, true),
       SheetHalf::left,
       {"é€—x"},
       std::vector<Cell>{{0, 0, "é"}, {1, 0, "€"}, {2, 0, "—"}} + run(3, 0, "x")},
      {"a character cut between pieces",
       setupOf(false, false, true),
       SheetHalf::left,
       {"a\xC3",
        "\xA9"
        "b"},
       run(0, 0, "a") + std::vector<Cell>{{1, 0, "é"}} + run(2, 0, "b")},
      {"wide characters take two cells",
       setupOf(false, false, true),
       SheetHalf::left,
       {"日本a"},
       std::vector<Cell>{{0, 0, "日", 2}, {2, 0, "本", 2}} + run(4, 0, "a")},
      // Each keeps the columns of its parts, as the PCL stream prints
      // them: "? " for each emoji of the family, "?" for each half
      // of the flag.
      {"emoji, a family and a flag are one cluster each",
       setupOf(false, false, true),
       SheetHalf::left,
       {"😀👨\u200D👩\u200D👧🇫🇷x"},
       std::vector<Cell>{{0, 0, "😀", 2}, {2, 0, "👨\u200D👩\u200D👧", 6}, {8, 0, "🇫🇷", 2}} + run(10, 0, "x")},
      {"a stand-in's columns, the byte-order mark and zero-width characters none, C1 controls left out",
       setupOf(false, false, true),
       SheetHalf::left,
       {"\uFEFF\u2190a\u200Bb\u00C2\u0085c"},
       std::vector<Cell>{{0, 0, "\u2190", 2}} + run(2, 0, "ab") + std::vector<Cell>{{4, 0, "\u00C2"}} + run(5, 0, "c")},
      {"a combining mark joins its letter",
       setupOf(false, false, true),
       SheetHalf::left,
       {"e\u0301x"},
       std::vector<Cell>{{0, 0, "e\u0301"}} + run(1, 0, "x")},
      {"a wide character that does not fit is cut",
       setupOf(false, false, true),
       SheetHalf::left,
       {a80 + "日"},
       run(0, 0, a80)},
      {"or wrapped with /W",
       setupOf(true, false, true),
       SheetHalf::left,
       {a80 + "日"},
       run(0, 0, a80) + std::vector<Cell>{{0, 1, "日", 2}}},
      {"a cluster keeps its first 64 bytes",
       setupOf(false, false, true),
       SheetHalf::left,
       {"e" +
        [] {
          std::string marks;
          for (int i = 0; i < 40; ++i) marks += "\u0301";
          return marks;
        }() +
        "x"},
       std::vector<Cell>{{0, 0,
                          "e" +
                              [] {
                                std::string marks;
                                for (int i = 0; i < 31; ++i) marks += "\u0301";
                                return marks;
                              }()}} +
           run(1, 0, "x")},
      // Its bytes are stray, a "?" each, as the PCL stream prints them.
      {"a character cut short at the page's end",
       setupOf(false, false, true),
       SheetHalf::left,
       {"a\xE2\x82"},
       run(0, 0, "a??")},
      {"rows below the sheet do not print",
       setupOf(false, true, false),
       SheetHalf::left,
       {std::string(72, '\n') + "last\nbelow"},
       run(0, 72, "last")},
  };
  for (const HalfCase& c : cases) {
    SCOPED_TRACE(c.what);
    PdfSideLayout layout(c.setup);
    layout.startSide();
    layout.startHalf(c.half);
    for (const std::string& piece : c.pieces) layout.text(piece);
    layout.endHalf();
    expectCells(layout, c.expected);
  }
}

TEST(PdfSideLayout, AHeaderLineAndTwoRowsDown) {
  PdfSideLayout layout(setupOf(false, false, false));
  layout.startSide();
  layout.startHalf(SheetHalf::right);
  layout.headerLine(std::string(73, ' ') + "Page 1 ");
  layout.text("text");
  layout.endHalf();
  expectCells(layout, run(kLetterRight, 0, std::string(73, ' ') + "Page 1 ") + run(kLetterRight, 2, "text"));
}

TEST(PdfSideLayout, BothHalvesOnOneSideOfThePapersSize) {
  const struct {
    PaperSize paper;
    double width, height;
    int left, right, lastRow;
  } papers[] = {
      {PaperSize::letter, 11 * kInch, 8.5 * kInch, kLetterLeft, kLetterRight, 72},
      {PaperSize::other, 11 * kInch, 8.5 * kInch, kLetterLeft, kLetterRight, 72},
      {PaperSize::a4, 297 * kInch / 25.4, 210 * kInch / 25.4, kA4Left, kA4Right, 70},
  };
  for (const auto& p : papers) {
    SCOPED_TRACE(p.width);
    PdfSideLayout layout(setupOf(false, true, false, p.paper));
    layout.startSide();
    // The right half first, as the print run sends a side.
    layout.startHalf(SheetHalf::right);
    layout.text("odd\n" + std::string(static_cast<std::size_t>(p.lastRow) - 1, '\n') + "r\nx");
    layout.endHalf();
    layout.startHalf(SheetHalf::left);
    layout.text("even");
    layout.endHalf();
    render::Page page;
    page.width = 1;
    page.upsideDown = true;
    layout.side().fill(&page);
    EXPECT_NEAR(page.width, p.width, 0.01);
    EXPECT_NEAR(page.height, p.height, 0.01);
    EXPECT_FALSE(page.upsideDown);
    expectCells(layout, run(p.right, 0, "odd") + run(p.right, p.lastRow, "r") + run(p.left, 0, "even"));

    // The side taken, the next one starts empty.
    EXPECT_EQ(layout.takeSide().glyphCount(), 8u);
    layout.startSide();
    EXPECT_EQ(layout.side().glyphCount(), 0u);
  }
}

}  // namespace
}  // namespace folix::testing
