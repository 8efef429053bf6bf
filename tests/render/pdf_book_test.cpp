// A book drawn on several threads is one PDF: every page once, in order,
// of its own size and turn, with its text, as poppler reads it; failures
// come back in words.
#include <gtest/gtest.h>

#include <atomic>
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

// Page index (from 0): "page N" on row N % 10, a CJK character and an
// emoji (an image in the PDF) on the first row; every third page A4, every
// fourth upside down.
Status makeNumbered(std::size_t index, Page* page) {
  *page = Page{};
  if (index % 3 == 2) {
    page->width = kA4Width;
    page->height = kA4Height;
  }
  page->upsideDown = index % 4 == 3;
  addWord(*page, 0, static_cast<int>(index % 10), "page " + std::to_string(index + 1));
  page->cells.push_back(cellAt(10, 0, "\u4e2d", 2));
  page->cells.push_back(cellAt(13, 0, "\U0001F600", 2));
  return Status();
}

Status writeBook(const std::string& path, std::size_t pages, unsigned threads,
                 const render::PageMaker& make = makeNumbered) {
  return render::writePdfBook(*defaultFonts(), pages, make, render::BookOptions{{"a book", "folix"}, threads}, path);
}

TEST(PdfBook, EveryPageOnceInOrderWithItsSizeTurnAndText) {
  for (const unsigned threads : {1u, 4u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TempDir dir;
    const std::string path = dir.file("book.pdf");
    constexpr std::size_t kPages = 11;
    std::vector<std::atomic<int>> asked(kPages);
    const render::PageMaker counted = [&](std::size_t index, Page* page) {
      ++asked.at(index);
      return makeNumbered(index, page);
    };
    const Status written = writeBook(path, kPages, threads, counted);
    ASSERT_TRUE(written.ok()) << written.message();
    for (std::size_t i = 0; i < kPages; ++i) EXPECT_EQ(asked[i], 1) << "page " << i + 1;

    const ToolRun info = runTool({"pdfinfo", path});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(info.out.find("rror"), std::string::npos) << info.out;
    EXPECT_EQ(readInfo(path, "Pages"), std::to_string(kPages));
    EXPECT_EQ(readInfo(path, "Title"), "a book");

    std::string error;
    const std::vector<PdfPage> pages = readWords(path, &error);
    ASSERT_EQ(pages.size(), kPages) << error;
    for (std::size_t i = 0; i < kPages; ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      const bool a4 = i % 3 == 2;
      EXPECT_NEAR(pages[i].width, a4 ? kA4Width : kLetterWidth, 0.01);
      EXPECT_NEAR(pages[i].height, a4 ? kA4Height : kLetterHeight, 0.01);
      ASSERT_EQ(pages[i].words.size(), 4u);
      const PdfWord* number = nullptr;
      for (const PdfWord& word : pages[i].words) {
        if (word.text == std::to_string(i + 1)) number = &word;
      }
      ASSERT_NE(number, nullptr);
      const render::CellText cell = cellAt(5, static_cast<int>(i % 10), "");
      const double x = i % 4 == 3 ? pages[i].width - number->xMax : number->xMin;
      EXPECT_NEAR(x, cell.x, kHalfMillimetre);
    }
    std::vector<PdfFont> fonts = readFonts(path, 1, static_cast<int>(kPages), &error);
    ASSERT_FALSE(fonts.empty()) << error;
    for (const PdfFont& font : fonts) {
      EXPECT_TRUE(font.embedded && font.subset) << font.name;
    }
  }
}

TEST(PdfBook, HoldsTheTextOfTheSamePagesWrittenOneByOne) {
  TempDir dir;
  ASSERT_TRUE(writeBook(dir.file("book.pdf"), 9, 3).ok());
  std::unique_ptr<render::PdfDocument> document;
  ASSERT_TRUE(render::PdfDocument::create(*defaultFonts(), dir.file("pages.pdf"), {}, &document).ok());
  Page page;
  for (std::size_t i = 0; i < 9; ++i) {
    ASSERT_TRUE(makeNumbered(i, &page).ok());
    ASSERT_TRUE(document->addPage(page).ok());
  }
  ASSERT_TRUE(document->finish().ok());
  const ToolRun book = runTool({"pdftotext", "-layout", dir.file("book.pdf"), "-"});
  const ToolRun pages = runTool({"pdftotext", "-layout", dir.file("pages.pdf"), "-"});
  EXPECT_EQ(book.exitCode, 0);
  EXPECT_NE(book.out.find("page 9"), std::string::npos) << book.out;
  EXPECT_EQ(book.out, pages.out);
}

TEST(PdfBook, ABookOfOnePageOrNoneIsAWholePdf) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}}) {
    TempDir dir;
    const std::string path = dir.file("book.pdf");
    ASSERT_TRUE(writeBook(path, count, 8).ok());
    EXPECT_EQ(readInfo(path, "Pages"), "1");
    std::string error;
    const std::vector<PdfPage> pages = readWords(path, &error);
    ASSERT_EQ(pages.size(), 1u) << error;
    EXPECT_EQ(pages[0].words.size(), count == 0 ? 0u : 4u);
  }
}

TEST(PdfBook, APageThatCannotBeMadeStopsTheBook) {
  TempDir dir;
  const render::PageMaker failing = [](std::size_t index, Page* page) {
    if (index == 6) return Status::error("page 7 cannot be read");
    return makeNumbered(index, page);
  };
  const Status written = writeBook(dir.file("book.pdf"), 12, 4, failing);
  EXPECT_EQ(written.message(), "page 7 cannot be read");
}

TEST(PdfBook, AnOutputThatCannotBeWrittenSaysSo) {
  TempDir dir;
  const std::string missing = dir.file("no-such-folder/book.pdf");
  const Status inMissingFolder = writeBook(missing, 3, 2);
  EXPECT_NE(inMissingFolder.message().find(missing + ": No such file or directory"), std::string::npos)
      << inMissingFolder.message();
  const Status onFullDisk = writeBook("/dev/full", 3, 2);
  EXPECT_NE(onFullDisk.message().find("/dev/full: No space left on device"), std::string::npos) << onFullDisk.message();
}

TEST(PdfBook, PartsOfAnotherShapeAreNotJoined) {
  std::string joined;
  const std::unique_ptr<render::OutputFile> output = render::OutputFile::inMemory(&joined);
  const Status notPdf = render::joinPdfs({"%PDF-1.5\nnot a document cairo wrote\n"}, *output);
  EXPECT_FALSE(notPdf.ok());
  EXPECT_NE(notPdf.message().find("cannot join the parts of the PDF: part 1"), std::string::npos) << notPdf.message();
  const Status none = render::joinPdfs({}, *output);
  EXPECT_FALSE(none.ok());
}

}  // namespace
}  // namespace folix::testing
