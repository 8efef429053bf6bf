// The stream reader on hand-made streams, built from the literal PCL 5
// commands: where each glyph lands (side, row, column), what the stream's
// jobs add up to, and what stops the reading.
#include "preview/pcl_interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace folix::preview {
namespace {

// The set-up of a booklet job, command by command.
const std::string kReset = "\033E";
const std::string kA4 = "\x1B&l26A";
const std::string kLandscapeSpacing = "\x1B&l1o5.45C";
const std::string kFixedPitch = "\x1B(s0p16.66H";
const std::string kPerforationOff = "\x1B&l0L";
const std::string kDuplex = "\x1B&l2S";
const std::string kWrapOn = "\x1B&s0C";
const std::string kTopMargin = "\x1B&l2E";
const std::string kMacros =
    "\x1B&f1Y"
    "\x1B&f0X"
    "\0339"
    "\x1B&a0l80M"
    "\x1B&f1y1X"
    "\x1B&f1y9X"
    "\x1B&f2Y"
    "\x1B&f0X"
    "\0339"
    "\x1B&a95l175M"
    "\x1B&f2y1X"
    "\x1B&f2y9X";
const std::string kLeftHalf =
    "\x1B&f1y2X"
    "\x1B&a0r0C";
const std::string kRightHalf =
    "\x1B&f2y2X"
    "\x1B&a0r95C";

std::string setUp(const std::string& options = "", bool a4 = false) {
  return kReset + (a4 ? kA4 : "") + kLandscapeSpacing + kFixedPitch + kPerforationOff + options + kTopMargin + kMacros;
}

// Geometry measured on a printer's interpreter, landscape.
constexpr double kColumn0 = 0.19;
constexpr double kColumn = 1 / 16.66;
constexpr double kLine = 5.45 / 48;
constexpr double kRow0 = 0.31;  // with a top margin of 2 lines

struct Placed {
  std::size_t side;
  int row;
  int column;
  std::u32string text;  // one glyph per cell from column on
  friend bool operator==(const Placed&, const Placed&) = default;
  friend void PrintTo(const Placed& p, std::ostream* os) {
    *os << "{side " << p.side << ", row " << p.row << ", column " << p.column << ", \"";
    for (const char32_t c : p.text) {
      if (c < 0x80) {
        *os << static_cast<char>(c);
      } else {
        *os << "<U+" << std::hex << static_cast<std::uint32_t>(c) << std::dec << ">";
      }
    }
    *os << "\"}";
  }
};

// Every glyph of the preview as (side, row, column), in the order placed,
// runs of neighbours on one row merged; a glyph off the cell grid fails.
std::vector<Placed> placed(const Preview& preview) {
  std::vector<Placed> out;
  std::size_t count = 0;
  for (const Job& job : preview.jobs) {
    for (const Side& side : job.sides) {
      const std::size_t sideNumber = count++;
      for (const Glyph& g : side.glyphs) {
        const double column = (g.x - kColumn0) / kColumn;
        const double row = (g.baseline - kRow0) / kLine;
        EXPECT_NEAR(column, std::round(column), 1e-3) << "off the column grid";
        EXPECT_NEAR(row, std::round(row), 0.05) << "off the row grid";
        const Placed p{sideNumber, static_cast<int>(std::lround(row)), static_cast<int>(std::lround(column)),
                       std::u32string(1, g.character)};
        if (!out.empty()) {
          Placed& last = out.back();
          const auto glyphs = static_cast<int>(last.text.size());
          if (last.side == p.side && last.row == p.row && last.column + glyphs == p.column) {
            last.text += p.text;
            continue;
          }
        }
        out.push_back(p);
      }
    }
  }
  return out;
}

std::size_t sideCount(const Preview& preview) {
  std::size_t n = 0;
  for (const Job& job : preview.jobs) n += job.sides.size();
  return n;
}

Preview read(const std::string& stream, SymbolSet set = SymbolSet::pc8) {
  Interpretation result = interpretStream(stream, set);
  EXPECT_FALSE(result.fault) << describe(*result.fault);
  return std::move(result.preview);
}

const std::string k85(85, 'x');

TEST(PreviewStream, GlyphsLandInTheirCells) {
  const struct {
    const char* what;
    std::string stream;
    std::size_t sides;
    std::vector<Placed> expected;
    SymbolSet set = SymbolSet::pc8;
  } cases[] = {
      {"both halves of one side, right first",
       setUp() + kRightHalf + "Page 1\r\n\r\nRight\r\n" + kLeftHalf + "Left\r\n" + "\f" + kReset,
       1,
       {{0, 0, 95, U"Page"}, {0, 0, 100, U"1"}, {0, 2, 95, U"Right"}, {0, 0, 0, U"Left"}}},
      {"a long line is clipped at the half's right margin",
       setUp() + kLeftHalf + k85 + "\r\nb" + "\f",
       1,
       {{0, 0, 0, std::u32string(81, U'x')}, {0, 1, 0, U"b"}}},
      {"with end-of-line wrap it goes on at the left margin",
       setUp(kWrapOn) + kRightHalf + k85 + "\f",
       1,
       {{0, 0, 95, std::u32string(81, U'x')}, {0, 1, 95, U"xxxx"}}},
      {"row 72 is the last of letter; a line feed past it starts a new side",
       setUp() + kLeftHalf +
           "\x1B&a72R"
           "a\r\nb\r\nc\f",
       2,
       {{0, 72, 0, U"a"}, {1, 0, 0, U"b"}, {1, 1, 0, U"c"}}},
      {"row 70 is the last of A4",
       setUp("", true) + kLeftHalf +
           "\x1B&a70R"
           "a\r\nb\f",
       2,
       {{0, 70, 0, U"a"}, {1, 0, 0, U"b"}}},
      {"letter fits columns 0 to 176 once the margins are cleared",
       setUp() + kLeftHalf +
           "\0339"
           "\x1B&a0r176Ca"
           "\x1B&a1r177Cb"
           "\f",
       1,
       {{0, 0, 176, U"a"}}},
      {"A4 fits columns 0 to 188",
       setUp("", true) + kLeftHalf +
           "\0339"
           "\x1B&a0r188Ca"
           "\x1B&a1r189Cb"
           "\f",
       1,
       {{0, 0, 188, U"a"}}},
      {"tab stops every 8 columns from the left margin, backspace one column back",
       setUp() + kRightHalf +
           "a\tb\r\n"
           "ab\bc"
           "\t\t\t\t\t\t\t\t\t\t\t\tz"
           "\f",
       1,
       {{0, 0, 95, U"a"}, {0, 0, 103, U"b"}, {0, 1, 95, U"ab"}, {0, 1, 96, U"c"}}},
      {"relative cursor moves in columns and rows",
       setUp() + kLeftHalf +
           "\x1B&a10r20Ca"
           "\x1B&a+2r-5Cb"
           "\x1B&a-1R"
           "c"
           "\f",
       1,
       {{0, 10, 20, U"a"}, {0, 12, 16, U"b"}, {0, 11, 17, U"c"}}},
      {"a form feed ends the side and keeps the column",
       setUp() + kLeftHalf + "ab\fcd\f",
       2,
       {{0, 0, 0, U"ab"}, {1, 0, 2, U"cd"}}},
      {"line termination: line feed as CR LF",
       setUp("\x1B&k2G") + kRightHalf + "ab\ncd\f",
       1,
       {{0, 0, 95, U"ab"}, {0, 1, 95, U"cd"}}},
      {"line termination: carriage return as CR LF",
       setUp("\x1B&k1G") + kRightHalf + "ab\rcd\f",
       1,
       {{0, 0, 95, U"ab"}, {0, 1, 95, U"cd"}}},
      {"line termination by default: a line feed keeps the column",
       setUp() + kRightHalf + "ab\ncd\f",
       1,
       {{0, 0, 95, U"ab"}, {0, 1, 97, U"cd"}}},
      {"PC-8 by default",
       setUp() + kLeftHalf + "caf\x82 \xC4\xB3 \xE1\f",
       1,
       {{0, 0, 0, U"café"}, {0, 0, 5, U"─│"}, {0, 0, 8, U"ß"}}},
      {"Roman-8 as the printer's own set",
       setUp() + kLeftHalf + "caf\xC5 \xDE\f",
       1,
       {{0, 0, 0, U"café"}, {0, 0, 5, U"ß"}},
       SymbolSet::roman8},
      {"Windows 3.1 Latin 1 after ESC (19U, PC-8 again after ESC (10U",
       setUp() + "\x1B(19U" + kLeftHalf +
           "\xE9\x93\x94\x96\x80\xDF"
           "\x81"
           "a\r\n\x1B(10U\x82\f",
       1,
       {{0, 0, 0, U"é“”–€ß"}, {0, 0, 7, U"a"}, {0, 1, 0, U"é"}}},
      {"a reset brings back the printer's own set",
       "\x1B(19U\033E" + setUp() + kLeftHalf + "\x82\f",
       1,
       {{0, 0, 0, U"é"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Preview preview = read(c.stream, c.set);
    EXPECT_EQ(sideCount(preview), c.sides);
    const std::vector<Placed> got = placed(preview);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].side, c.expected[i].side) << i;
      EXPECT_EQ(got[i].row, c.expected[i].row) << i;
      EXPECT_EQ(got[i].column, c.expected[i].column) << i;
      EXPECT_EQ(got[i].text, c.expected[i].text) << i;
    }
  }
}

TEST(PreviewStream, MacrosRunWhatTheyHold) {
  const std::string define5 =
      "\x1B&f5Y"
      "\x1B&f0X"
      "M"
      "\x1B&f5y1X";
  const std::string run5 = "\x1B&f5y2X";
  const std::string marginMacro =
      "\x1B&f6Y"
      "\x1B&f0X"
      "\x1B&a10L"
      "\x1B&f6y1X";
  const struct {
    const char* what;
    std::string stream;
    std::vector<Placed> expected;
  } cases[] = {
      {"a definition prints nothing; each run prints what it holds",
       setUp() + kLeftHalf + define5 + "a" + run5 + run5 + "\f",
       {{0, 0, 0, U"aMM"}}},
      {"a reset deletes a macro made temporary",
       setUp() + kLeftHalf + define5 + "\x1B&f5y9X" + "\033E" + setUp() + kLeftHalf + "a" + run5 + "\f",
       {{0, 0, 0, U"a"}}},
      {"a macro made permanent outlives the reset",
       setUp() + kLeftHalf + define5 + "\x1B&f5y10X" + "\033E" + setUp() + kLeftHalf + "a" + run5 + "\f",
       {{0, 0, 0, U"aM"}}},
      {"a deleted macro runs nothing",
       setUp() + kLeftHalf + define5 + "\x1B&f5y8X" + "a" + run5 + "\f",
       {{0, 0, 0, U"a"}}},
      {"an executed macro leaves its margins in force",
       setUp() +
           "\x1B&a0r0C"
           "\0339" +
           marginMacro + "\x1B&f6y2X" + "\ra\f",
       {{0, 0, 10, U"a"}}},
      {"a called macro gives the margins back",
       setUp() +
           "\x1B&a0r0C"
           "\0339" +
           marginMacro + "\x1B&f6y3X" + "\ra\f",
       {{0, 0, 0, U"a"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(placed(read(c.stream)), c.expected);
  }
}

TEST(PreviewStream, SidesAndSummaries) {
  const std::string side = kLeftHalf + "a\f";
  const struct {
    const char* what;
    std::string stream;
    std::size_t sides, sheets, passes;
  } cases[] = {
      {"duplex job of four sides: one pass", setUp(kDuplex) + side + side + side + side + kReset, 4, 2, 1},
      {"duplex job of three sides", setUp(kDuplex) + side + side + side + kReset, 3, 2, 1},
      {"simplex job of four sides: two passes", setUp() + side + side + side + side + kReset, 4, 2, 2},
      {"simplex job of one side: one pass", setUp() + side + kReset, 1, 1, 1},
      {"simplex job of three sides: one pass, as a queue job's first pass of a 12-page booklet",
       setUp() + side + side + side + kReset, 3, 3, 1},
      {"two jobs back to back", setUp() + side + side + kReset + setUp(kDuplex) + side + side + kReset, 4, 2, 3},
      {"a form feed on a blank page still ejects a side", setUp() + "\f\f" + kReset, 2, 1, 2},
      {"a reset ejects a page with text on it, and only then", setUp() + kLeftHalf + "a" + kReset + kReset, 1, 1, 1},
      {"text not yet ejected at the end of the stream is a side", setUp() + kLeftHalf + "a", 1, 1, 1},
      {"a stream of resets prints nothing", kReset + kReset, 0, 0, 0},
      {"an empty stream prints nothing", "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Summary summary = summarize(read(c.stream));
    EXPECT_EQ(summary.sides, c.sides);
    EXPECT_EQ(summary.sheets, c.sheets);
    EXPECT_EQ(summary.passes, c.passes);
  }
}

TEST(PreviewStream, SheetsAndFramesOfABooklet) {
  const Preview letter = read(setUp() + kRightHalf + "a\r\n" + kLeftHalf + "b\r\n\f" + kReset);
  const Preview a4 = read(setUp("", true) + kRightHalf + "a\f" + kReset);
  const Preview portrait = read(kReset + "a\f");
  ASSERT_EQ(letter.jobs.size(), 1u);
  ASSERT_EQ(a4.jobs.size(), 1u);
  ASSERT_EQ(portrait.jobs.size(), 1u);
  const Side& letterSide = letter.jobs[0].sides.at(0);
  EXPECT_EQ(letterSide.paper, "letter");
  EXPECT_DOUBLE_EQ(letterSide.width, 11.0);
  EXPECT_DOUBLE_EQ(letterSide.height, 8.5);
  const Side& a4Side = a4.jobs[0].sides.at(0);
  EXPECT_EQ(a4Side.paper, "A4");
  EXPECT_NEAR(a4Side.width, 11.69, 0.005);
  EXPECT_NEAR(a4Side.height, 8.27, 0.005);
  const Side& portraitSide = portrait.jobs[0].sides.at(0);
  EXPECT_DOUBLE_EQ(portraitSide.width, 8.5);
  EXPECT_DOUBLE_EQ(portraitSide.height, 11.0);

  // The halves: columns 0-80 (0.19-5.05 in) and 95-175 (5.89-10.75 in),
  // from the top margin to the bottom of the sheet.
  const std::vector<TextFrame>& frames = letter.jobs[0].frames;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NEAR(frames[0].left, 5.89, 0.005);
  EXPECT_NEAR(frames[0].right, 10.75, 0.005);
  EXPECT_NEAR(frames[1].left, 0.19, 0.005);
  EXPECT_NEAR(frames[1].right, 5.05, 0.005);
  EXPECT_NEAR(frames[1].right - frames[1].left, 81 * kColumn, 1e-9);
  EXPECT_NEAR(frames[1].top, 2 * kLine, 1e-9);
  EXPECT_DOUBLE_EQ(frames[1].bottom, 8.5);
}

// A half the booklet moves: margins set in columns of 1/600 in (a motion
// index of 0.2/120 in), the pitch selected again, row 0 and a carriage
// return to the moved margin; every later line starts there too. A move
// down in decipoints moves the rows after it.
TEST(PreviewStream, MovedMarginsAndMovesDownPlaceTheTextFinerThanAColumn) {
  const std::string moved =
      "\x1B"
      "9\x1B&k0.2H\x1B&a24l2940M" +
      kFixedPitch + "\x1B&a0R\r";
  const Preview preview = read(setUp() + moved + "ab\r\ncd\x1B&a+72V\r\nef\f" + kReset);
  ASSERT_EQ(preview.jobs.size(), 1u);
  ASSERT_EQ(preview.jobs[0].sides.size(), 1u);
  const std::vector<Glyph>& glyphs = preview.jobs[0].sides[0].glyphs;
  ASSERT_EQ(glyphs.size(), 6u);
  const double left = kColumn0 + 24.0 / 600;
  const struct {
    char32_t character;
    double x, baseline;
  } expected[] = {
      {U'a', left, kRow0},
      {U'b', left + kColumn, kRow0},
      {U'c', left, kRow0 + kLine},
      {U'd', left + kColumn, kRow0 + kLine},
      // A tenth of an inch lower, then a line further.
      {U'e', left, kRow0 + 2 * kLine + 0.1},
      {U'f', left + kColumn, kRow0 + 2 * kLine + 0.1},
  };
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(glyphs[i].character, expected[i].character);
    EXPECT_NEAR(glyphs[i].x, expected[i].x, 1e-4);
    EXPECT_NEAR(glyphs[i].baseline, expected[i].baseline, 0.004);
    EXPECT_NEAR(glyphs[i].cellWidth, kColumn, 1e-6);
  }
}

// A half moved by a margin of 1/600 in cuts a long line after its 81
// columns, as its macro's margins do.
TEST(PreviewStream, AMovedHalfCutsALongLineAtItsRightMargin) {
  const std::string moved =
      "\x1B"
      "9\x1B&k0.2H\x1B&a24l2940M" +
      kFixedPitch + "\x1B&a0R\r";
  const Preview preview = read(setUp() + moved + std::string(90, 'x') + "\f" + kReset);
  ASSERT_EQ(preview.jobs.size(), 1u);
  ASSERT_EQ(preview.jobs[0].sides.size(), 1u);
  EXPECT_EQ(preview.jobs[0].sides[0].glyphs.size(), 81u);
}

// Rectangle fill at PCL units from the logical page's left edge and from
// the top margin, the cursor left where it was; a rectangle drawn on an
// otherwise empty side still prints the side.
TEST(PreviewStream, RectangleFillsAreDrawnWhereTheCursorStands) {
  const Preview preview = read(setUp() + "\x1B*p1593x0y-8Y\x1B*c3a59b0P\x1B*p1581x82Y\x1B*c24a71B\x1B*c0P\f" + kReset);
  ASSERT_EQ(preview.jobs.size(), 1u);
  ASSERT_EQ(preview.jobs[0].sides.size(), 1u);
  const std::vector<FilledArea>& rectangles = preview.jobs[0].sides[0].fills;
  ASSERT_EQ(rectangles.size(), 2u);
  const struct {
    double x, y, width, height;
  } expected[] = {
      {kColumn0 + 1593.0 / 300, 2 * kLine - 8.0 / 300, 3.0 / 300, 59.0 / 300},
      {kColumn0 + 1581.0 / 300, 2 * kLine + 82.0 / 300, 24.0 / 300, 71.0 / 300},
  };
  for (std::size_t i = 0; i < rectangles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(rectangles[i].left, expected[i].x, 1e-5);
    EXPECT_NEAR(rectangles[i].top, expected[i].y, 1e-5);
    EXPECT_NEAR(rectangles[i].width, expected[i].width, 1e-5);
    EXPECT_NEAR(rectangles[i].height, expected[i].height, 1e-5);
  }
  // Patterns and shades are no marks of a booklet.
  EXPECT_TRUE(interpretStream(setUp() + "\x1B*c10a10b2P", SymbolSet::pc8).fault);
}

TEST(PreviewStream, StopsAtWhatItDoesNotKnow) {
  const std::string head = setUp();  // 103 bytes
  ASSERT_EQ(head.size(), 103u);
  const struct {
    const char* what;
    std::string stream;
    std::size_t offset;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"an unknown command",
       head + kLeftHalf +
           "ab"
           "\x1B*t300R"
           "cd",
       103 + 14 + 2, "\x1B*t300R", "does not know"},
      {"an unknown command combined with a known one", "\x1B&l1o9Q", 0, "\x1B&l1o9Q", "does not know"},
      {"an orientation that does not exist", "\x1B&l4O", 0, "\x1B&l4O", "value"},
      {"proportional spacing", "\x1B(s1P", 0, "\x1B(s1P", "value"},
      {"the UTF-8 symbol set", "\x1B(18N", 0, "\x1B(18N", "does not know"},
      {"a symbol set of another kind", "\x1B(0U", 0, "\x1B(0U", "value"},
      {"an overlay macro", "\x1B&f1y4X", 0, "\x1B&f1y4X", "value"},
      {"a page size it does not draw", "\x1B&l6A", 0, "\x1B&l6A", "value"},
      {"a two-character escape it does not know", "ab\x1BZ", 2, "\x1BZ", "does not know"},
      {"an escape followed by a control code", "\x1B\x01", 0, "\x1B\x01", "starts no command"},
      {"a control code that is not CR LF FF BS HT", "ab\x1A", 2, "\x1A", "control code"},
      {"a NUL byte", std::string("a\0b", 3), 1, std::string(1, '\0'), "control code"},
      {"a command cut off by the end", "ab\x1B&l1", 2, "\x1B&l1", "cut off"},
      {"an unknown command inside a macro definition", "\x1B&f1Y\x1B&f0Xab\x1B*t300R\x1B&f1y1X", 12, "\x1B*t300R",
       "does not know"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Interpretation result = interpretStream(c.stream, SymbolSet::pc8);
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->offset, c.offset);
    EXPECT_EQ(result.fault->bytes, c.bytes);
    EXPECT_NE(result.fault->reason.find(c.reason), std::string::npos) << result.fault->reason;
  }
  const Interpretation result = interpretStream(head + "\x1B*t300R", SymbolSet::pc8);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(describe(*result.fault),
            "byte offset 103: ESC *t300R (1B 2A 74 33 30 30 52): a command this previewer does not know");
}

}  // namespace
}  // namespace folix::preview
