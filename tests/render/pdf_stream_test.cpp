// Pages handed over one at a time and drawn on several threads make one
// PDF, every page once and in the order given, that reaches its sink only
// when finished; a join follows any order of the parts' pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "poppler_readback.h"
#include "render/pdf_join.h"
#include "render_fixture.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

using render::Page;
using render::Status;

constexpr double kA4Width = 297 * 72 / 25.4, kA4Height = 210 * 72 / 25.4;

// Page index (from 0) as the test expects to find it: "sheet N" on row
// N % 7, every fourth page A4 and every fifth upside down.
void fill(std::size_t index, Page& page) {
  page = Page();
  if (index % 4 == 1) {
    page.width = kA4Width;
    page.height = kA4Height;
  }
  page.upsideDown = index % 5 == 2;
  addWord(page, 3, static_cast<int>(index % 7), "sheet " + std::to_string(index + 1));
}

struct Collected {
  std::string bytes;
  std::vector<std::size_t> pieces;
};

render::PageFill filling(std::size_t index) {
  return [index](Page* page) {
    fill(index, *page);
    return Status();
  };
}

render::ByteSink collectInto(Collected& collected) {
  return [&collected](const unsigned char* bytes, std::size_t length) {
    collected.bytes.append(reinterpret_cast<const char*>(bytes), length);
    collected.pieces.push_back(length);
    return Status();
  };
}

TEST(PdfStream, PagesComeOutInTheOrderGivenWithTheirSizeTurnAndText) {
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    Collected collected;
    render::PdfStream stream(*defaultFonts(), collectInto(collected), {{"a stream", "folix"}, threads});
    // Runs of 8 pages go to the threads in turn, and come back round.
    constexpr std::size_t kPages = 29;
    for (std::size_t i = 0; i < kPages; ++i) ASSERT_TRUE(stream.addPage(filling(i)).ok());
    EXPECT_TRUE(collected.bytes.empty()) << "bytes before the stream was finished";
    const Status finished = stream.finish();
    ASSERT_TRUE(finished.ok()) << finished.message();
    ASSERT_FALSE(collected.pieces.empty());
    EXPECT_LE(*std::max_element(collected.pieces.begin(), collected.pieces.end()), 64u * 1024);

    TempDir dir;
    const std::string path = dir.write("stream.pdf", collected.bytes);
    EXPECT_EQ(readInfo(path, "Pages"), std::to_string(kPages));
    EXPECT_EQ(readInfo(path, "Title"), "a stream");
    std::string error;
    const std::vector<PdfPage> pages = readWords(path, &error);
    ASSERT_EQ(pages.size(), kPages) << error;
    for (std::size_t i = 0; i < kPages; ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      const bool a4 = i % 4 == 1;
      EXPECT_NEAR(pages[i].width, a4 ? kA4Width : kLetterWidth, 0.01);
      EXPECT_NEAR(pages[i].height, a4 ? kA4Height : kLetterHeight, 0.01);
      ASSERT_EQ(pages[i].words.size(), 2u);
      const PdfWord& number = pages[i].words[0].text == "sheet" ? pages[i].words[1] : pages[i].words[0];
      EXPECT_EQ(number.text, std::to_string(i + 1));
      // "sheet " takes columns 3 to 8: the number starts in column 9.
      const double x = i % 5 == 2 ? pages[i].width - number.xMax : number.xMin;
      EXPECT_NEAR(x, 36 + 9 * kCell, kHalfMillimetre);
    }
    for (const PdfFont& font : readFonts(path, 1, static_cast<int>(kPages), &error)) {
      EXPECT_TRUE(font.embedded && font.subset) << font.name;
    }
  }
}

TEST(PdfStream, AShortDocumentEmbedsItsFontOnce) {
  Collected collected;
  render::PdfStream stream(*defaultFonts(), collectInto(collected), {{}, 8});
  for (std::size_t i = 0; i < 8; ++i) ASSERT_TRUE(stream.addPage(filling(i)).ok());
  ASSERT_TRUE(stream.finish().ok());
  TempDir dir;
  std::string error;
  const std::vector<PdfFont> fonts = readFonts(dir.write("short.pdf", collected.bytes), 1, 8, &error);
  ASSERT_EQ(fonts.size(), 1u) << error;
  EXPECT_TRUE(fonts[0].embedded && fonts[0].subset);
}

TEST(PdfStream, APageThatCannotBeMadeStopsTheDocument) {
  Collected collected;
  render::PdfStream stream(*defaultFonts(), collectInto(collected), {{}, 2});
  Status added;
  for (std::size_t i = 0; i < 40 && added.ok(); ++i) {
    added = stream.addPage(i == 3 ? render::PageFill([](Page*) { return Status::error("page 4 cannot be read"); })
                                  : filling(i));
  }
  EXPECT_EQ(stream.finish().message(), "page 4 cannot be read");
  EXPECT_TRUE(collected.bytes.empty());
}

TEST(PdfStream, AStreamOfNoPageIsOneBlankLetterPage) {
  Collected collected;
  render::PdfStream stream(*defaultFonts(), collectInto(collected), {});
  ASSERT_TRUE(stream.finish().ok());
  TempDir dir;
  const std::string path = dir.write("blank.pdf", collected.bytes);
  EXPECT_EQ(readInfo(path, "Pages"), "1");
  std::string error;
  const std::vector<PdfPage> pages = readWords(path, &error);
  ASSERT_EQ(pages.size(), 1u) << error;
  EXPECT_NEAR(pages[0].width, kLetterWidth, 0.01);
  EXPECT_TRUE(pages[0].words.empty());
}

TEST(PdfStream, ASinkThatFailsEndsTheStreamInItsWords) {
  std::size_t calls = 0;
  const render::ByteSink refusing = [&calls](const unsigned char*, std::size_t) {
    ++calls;
    return Status::error("the disk is full");
  };
  render::PdfStream stream(*defaultFonts(), refusing, {{}, 2});
  for (std::size_t i = 0; i < 5; ++i) ASSERT_TRUE(stream.addPage(filling(i)).ok());
  EXPECT_EQ(stream.finish().message(), "the disk is full");
  EXPECT_EQ(calls, 1u);
  EXPECT_FALSE(stream.addPage(filling(5)).ok());
  EXPECT_FALSE(stream.finish().ok());
}

// Two documents of two pages each, joined in an order of their pages.
TEST(PdfJoin, FollowsTheOrderItIsGiven) {
  std::vector<std::string> parts(2);
  for (std::size_t part = 0; part < 2; ++part) {
    std::unique_ptr<render::PdfDocument> document;
    ASSERT_TRUE(render::PdfDocument::createInMemory(*defaultFonts(), &parts[part], {}, &document).ok());
    for (std::size_t n = 0; n < 2; ++n) {
      Page page;
      addWord(page, 0, 0, "part" + std::to_string(part + 1) + "page" + std::to_string(n + 1));
      ASSERT_TRUE(document->addPage(page).ok());
    }
    ASSERT_TRUE(document->finish().ok());
  }
  std::string joined;
  const std::unique_ptr<render::OutputFile> output = render::OutputFile::inMemory(&joined);
  const Status ordered = render::joinPdfs(parts, {{1, 1}, {0, 0}, {1, 0}, {0, 1}}, *output);
  ASSERT_TRUE(ordered.ok()) << ordered.message();
  TempDir dir;
  std::string error;
  const std::vector<PdfPage> pages = readWords(dir.write("joined.pdf", joined), &error);
  ASSERT_EQ(pages.size(), 4u) << error;
  const char* const expected[] = {"part2page2", "part1page1", "part2page1", "part1page2"};
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(pages[i].words.size(), 1u);
    EXPECT_EQ(pages[i].words[0].text, expected[i]);
  }

  const std::vector<std::vector<render::PartPage>> wrong = {
      {{0, 0}, {0, 1}, {1, 0}},          // a page left out
      {{0, 0}, {0, 0}, {1, 0}, {1, 1}},  // a page twice
      {{0, 0}, {0, 1}, {1, 0}, {1, 2}},  // a page part 2 does not have
      {{0, 0}, {0, 1}, {2, 0}, {1, 1}},  // a part there is not
  };
  for (const auto& order : wrong) {
    std::string none;
    const std::unique_ptr<render::OutputFile> out = render::OutputFile::inMemory(&none);
    const Status refused = render::joinPdfs(parts, order, *out);
    EXPECT_NE(refused.message().find("cannot join the parts of the PDF"), std::string::npos) << refused.message();
    EXPECT_TRUE(none.empty());
  }
}

}  // namespace
}  // namespace folix::testing
