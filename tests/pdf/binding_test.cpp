// Bookbinding through the binary: each job printed as a PCL stream that
// folix-preview draws and as a PDF, both read back with pdftotext -bbox
// and held against the same job printed without the binding options:
// every word of every side moved as creep and the back offset ask and no
// more; the pages of right-to-left binding on their halves; the marks'
// pixels on the fold.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "poppler_readback.h"
#include "printed_places.h"
#include "run_binary.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

constexpr double kMillimetre = kInch / 25.4;
// The printer takes moved margins in 1/600 in: a word stands within half
// of that of its place, well inside this.
constexpr double kPlaceTolerance = 0.03 * kMillimetre;

// pages pages of 66 numbered lines, each line's words naming its page; the
// last a line too long for its half, which the half's right margin cuts
// after 81 columns, moved or not.
std::string numberedPages(int pages) {
  std::string text;
  for (int p = 1; p <= pages; ++p) {
    for (int line = 1; line <= 65; ++line) {
      text += "p" + std::to_string(p) + "l" + std::to_string(line) + " words of page " + std::to_string(p) + "\n";
    }
    text += std::string(90, 'x') + "\n";
  }
  return text;
}

// The sides of the job as the preview draws its PCL stream and as the PDF
// writer writes it; empty documents after a failed run.
struct Printed {
  std::vector<PdfPage> drawn;
  std::vector<PdfPage> written;
};

Printed printBoth(const TempDir& dir, const std::vector<std::string>& options, const std::string& name) {
  Printed printed;
  std::vector<std::string> args{"notes.txt", "/X"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<std::string> pcl = args;
  pcl.insert(pcl.end(), {"-o", name + ".prn"});
  const BinaryRun pclRun = runFolix(pcl, "", dir.path());
  EXPECT_EQ(pclRun.exitCode, 0) << pclRun.output;
  std::vector<std::string> pdf = args;
  pdf.insert(pdf.end(), {"-o", name + ".pdf"});
  const BinaryRun pdfRun = runFolix(pdf, "", dir.path());
  EXPECT_EQ(pdfRun.exitCode, 0) << pdfRun.output;
  const ToolRun preview = runTool({FOLIX_PREVIEW_BINARY, dir.file(name + ".prn"), dir.file(name + "-drawn.pdf")});
  EXPECT_EQ(preview.exitCode, 0) << preview.out;
  std::string error;
  printed.drawn = readWords(dir.file(name + "-drawn.pdf"), &error);
  EXPECT_EQ(error, "");
  printed.written = readWords(dir.file(name + ".pdf"), &error);
  EXPECT_EQ(error, "");
  return printed;
}

// The words of a side half by half, each half's rows from the top, each
// row's words from the left: pdftotext's own order follows how the rows of
// the two halves line up, which the options change.
std::vector<PdfWord> inPlaceOrder(const PdfPage& page) {
  std::vector<PdfWord> words = page.words;
  const auto half = [&page](const PdfWord& w) { return w.xMax < page.width / 2 ? 0 : 1; };
  std::stable_sort(words.begin(), words.end(), [&](const PdfWord& a, const PdfWord& b) {
    if (half(a) != half(b)) return half(a) < half(b);
    if (std::abs(a.yMax - b.yMax) > kRow / 2) return a.yMax < b.yMax;
    return a.xMin < b.xMin;
  });
  return words;
}

struct MoveCase {
  const char* what;
  const char* paper;
  std::vector<std::string> options;
  int pages;
  int sectionSheets;   // 0: one section
  double creep;        // mm
  double right, down;  // the back offset, mm
};

// Side s (from 0) of a duplex booklet: sheet s / 2, its outer side first.
TEST(Binding, EveryWordMovesAsCreepAndTheBackOffsetAsk) {
  const MoveCase cases[] = {
      {"creep in sections of 4", "letter", {"/B4", "/P", "--creep=0.2"}, 32, 4, 0.2, 0, 0},
      {"creep in one section", "letter", {"--creep=0.1"}, 24, 0, 0.1, 0, 0},
      {"back offset", "letter", {"/P", "--back-offset=1.5,-2"}, 16, 0, 0, 1.5, -2},
      {"both on A4", "a4", {"/B3", "--creep=0.3", "--back-offset=-1,0.5"}, 24, 3, 0.3, -1, 0.5},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    ScopedEnvironment env;
    env.set("PAPERSIZE", c.paper);
    dir.write("notes.txt", numberedPages(c.pages));
    std::vector<std::string> plainOptions;
    for (const std::string& option : c.options) {
      if (option.rfind("--", 0) != 0) plainOptions.push_back(option);
    }
    const Printed plain = printBoth(dir, plainOptions, "plain");
    const Printed bound = printBoth(dir, c.options, "bound");
    ASSERT_EQ(plain.drawn.size(), static_cast<std::size_t>(c.pages / 2));
    for (const auto& [before, after] : {std::pair(&plain.drawn, &bound.drawn), std::pair(&plain.drawn, &bound.written),
                                        std::pair(&plain.written, &bound.written)}) {
      ASSERT_EQ(after->size(), before->size());
      for (std::size_t s = 0; s < before->size(); ++s) {
        SCOPED_TRACE("side " + std::to_string(s + 1));
        const int sheet = static_cast<int>(s / 2);
        const int j = c.sectionSheets > 0 ? sheet % c.sectionSheets : sheet;
        const bool inner = s % 2 == 1;
        const std::vector<PdfWord> was = inPlaceOrder((*before)[s]);
        const std::vector<PdfWord> is = inPlaceOrder((*after)[s]);
        ASSERT_EQ(is.size(), was.size());
        for (std::size_t w = 0; w < was.size(); ++w) {
          ASSERT_EQ(is[w].text, was[w].text);
          const bool left = was[w].xMax < (*before)[s].width / 2;
          const double creep = (left ? 1 : -1) * j * c.creep;
          const double dx = (creep + (inner ? c.right : 0)) * kMillimetre;
          const double dy = (inner ? c.down : 0) * kMillimetre;
          EXPECT_NEAR(is[w].xMin - was[w].xMin, dx, kPlaceTolerance) << was[w].text;
          EXPECT_NEAR(is[w].yMax - was[w].yMax, dy, kPlaceTolerance) << was[w].text;
        }
      }
    }
  }
}

// With --turn-back the second pass prints upside down: the offset moves
// its pages the other way, so that on the sheet, as the preview draws it,
// the inner sides' text moves X right and Y down all the same.
TEST(Binding, TheBackOffsetOfATurnedSideStillMovesItRightAndDownOnTheSheet) {
  const TempDir dir;
  ScopedEnvironment env;
  env.set("PAPERSIZE", "a4");
  dir.write("notes.txt", numberedPages(8));
  std::vector<PdfPage> drawn[2];
  const char* names[] = {"plain", "offset"};
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> args{"notes.txt", "--turn-back", "-o", std::string(names[k]) + ".prn"};
    if (k == 1) args.push_back("--back-offset=1,0.5");
    const BinaryRun run = runFolix(args, "\n", dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string pdf = dir.file(std::string(names[k]) + ".pdf");
    const ToolRun preview = runTool({FOLIX_PREVIEW_BINARY, dir.file(std::string(names[k]) + ".prn"), pdf});
    ASSERT_EQ(preview.exitCode, 0) << preview.out;
    std::string error;
    drawn[k] = readWords(pdf, &error);
    ASSERT_EQ(error, "");
  }
  // Pass 1: the outer sides of sheets 1 and 2; pass 2, turned: the inner
  // sides of sheets 2 and 1.
  ASSERT_EQ(drawn[0].size(), 4u);
  ASSERT_EQ(drawn[1].size(), 4u);
  for (std::size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE("side " + std::to_string(s + 1));
    const bool inner = s >= 2;
    const std::vector<PdfWord> was = inPlaceOrder(drawn[0][s]);
    const std::vector<PdfWord> is = inPlaceOrder(drawn[1][s]);
    ASSERT_EQ(is.size(), was.size());
    ASSERT_FALSE(was.empty());
    for (std::size_t w = 0; w < was.size(); ++w) {
      ASSERT_EQ(is[w].text, was[w].text);
      EXPECT_NEAR(is[w].xMin - was[w].xMin, inner ? 1 * kMillimetre : 0, kPlaceTolerance) << was[w].text;
      EXPECT_NEAR(is[w].yMax - was[w].yMax, inner ? 0.5 * kMillimetre : 0, kPlaceTolerance) << was[w].text;
    }
  }
}

// The sides of the 18-page booklet in sections of 2 sheets, right to left:
// every side's pages exchanged, page 1 on the left half of the first side.
TEST(Binding, RightToLeftPutsEachSidesPagesTheOtherWayRound) {
  const TempDir dir;
  ScopedEnvironment env;
  env.set("PAPERSIZE", "letter");
  dir.write("notes.txt", numberedPages(18));
  const Printed printed = printBoth(dir, {"/B2", "/P", "--right-to-left"}, "rtl");
  const struct {
    int left, right;
  } sides[] = {{1, 8}, {7, 2}, {3, 6}, {5, 4}, {9, 16}, {15, 10}, {11, 14}, {13, 12}, {17, 20}, {19, 18}};
  for (const std::vector<PdfPage>* document : {&printed.drawn, &printed.written}) {
    ASSERT_EQ(document->size(), std::size(sides));
    for (std::size_t s = 0; s < std::size(sides); ++s) {
      SCOPED_TRACE("side " + std::to_string(s + 1));
      const PdfPage& page = (*document)[s];
      for (const bool left : {true, false}) {
        const int number = left ? sides[s].left : sides[s].right;
        const std::string first = "p" + std::to_string(number) + "l1";
        bool found = false;
        for (const PdfWord& w : page.words) {
          if ((w.xMax < page.width / 2) != left) continue;
          if (w.text == first) {
            found = true;
            EXPECT_NEAR(w.xMin, columnX(left ? 0 : 95), kHalfMillimetre);
          }
          // "Page n" at the half's outer edge: the left end of the left
          // half, the right end of the right half.
          if (w.text == std::to_string(number) && w.yMax < rowBaseline(0) + kRow / 2) {
            EXPECT_TRUE(left ? w.xMax < columnX(10) : w.xMin > columnX(95 + 70)) << number << " at " << w.xMin;
          }
        }
        // The blank pages 19 and 20 have no text.
        EXPECT_EQ(found, number <= 18) << number;
      }
    }
  }
}

// The gray level (0 black, 255 white) of a PNG's pixel.
class Pixels {
 public:
  explicit Pixels(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Pixels() { cairo_surface_destroy(surface_); }
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int at(double x, double y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const int column = static_cast<int>(std::floor(x));
    const int row = static_cast<int>(std::floor(y));
    return data[static_cast<std::ptrdiff_t>(row) * stride + 4 * column + 1];
  }
  // The darkest pixel of a row between two columns.
  int darkest(double x0, double x1, double y) const {
    int level = 255;
    for (double x = x0; x <= x1; x += 1) level = std::min(level, at(x, y));
    return level;
  }

 private:
  cairo_surface_t* surface_;
};

// At 100 dpi on letter the fold is column 550. Fold marks run 5 mm down
// from the top margin (two rows of 5.45 / 48 in) and up to 0.2 in from the
// bottom; collation marks, 2 x 6 mm,
// start 2 mm under the top fold mark and step 6 mm down a section.
TEST(Binding, MarksStandOnTheFoldOfTheOuterSides) {
  const TempDir dir;
  ScopedEnvironment env;
  env.set("PAPERSIZE", "letter");
  dir.write("notes.txt", numberedPages(24));
  const std::vector<std::string> args{"notes.txt", "/X", "/B2", "--marks"};
  std::vector<std::string> pcl = args;
  pcl.insert(pcl.end(), {"-o", "marks.prn"});
  ASSERT_EQ(runFolix(pcl, "", dir.path()).exitCode, 0);
  std::vector<std::string> pdf = args;
  pdf.insert(pdf.end(), {"-o", "marks.pdf"});
  ASSERT_EQ(runFolix(pdf, "", dir.path()).exitCode, 0);
  const ToolRun preview =
      runTool({FOLIX_PREVIEW_BINARY, "--png", dir.file("drawn"), "--dpi", "100", dir.file("marks.prn")});
  ASSERT_EQ(preview.exitCode, 0) << preview.out;

  constexpr double dpi = 100;
  constexpr double mm = dpi / 25.4;
  const double fold = 5.5 * dpi;
  const double markTop = 2 * 5.45 / 48 * dpi;
  const double markBottom = 8.3 * dpi;
  const double staircaseTop = markTop + 7 * mm;
  for (int side = 1; side <= 12; ++side) {
    SCOPED_TRACE("side " + std::to_string(side));
    char name[32];
    std::snprintf(name, sizeof name, "side-%03d.png", side);
    const std::string png = dir.file("drawn/") + name;
    const std::string written = dir.file("written-" + std::to_string(side));
    const ToolRun raster = runTool({"pdftoppm", "-r", "100", "-png", "-gray", "-f", std::to_string(side), "-l",
                                    std::to_string(side), "-singlefile", dir.file("marks.pdf"), written});
    ASSERT_EQ(raster.exitCode, 0) << raster.out;
    for (const std::string& path : {png, written + ".png"}) {
      SCOPED_TRACE(path);
      const Pixels pixels(path);
      ASSERT_TRUE(pixels.ok());
      const bool outer = side % 2 == 1;
      // Sheets 1, 3, 5 open the sections 1, 2, 3 (two sheets each).
      const int sheet = (side + 1) / 2;
      const int section = (sheet + 1) / 2;
      const bool opensSection = outer && sheet % 2 == 1;
      EXPECT_EQ(pixels.darkest(fold - 2, fold + 2, markTop + 2 * mm) < 200, outer);
      EXPECT_EQ(pixels.darkest(fold - 2, fold + 2, markBottom - 2 * mm) < 200, outer);
      // Nothing above the top mark, below the bottom one, or beside them.
      EXPECT_GT(pixels.darkest(fold - 2, fold + 2, markTop - 3), 240);
      EXPECT_GT(pixels.darkest(fold - 2, fold + 2, markBottom + 3), 240);
      EXPECT_GT(pixels.darkest(fold - 20, fold - 8, markTop + 2 * mm), 240);
      for (int step = 0; step < 3; ++step) {
        const double middle = staircaseTop + (step + 0.5) * 6 * mm;
        const bool expected = opensSection && step == section - 1;
        EXPECT_EQ(pixels.at(fold, middle) < 64, expected) << "step " << step;
        EXPECT_EQ(pixels.at(fold + 0.7 * mm, middle) < 64, expected) << "step " << step;
      }
    }
  }
}

// The binding options at their defaults, or turned off, send exactly the
// stream of a job without them.
TEST(Binding, OptionsThatAskNothingLeaveTheStreamAsItWas) {
  const TempDir dir;
  ScopedEnvironment env;
  env.set("PAPERSIZE", "letter");
  dir.write("notes.txt", numberedPages(12));
  ASSERT_EQ(runFolix({"notes.txt", "/X", "/B2", "/P", "-o", "plain.prn"}, "", dir.path()).exitCode, 0);
  const BinaryRun off = runFolix({"notes.txt", "/X", "/B2", "/P", "--creep=0", "--back-offset=0,0", "--marks",
                                  "--no-marks", "--right-to-left", "--no-right-to-left", "-o", "off.prn"},
                                 "", dir.path());
  ASSERT_EQ(off.exitCode, 0) << off.output;
  EXPECT_EQ(off.output.find("Binding:"), std::string::npos);
  EXPECT_EQ(dir.read("off.prn"), dir.read("plain.prn"));
  // And a creep does change it.
  ASSERT_EQ(runFolix({"notes.txt", "/X", "/B2", "/P", "--creep=0.1", "-o", "creep.prn"}, "", dir.path()).exitCode, 0);
  EXPECT_NE(dir.read("creep.prn"), dir.read("plain.prn"));
}

TEST(Binding, WhatCannotBindIsRefusedBeforeAnythingIsPrinted) {
  // Letter: the left half's text ends at 0.19 + 81 / 16.66 in, the right
  // half's starts at 0.19 + 95 / 16.66 in, the fold at 5.5 in; the right
  // half's room to the fold, less 2 mm, shared by 7 sheets of /B8, is
  // 1.1376 mm. The logical page's last column is 176, the right half's
  // 175: one column (1.52 mm) to the right, none to the left.
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> lines;  // none: printed
  } cases[] = {
      {"the largest creep", {"/B8", "--creep=1.13"}, {}},
      {"a creep too large",
       {"/B8", "--creep=1.14"},
       {"--creep=1.14 brings the innermost sheet's text within 2 mm of the fold",
        "Sections of 8 sheets allow a creep of at most 1.13 mm"}},
      {"the largest back offset", {"--back-offset=1.52,0"}, {}},
      {"a back offset to the left",
       {"--back-offset=-0.1,0"},
       {"--back-offset=-0.1,0 moves the inner sides' text off the printable area",
        "On letter X may be 0 to 1.52 mm, Y -2.16 to 19.79 mm"}},
      {"a back offset too low",
       {"--back-offset=0,19.8"},
       {"--back-offset=0,19.8 moves the inner sides' text off the printable area"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    ScopedEnvironment env;
    env.set("PAPERSIZE", "letter");
    dir.write("notes.txt", numberedPages(64));
    std::vector<std::string> args{"notes.txt", "/X", "-o", "out.prn"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const BinaryRun run = runFolix(args, "", dir.path());
    EXPECT_EQ(run.exitCode, c.lines.empty() ? 0 : 2) << run.output;
    for (const std::string& line : c.lines) EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    EXPECT_EQ(dir.exists("out.prn"), c.lines.empty());
  }
}

}  // namespace
}  // namespace folix::testing
