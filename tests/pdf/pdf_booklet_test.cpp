// Whole jobs through the binary, each printed twice: as a PCL stream that
// folix-preview draws, and as a PDF. Every page stands on the side and half
// the booklet order gives it, its first line within half a millimetre of
// where the PCL printer puts it and of where the preview draws it, nothing
// in the gutter, the fonts embedded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "poppler_readback.h"
#include "printed_places.h"
#include "run_binary.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

// The halves at columns 0-80 and 95-175 on letter, 6-86 and 101-181 on A4.

struct Layout {
  double width, height;
  int leftHalf, rightHalf;
};
constexpr Layout kLetter{11 * kInch, 8.5 * kInch, 0, 95};
constexpr Layout kA4{297 * kInch / 25.4, 210 * kInch / 25.4, 6, 101};

struct Side {
  int left, right;
};

// The sides of a booklet of pages pages folded in sections of sheets
// sheets (0: one section), in the order they are sent: sheet after sheet,
// outer side then inner side; or, in two passes, every outer side, then
// every inner side from the last sheet back.
std::vector<Side> bookletOrder(int pages, int sectionSheets, bool duplex) {
  std::vector<Side> outer, inner;
  const int perSection = sectionSheets == 0 ? pages : 4 * sectionSheets;
  for (int first = 0; first < pages; first += perSection) {
    const int count = std::min(perSection, pages - first);
    for (int j = 1; j <= count / 4; ++j) {
      outer.push_back({first + count - 2 * (j - 1), first + 2 * j - 1});
      inner.push_back({first + 2 * j, first + count - 2 * j + 1});
    }
  }
  std::vector<Side> sides;
  if (duplex) {
    for (std::size_t s = 0; s < outer.size(); ++s) {
      sides.push_back(outer[s]);
      sides.push_back(inner[s]);
    }
  } else {
    sides = outer;
    sides.insert(sides.end(), inner.rbegin(), inner.rend());
  }
  return sides;
}

// The words of page on its half, in the order of their rows and columns;
// found tells whether the page is on a side at all.
std::vector<PdfWord> wordsOfPage(const std::vector<PdfPage>& document, const std::vector<Side>& order, int page,
                                 bool* found) {
  *found = false;
  std::vector<PdfWord> words;
  for (std::size_t s = 0; s < order.size() && s < document.size(); ++s) {
    if (order[s].left != page && order[s].right != page) continue;
    *found = true;
    const bool left = order[s].left == page;
    for (const PdfWord& word : document[s].words) {
      if ((word.xMax < document[s].width / 2) == left) words.push_back(word);
    }
  }
  std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
    return std::abs(a.yMax - b.yMax) > kRow / 2 ? a.yMax < b.yMax : a.xMin < b.xMin;
  });
  return words;
}

std::string numberedLines(int count, const std::string& end) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "line" + std::to_string(n) + " of the test text" + end;
  return text;
}

std::string formFeedPages(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += "p" + std::to_string(k) + "first words\r\nsecond line\r\n\f";
  return text;
}

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(FOLIX_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct JobCase {
  const char* what;
  std::string text;
  std::vector<std::string> options;
  const char* paper;
  int pages;  // of the booklet
  int sectionSheets;
  bool duplex;
  bool header;
  // Every page's text starts in its half's first cell.
  bool atTheMargin = true;
};

TEST(PdfBooklet, EveryPageWhereThePclPrinterAndThePreviewPutIt) {
  std::string wide;
  for (int n = 1; n <= 80; ++n) wide += "line" + std::to_string(n) + " 日本語 émoji 😀 end\n";
  // Marks, stand-ins, zero-width characters and a stray byte take the
  // columns the PCL stream gives them; the byte-order mark none.
  std::string changed = "\uFEFF";
  for (int n = 1; n <= 80; ++n) {
    changed += "line" + std::to_string(n) + "\u200B Cafe\u0301 \u2190 \u0141\u2010x 日本語 😀 end\n";
  }
  changed += "caf\xE9\n";
  const JobCase cases[] = {
      {"duplex, full pages, page numbers", numberedLines(10 * 66, "\r\n"), {"/X", "/P"}, "letter", 12, 0, true, true},
      {"two passes, pages ended by form feeds", formFeedPages(7), {"/P"}, "letter", 8, 0, false, true},
      {"paragraphs wrapped by the printer",
       sourceFile("examples/paragraphs.txt"),
       {"/W", "/X"},
       "letter",
       4,
       0,
       true,
       false},
      {"file name, numbers and date",
       sourceFile("examples/harbour-log.txt"),
       {"/F", "/P", "/D"},
       "letter",
       12,
       0,
       false,
       true,
       false},
      {"a form feed in the middle of a line",
       "alpha beta\fgamma delta\r\nend\r\n",
       {"/X"},
       "letter",
       4,
       0,
       true,
       false},
      {"UTF-8 with CJK and emoji", wide, {"/X"}, "letter", 4, 0, true, false},
      {"UTF-8 that the printer's sets do not hold", changed, {"/X"}, "letter", 4, 0, true, false},
      {"A4", numberedLines(5 * 66, "\n"), {"/X", "/P"}, "a4", 8, 0, true, true},
      {"sections of 2 sheets", formFeedPages(18), {"/B2"}, "letter", 20, 2, false, false},
  };
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    ScopedEnvironment env;
    env.set("PAPERSIZE", c.paper);
    dir.write("notes.txt", c.text);
    std::vector<std::string> args{"notes.txt", "/A"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const BinaryRun pcl = runFolix(args, c.duplex ? "out.prn\n" : "out.prn\n\n", dir.path());
    ASSERT_EQ(pcl.exitCode, 0) << pcl.output;
    const BinaryRun pdf = runFolix(args, "out.pdf\n", dir.path());
    ASSERT_EQ(pdf.exitCode, 0) << pdf.output;
    const ToolRun preview = runTool({FOLIX_PREVIEW_BINARY, dir.file("out.prn"), dir.file("preview.pdf")});
    ASSERT_EQ(preview.exitCode, 0) << preview.out;

    std::string error;
    const std::vector<PdfPage> written = readWords(dir.file("out.pdf"), &error);
    ASSERT_EQ(error, "");
    const std::vector<PdfPage> drawn = readWords(dir.file("preview.pdf"), &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(written.size(), static_cast<std::size_t>(c.pages / 2));
    ASSERT_EQ(drawn.size(), written.size());
    const Layout& layout = std::string(c.paper) == "a4" ? kA4 : kLetter;

    // Nothing in the gutter, nothing beside the halves or below the sheet.
    const double halfWidth = 81 * kColumn;
    for (std::size_t s = 0; s < written.size(); ++s) {
      EXPECT_NEAR(written[s].width, layout.width, 0.01);
      EXPECT_NEAR(written[s].height, layout.height, 0.01);
      for (const PdfWord& w : written[s].words) {
        const double left = columnX(layout.leftHalf), right = columnX(layout.rightHalf);
        const bool inLeft = w.xMin > left - 0.05 && w.xMax < left + halfWidth + 0.05;
        const bool inRight = w.xMin > right - 0.05 && w.xMax < right + halfWidth + 0.05;
        EXPECT_TRUE(inLeft || inRight) << "side " << s + 1 << ": \"" << w.text << "\" from " << w.xMin << " to "
                                       << w.xMax;
        EXPECT_LT(w.yMax, layout.height) << w.text;
      }
    }

    // Page k on its side and half, its first line where the printer and
    // the preview put it.
    const std::vector<Side> pdfOrder = bookletOrder(c.pages, c.sectionSheets, true);
    const std::vector<Side> pclOrder = bookletOrder(c.pages, c.sectionSheets, c.duplex);
    for (int page = 1; page <= c.pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      bool inPdf = false, inPcl = false;
      const std::vector<PdfWord> words = wordsOfPage(written, pdfOrder, page, &inPdf);
      const std::vector<PdfWord> previewed = wordsOfPage(drawn, pclOrder, page, &inPcl);
      EXPECT_TRUE(inPdf && inPcl);
      ASSERT_EQ(words.empty(), previewed.empty());
      if (words.empty()) continue;
      const PdfWord& first = words.front();
      EXPECT_EQ(first.text, previewed.front().text);
      EXPECT_NEAR(first.xMin, previewed.front().xMin, kHalfMillimetre);
      EXPECT_NEAR(first.yMax, previewed.front().yMax, kHalfMillimetre);
      if (!c.atTheMargin) continue;
      // The text's first line: row 0, or row 2 under a header line.
      const int textRow = c.header ? 2 : 0;
      const auto line = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
        return std::floor((w.yMax - rowBaseline(0)) / kRow) >= textRow;
      });
      ASSERT_NE(line, words.end());
      bool left = false;
      for (const Side& side : pdfOrder) left = left || side.left == page;
      EXPECT_NEAR(line->xMin, columnX(left ? layout.leftHalf : layout.rightHalf), kHalfMillimetre) << line->text;
      EXPECT_LT(line->yMin, rowBaseline(textRow) + kHalfMillimetre) << line->text;
      EXPECT_GT(line->yMax, rowBaseline(textRow) - kHalfMillimetre) << line->text;
      // Each line's closing "end" stands in the same column in both: every
      // character before it took the columns the PCL stream gave it.
      std::vector<double> pdfEnds, pclEnds;
      for (const PdfWord& w : words) {
        if (w.text == "end") pdfEnds.push_back(w.xMin);
      }
      for (const PdfWord& w : previewed) {
        if (w.text == "end") pclEnds.push_back(w.xMin);
      }
      ASSERT_EQ(pdfEnds.size(), pclEnds.size());
      for (std::size_t k = 0; k < pdfEnds.size(); ++k) EXPECT_NEAR(pdfEnds[k], pclEnds[k], kHalfMillimetre) << k;
      if (!c.header) {
        // The page's words in order are the preview's, where the PCL
        // stream has the same characters.
        std::string pdfText, pclText;
        for (const PdfWord& w : words) pdfText += w.text + " ";
        for (const PdfWord& w : previewed) pclText += w.text + " ";
        if (c.text.find("日本語") == std::string::npos) {
          EXPECT_EQ(pdfText, pclText);
        }
      }
    }

    const std::vector<PdfFont> fonts = readFonts(dir.file("out.pdf"), 1, c.pages / 2, &error);
    ASSERT_FALSE(fonts.empty()) << error;
    for (const PdfFont& font : fonts) EXPECT_TRUE(font.embedded && font.subset) << font.name;
  }
}

// Where the PCL stream prints a "?", the PDF prints the character, in a
// font that has it: accents, Greek, Cyrillic, box drawing in one cell, CJK
// and emoji in two, a character no font holds as a box.
TEST(PdfBooklet, EveryCharacterInAFontThatHasIt) {
  const TempDir dir;
  ScopedEnvironment env;
  env.set("PAPERSIZE", "letter");
  dir.write("notes.txt", "é Ωλ Жд ─┼ 日本 😀 \U0010FFFD x\n");
  const BinaryRun pdf = runFolix({"notes.txt", "/A", "/X"}, "out.pdf\n", dir.path());
  ASSERT_EQ(pdf.exitCode, 0) << pdf.output;
  std::string error;
  const std::vector<PdfPage> pages = readWords(dir.file("out.pdf"), &error);
  ASSERT_EQ(pages.size(), 2u) << error;
  // Each glyph in the middle of its cells: one a character, two for CJK
  // and emoji. The code point no font holds is a box with its number.
  const struct {
    const char* text;
    int column;
    int cells;
  } expected[] = {
      {"é", 95, 1},   {"Ωλ", 97, 2}, {"Жд", 100, 2},  {"─┼", 103, 2},  {"日", 106, 2},
      {"本", 108, 2}, {"😀", 111, 2}, {"10F", 114, 1}, {"FFD", 114, 1}, {"x", 116, 1},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.text);
    const auto word =
        std::find_if(pages[0].words.begin(), pages[0].words.end(), [&](const PdfWord& w) { return w.text == e.text; });
    ASSERT_NE(word, pages[0].words.end());
    EXPECT_NEAR((word->xMin + word->xMax) / 2, columnX(e.column) + e.cells * kColumn / 2, kHalfMillimetre);
    EXPECT_LT(word->xMax - word->xMin, e.cells * kColumn + kHalfMillimetre);
  }
  const std::vector<PdfFont> fonts = readFonts(dir.file("out.pdf"), 1, 2, &error);
  std::string names;
  for (const PdfFont& font : fonts) {
    names += font.name + " ";
    EXPECT_TRUE(font.embedded && font.subset) << font.name;
  }
  EXPECT_NE(names.find("DejaVuSansMono"), std::string::npos) << names;
  EXPECT_NE(names.find("WenQuanYi"), std::string::npos) << names;
}

}  // namespace
}  // namespace folix::testing
