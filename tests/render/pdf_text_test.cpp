// What a PDF of cells holds, read back with poppler: each cluster as text
// at the cell asked for, words as words, pages of their own sizes, upside
// down when asked, fonts embedded as subsets, streams compressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "poppler_readback.h"
#include "render_fixture.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

using render::CellText;
using render::Page;

std::string writePdf(const TempDir& dir, const std::vector<Page>& pages, const render::DocumentInfo& info = {}) {
  const std::string path = dir.file("cells.pdf");
  const render::FontSet* fonts = defaultFonts();
  if (fonts == nullptr) return path;
  std::unique_ptr<render::PdfDocument> document;
  const render::Status created = render::PdfDocument::create(*fonts, path, info, &document);
  EXPECT_TRUE(created.ok()) << created.message();
  if (!created.ok()) return path;
  for (const Page& page : pages) {
    const render::Status added = document->addPage(page);
    EXPECT_TRUE(added.ok()) << added.message();
  }
  const render::Status finished = document->finish();
  EXPECT_TRUE(finished.ok()) << finished.message();
  return path;
}

std::vector<PdfPage> wordsOf(const std::string& path) {
  std::string error;
  std::vector<PdfPage> pages = readWords(path, &error);
  EXPECT_TRUE(error.empty()) << error;
  return pages;
}

const PdfWord* findWord(const PdfPage& page, const std::string& text) {
  for (const PdfWord& word : page.words) {
    if (word.text == text) return &word;
  }
  return nullptr;
}

struct Placed {
  const char* what;
  const char* text;
  int cells;
  int column;
  int row;
};

// Each alone between blank cells, so that pdftotext makes it a word.
const Placed kPlaced[] = {
    {"ASCII letter", "A", 1, 0, 0},         {"Latin-1 accent", "\u00e9", 1, 4, 0},
    {"Latin Extended", "\u0151", 1, 8, 0},  {"Greek", "\u03a9", 1, 12, 0},
    {"Cyrillic", "\u0416", 1, 16, 0},       {"box drawing", "\u2554", 1, 20, 0},
    {"CJK, two cells", "\u4e2d", 2, 24, 0}, {"emoji, two cells", "\U0001F600", 2, 30, 0},
    {"on a later row", "Z", 1, 2, 5},       {"far right", "\u00df", 1, 160, 40},
};

TEST(PdfText, EachClusterIsTextWhereItsCellIs) {
  TempDir dir;
  Page page;
  for (const Placed& placed : kPlaced)
    page.cells.push_back(cellAt(placed.column, placed.row, placed.text, placed.cells));
  const std::vector<PdfPage> pages = wordsOf(writePdf(dir, {page}));
  ASSERT_EQ(pages.size(), 1u);
  for (const Placed& placed : kPlaced) {
    SCOPED_TRACE(placed.what);
    const PdfWord* word = findWord(pages[0], placed.text);
    ASSERT_NE(word, nullptr) << "no word " << placed.text;
    const CellText cell = cellAt(placed.column, placed.row, placed.text, placed.cells);
    EXPECT_NEAR(word->xMin, cell.x, kHalfMillimetre);
    EXPECT_LT(word->yMin, cell.baseline);
    EXPECT_GT(word->yMax, cell.baseline);
    // Within its cells, and a wide one across both.
    EXPECT_LE(word->xMax, cell.x + placed.cells * kCell + kHalfMillimetre);
    if (placed.cells == 2) {
      EXPECT_GT(word->xMax, cell.x + 1.5 * kCell);
    }
  }
}

TEST(PdfText, BytesThatAreNotUtf8AreTheReplacementCharacter) {
  TempDir dir;
  Page page;
  addWord(page, 0, 0, "ok");
  page.cells.push_back(cellAt(3, 0, "\xff"));
  page.cells.push_back(cellAt(5, 0, "\xc3"));
  addWord(page, 7, 0, "on");
  const std::vector<PdfPage> pages = wordsOf(writePdf(dir, {page}));
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> words;
  for (const PdfWord& word : pages[0].words) words.push_back(word.text);
  EXPECT_EQ(words, (std::vector<std::string>{"ok", "\uFFFD", "\uFFFD", "on"}));
}

TEST(PdfText, CellsOneAfterAnotherAreWordsAndLines) {
  TempDir dir;
  Page page;
  addWord(page, 0, 0, "Harbour log, day 12");
  addWord(page, 3, 1, "north wind");
  const std::vector<PdfPage> pages = wordsOf(writePdf(dir, {page}));
  ASSERT_EQ(pages.size(), 1u);
  struct Expected {
    const char* text;
    int column, row, length;
  };
  const Expected expected[] = {{"Harbour", 0, 0, 7}, {"log,", 8, 0, 4},  {"day", 13, 0, 3},
                               {"12", 17, 0, 2},     {"north", 3, 1, 5}, {"wind", 9, 1, 4}};
  ASSERT_EQ(pages[0].words.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const PdfWord& word = pages[0].words[i];
    const CellText first = cellAt(expected[i].column, expected[i].row, "");
    EXPECT_EQ(word.text, expected[i].text);
    EXPECT_NEAR(word.xMin, first.x, kHalfMillimetre) << word.text;
    EXPECT_NEAR(word.xMax, first.x + expected[i].length * kCell, kHalfMillimetre) << word.text;
    EXPECT_LT(word.yMin, first.baseline);
    EXPECT_GT(word.yMax, first.baseline);
  }
  const ToolRun text = runTool({"pdftotext", "-layout", dir.file("cells.pdf"), "-"});
  EXPECT_NE(text.out.find("Harbour log, day 12"), std::string::npos) << text.out;
}

TEST(PdfText, AnUpsideDownPageMirrorsItsText) {
  TempDir dir;
  Page upright;
  addWord(upright, 0, 0, "Hello");
  Page turned = upright;
  turned.upsideDown = true;
  const std::vector<PdfPage> pages = wordsOf(writePdf(dir, {upright, turned}));
  ASSERT_EQ(pages.size(), 2u);
  const PdfWord* straight = findWord(pages[0], "Hello");
  const PdfWord* mirrored = findWord(pages[1], "Hello");
  ASSERT_NE(straight, nullptr);
  ASSERT_NE(mirrored, nullptr);
  const CellText first = cellAt(0, 0, "");
  EXPECT_NEAR(straight->xMin, first.x, kHalfMillimetre);
  // Turned about the page's centre: the word ends where the page's right
  // edge less its x is, and its baseline as far from the bottom.
  EXPECT_NEAR(mirrored->xMax, kLetterWidth - first.x, kHalfMillimetre);
  EXPECT_NEAR(mirrored->xMin, kLetterWidth - first.x - 5 * kCell, kHalfMillimetre);
  EXPECT_LT(mirrored->yMin, kLetterHeight - first.baseline);
  EXPECT_GT(mirrored->yMax, kLetterHeight - first.baseline);
}

TEST(PdfText, EachPageHasItsOwnSize) {
  TempDir dir;
  Page letter;
  addWord(letter, 0, 0, "letter");
  Page a4;
  a4.width = 297 * 72 / 25.4;
  a4.height = 210 * 72 / 25.4;
  addWord(a4, 0, 0, "A4");
  const std::vector<PdfPage> pages = wordsOf(writePdf(dir, {letter, a4, letter}));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NEAR(pages[0].width, 792, 0.01);
  EXPECT_NEAR(pages[0].height, 612, 0.01);
  EXPECT_NEAR(pages[1].width, 841.89, 0.01);
  EXPECT_NEAR(pages[1].height, 595.28, 0.01);
  EXPECT_NEAR(pages[2].width, 792, 0.01);
  ASSERT_EQ(pages[1].words.size(), 1u);
  EXPECT_EQ(pages[1].words[0].text, "A4");
}

TEST(PdfText, TheMetadataHoldsTheTitleAndTheCreator) {
  TempDir dir;
  const std::string path = writePdf(dir, {Page{}}, render::DocumentInfo{"harbour-log.txt", "folix"});
  EXPECT_EQ(readInfo(path, "Title"), "harbour-log.txt");
  EXPECT_EQ(readInfo(path, "Creator"), "folix");
  EXPECT_EQ(readInfo(path, "Pages"), "1");
}

std::vector<PdfFont> fontsOf(const std::string& path, int first, int last) {
  std::string error;
  std::vector<PdfFont> fonts = readFonts(path, first, last, &error);
  EXPECT_TRUE(error.empty()) << error;
  return fonts;
}

bool isPrimary(const PdfFont& font) { return font.name.find("DejaVuSansMono") != std::string::npos; }

TEST(PdfFonts, EveryFontIsAnEmbeddedSubsetAndCjkComesFromAnother) {
  TempDir dir;
  Page ascii;
  addWord(ascii, 0, 0, "plain ASCII, Greek \u03b1\u03b2 and box \u2500\u2502");
  Page cjk;
  cjk.cells.push_back(cellAt(0, 0, "\u4e2d", 2));
  cjk.cells.push_back(cellAt(2, 0, "\u6587", 2));
  const std::string path = writePdf(dir, {ascii, cjk});

  const std::vector<PdfFont> first = fontsOf(path, 1, 1);
  ASSERT_FALSE(first.empty());
  for (const PdfFont& font : first) EXPECT_TRUE(isPrimary(font)) << font.name;

  const std::vector<PdfFont> second = fontsOf(path, 2, 2);
  ASSERT_FALSE(second.empty());
  EXPECT_TRUE(std::none_of(second.begin(), second.end(), isPrimary));

  for (const PdfFont& font : fontsOf(path, 1, 2)) {
    EXPECT_TRUE(font.embedded) << font.name;
    EXPECT_TRUE(font.subset) << font.name;
  }
}

TEST(PdfFonts, StreamsAreCompressed) {
  TempDir dir;
  Page page;
  for (int row = 0; row < 60; ++row) addWord(page, 0, row, "The harbour master wrote each entry with care.");
  const std::string path = writePdf(dir, {page});
  const std::string bytes = dir.read(path);
  EXPECT_NE(bytes.find("/FlateDecode"), std::string::npos);
  // Neither the text nor the operators that draw it show uncompressed.
  EXPECT_EQ(bytes.find("harbour"), std::string::npos);
  EXPECT_EQ(bytes.find(" Tj"), std::string::npos);
  EXPECT_EQ(bytes.find("BT\n"), std::string::npos);
}

}  // namespace
}  // namespace folix::testing
