// One job drawn both ways: folix-preview's PDF of the PCL stream and the
// PDF writer's PDF of the same text put each word in the same place, in
// the same fonts. Where PCL has no code for a character (CJK, emoji) the
// stream holds a "?", in the cell where the PDF writer starts the
// character; and the previewer's own drawing, handed such characters,
// takes them from the fonts the writer takes them from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_words.h"
#include "preview/side_renderer.h"
#include "render/pdf_document.h"
#include "run_binary.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

// Positions agree to a hundredth of a point: both PDFs hold the same
// numbers but for the rounding of the reader's single precision.
constexpr double kSamePlace = 0.01;

// The fonts pdffonts lists, without the subset's tag ("ABCDEF+"); each
// must be embedded as a subset.
std::set<std::string> fontsOf(const std::string& path) {
  const ProgramRun run = runProgram({"pdffonts", path}, ".");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> names;
  std::istringstream lines(run.out);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2 || line.empty()) continue;  // the heading and its rule
    std::istringstream fields(line);
    std::string name, field, emb, sub;
    fields >> name;
    std::vector<std::string> rest;
    while (fields >> field) rest.push_back(field);
    // ... emb sub uni object ID: the three answers stand five from the end.
    EXPECT_GE(rest.size(), 5u) << line;
    if (rest.size() < 5) continue;
    EXPECT_EQ(rest[rest.size() - 5], "yes") << line;
    EXPECT_EQ(rest[rest.size() - 4], "yes") << line;
    const std::size_t plus = name.find('+');
    names.insert(plus == std::string::npos ? name : name.substr(plus + 1));
  }
  return names;
}

const PdfWord& wordOf(const PdfPage& page, const std::string& text) {
  static const PdfWord none;
  const auto found =
      std::find_if(page.words.begin(), page.words.end(), [&](const PdfWord& w) { return w.text == text; });
  EXPECT_NE(found, page.words.end()) << text;
  return found == page.words.end() ? none : *found;
}

TEST(SameDrawing, ThePreviewOfTheStreamIsThePdfOfTheText) {
  const TempDir dir;
  dir.write("mix.txt",
            "Café naïve Ångström\r\n"
            "┌──┐ box │x│\r\n"
            "日本語 text\r\n"
            "smile 😀 end\r\n");
  ::setenv("PAPERSIZE", "letter", 1);
  const BinaryRun pcl = runFolix({"mix.txt", "/A", "/X"}, "out.prn\n", dir.path());
  const BinaryRun pdf = runFolix({"mix.txt", "/A", "/X"}, "writer.pdf\n", dir.path());
  ::unsetenv("PAPERSIZE");
  ASSERT_EQ(pcl.exitCode, 0) << pcl.output;
  ASSERT_EQ(pdf.exitCode, 0) << pdf.output;
  const ProgramRun preview = runProgram({FOLIX_PREVIEW_BINARY, "out.prn", "preview.pdf"}, dir.path());
  ASSERT_EQ(preview.exitCode, 0) << preview.err;

  std::string error;
  const std::vector<PdfPage> drawn = readWords(dir.file("preview.pdf"), &error);
  ASSERT_EQ(drawn.size(), 2u) << error;
  const std::vector<PdfPage> written = readWords(dir.file("writer.pdf"), &error);
  ASSERT_EQ(written.size(), 2u) << error;
  const PdfPage& p = drawn[0];
  const PdfPage& w = written[0];
  EXPECT_NEAR(p.width, w.width, kSamePlace);
  EXPECT_NEAR(p.height, w.height, kSamePlace);

  // The words both languages carry land on the same boxes.
  for (const char* text : {"Café", "naïve", "Ångström", "┌──┐", "box", "│x│", "text", "smile", "end"}) {
    SCOPED_TRACE(text);
    const PdfWord& a = wordOf(p, text);
    const PdfWord& b = wordOf(w, text);
    // "text" and "end" too, after the wide characters: each takes two
    // columns in both.
    EXPECT_NEAR(a.xMin, b.xMin, kSamePlace);
    EXPECT_NEAR(a.xMax, b.xMax, kSamePlace);
    EXPECT_NEAR(a.yMin, b.yMin, kSamePlace);
    EXPECT_NEAR(a.yMax, b.yMax, kSamePlace);
  }
  // A column of compressed print, from a word of four characters.
  const PdfWord& cafe = wordOf(w, "Café");
  const double column = (cafe.xMax - cafe.xMin) / 4;
  ASSERT_GT(column, 4.0);
  ASSERT_LT(column, 4.5);
  // The stream's "?" and a blank stand in the two cells the PDF writer
  // prints a CJK character or the emoji over, so the rest of the line
  // keeps its columns in both.
  const PdfWord& cjk = wordOf(p, "?");
  EXPECT_NEAR(cjk.xMin, cafe.xMin, kSamePlace);
  EXPECT_NEAR(cjk.yMax, wordOf(w, "日").yMax, kSamePlace);
  EXPECT_NEAR((wordOf(w, "日").xMin + wordOf(w, "日").xMax) / 2, cafe.xMin + column, column / 2);
  const auto smiley = std::find_if(p.words.rbegin(), p.words.rend(), [](const PdfWord& x) { return x.text == "?"; });
  ASSERT_NE(smiley, p.words.rend());
  EXPECT_NEAR(smiley->xMin, wordOf(w, "😀").xMin, kSamePlace);
  EXPECT_NEAR(smiley->yMax, wordOf(w, "😀").yMax, kSamePlace);

  // The same fixed-pitch font for what both carry; the writer adds only
  // the fonts of what the stream cannot hold.
  const std::set<std::string> previewFonts = fontsOf(dir.file("preview.pdf"));
  const std::set<std::string> writerFonts = fontsOf(dir.file("writer.pdf"));
  EXPECT_EQ(previewFonts, std::set<std::string>{"DejaVuSansMono"});
  EXPECT_TRUE(std::includes(writerFonts.begin(), writerFonts.end(), previewFonts.begin(), previewFonts.end()));
  EXPECT_GT(writerFonts.size(), previewFonts.size());
}

// The previewer's drawing of a side holding what no PCL symbol set
// prints: accents and box drawing in DejaVu Sans Mono, CJK in the font the
// PDF writer takes it from, a code point no font holds as a box with its
// number.
TEST(SameDrawing, ThePreviewDrawsEveryCharacterInAFontThatHasIt) {
  const TempDir dir;
  dir.write("cjk.txt", "é─日本x\n");
  ::setenv("PAPERSIZE", "letter", 1);
  const BinaryRun pdf = runFolix({"cjk.txt", "/A", "/X"}, "writer.pdf\n", dir.path());
  ::unsetenv("PAPERSIZE");
  ASSERT_EQ(pdf.exitCode, 0) << pdf.output;
  const std::set<std::string> writerFonts = fontsOf(dir.file("writer.pdf"));

  std::unique_ptr<render::FontSet> fonts;
  const render::Status opened = render::FontSet::open("DejaVu Sans Mono", &fonts);
  ASSERT_TRUE(opened.ok()) << opened.message();
  preview::Side side;
  side.paper = "letter";
  side.width = 11;
  side.height = 8.5;
  const char32_t characters[] = {U'é', U'─', U'日', U'本', U'x', U'\U0010FFFD'};
  float x = 1;
  for (const char32_t c : characters) {
    side.glyphs.push_back(preview::Glyph{x, 1, 0.1f, c});
    x += c == U'x' ? 0.2f : 0.1f;  // a space after the x
  }
  render::Page page;
  preview::pageOfSide(side, {}, preview::DrawOptions{}, &page);
  std::unique_ptr<render::PdfDocument> document;
  ASSERT_TRUE(render::PdfDocument::create(*fonts, dir.file("side.pdf"), {"side", "test"}, &document).ok());
  ASSERT_TRUE(document->addPage(page).ok());
  const render::Status finished = document->finish();
  ASSERT_TRUE(finished.ok()) << finished.message();

  std::string error;
  const std::vector<PdfPage> pages = readWords(dir.file("side.pdf"), &error);
  ASSERT_EQ(pages.size(), 1u) << error;
  std::string text;
  for (const PdfWord& word : pages[0].words) text += word.text + " ";
  EXPECT_NE(text.find("é─日本x "), std::string::npos) << text;
  EXPECT_NE(text.find("10F"), std::string::npos) << text;
  EXPECT_EQ(fontsOf(dir.file("side.pdf")), writerFonts);
}

}  // namespace
}  // namespace folix::testing
