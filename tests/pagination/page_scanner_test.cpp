#include "pagination/page_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pagination/page_test_support.h"
#include "pagination/reference_pages.h"

namespace folix {
namespace {

using testing::pageStarts;
using testing::run;

// Feeds file to a scanner in blocks of the given lengths (the last one
// repeated until the file is used up), as the analysis would, stopping when
// the scan does.
PageScanner scanInBlocks(const std::string& file, bool wrapLines, int lineWidth,
                         const std::vector<std::size_t>& lengths) {
  PageScanner scanner(wrapLines, lineWidth);
  std::size_t at = 0;
  std::size_t next = 0;
  while (at < file.size()) {
    const std::size_t length = std::min(lengths[std::min(next++, lengths.size() - 1)], file.size() - at);
    if (!scanner.scan(std::string_view(file).substr(at, length))) break;
    at += length;
  }
  scanner.finish();
  return scanner;
}

// Random text mixing every byte that matters: lines of all lengths with CR
// LF or LF alone, lone CRs, form feeds alone and in runs, and letters with no
// line end. Heavy profiles reach the 512-page limit.
std::string generatedFile(std::mt19937& random, int pieces, int formFeedWeight) {
  std::string file;
  for (int i = 0; i < pieces; ++i) {
    const auto pick = static_cast<int>(random() % static_cast<unsigned>(10 + formFeedWeight));
    const auto letters = static_cast<std::int64_t>(random() % (random() % 4 == 0 ? 400 : 12));
    switch (pick) {
      case 0:
      case 1:
      case 2: file += run('a', letters) + "\r\n"; break;
      case 3:
      case 4: file += run('b', letters) + "\n"; break;
      case 5: file += "\r"; break;
      case 6: file += run('c', letters); break;
      case 7: file += "\r\n"; break;
      case 8: file += "\f\f"; break;
      default: file += "\f"; break;
    }
  }
  return file;
}

void expectSameAsReference(const PageScanner& scanner, const testing::ReferencePages& expected,
                           const std::string& what) {
  EXPECT_EQ(pageStarts(scanner.pageTable()), pageStarts(expected.pageTable)) << what;
  EXPECT_EQ(scanner.pageTable(), expected.pageTable) << what;
  EXPECT_EQ(scanner.pageCount(), expected.pageCount) << what;
  EXPECT_EQ(scanner.limitReached(), expected.limitReached) << what;
  EXPECT_EQ(scanner.bareLineFeeds(), expected.bareLineFeeds) << what;
}

// However the bytes are cut into blocks, the table is the one that a single
// pass over the whole file gives.
TEST(PageScanner, SameTableWhereverTheBlocksAreCut) {
  std::mt19937 random(5150);
  int limitFiles = 0;
  for (int round = 0; round < 240; ++round) {
    const int formFeedWeight = round % 3 == 0 ? 12 : 1;
    const std::string file = generatedFile(random, round % 3 == 0 ? 900 : 150 + round, formFeedWeight);
    const bool wrapLines = round % 2 == 0;
    const int lineWidth = round % 4 < 2 ? 80 : 7;
    const testing::ReferencePages expected = testing::referencePages(file, wrapLines, lineWidth);
    if (expected.limitReached) ++limitFiles;

    std::vector<std::vector<std::size_t>> cuts = {{file.size() + 1}, {1}, {2}, {3}, {7}, {80}, {81}, {1000}};
    std::vector<std::size_t> uneven;
    for (int i = 0; i < 64; ++i) uneven.push_back(1 + random() % 97);
    cuts.push_back(uneven);
    for (const auto& lengths : cuts) {
      const std::string what = "round " + std::to_string(round) + ", first block " + std::to_string(lengths[0]);
      expectSameAsReference(scanInBlocks(file, wrapLines, lineWidth, lengths), expected, what);
    }
  }
  // The generated files do reach the limit, by form feeds and by rows.
  EXPECT_GT(limitFiles, 20);
}

TEST(PageScanner, FormFeedPairAtTheEndAcrossBlocks) {
  // The second form feed ends the file: no page, however the pair is cut.
  for (const std::vector<std::size_t>& lengths : {std::vector<std::size_t>{2}, {1}, {1, 1, 1}}) {
    const PageScanner scanner = scanInBlocks("\f\f", false, 80, lengths);
    EXPECT_EQ(pageStarts(scanner.pageTable()), (std::vector<std::int64_t>{1, 2, 3}));
  }
  // More bytes follow it in a later block: it starts a page.
  PageScanner scanner(false, 80);
  EXPECT_TRUE(scanner.scan("a\f\f"));
  EXPECT_TRUE(scanner.scan(""));
  EXPECT_TRUE(scanner.scan("b"));
  scanner.finish();
  EXPECT_EQ(pageStarts(scanner.pageTable()), (std::vector<std::int64_t>{1, 3, 4, 5}));
}

TEST(PageScanner, NothingIsExaminedAfterTheLimit) {
  PageScanner scanner(false, 80);
  EXPECT_FALSE(scanner.scan(run('\f', 520) + "\n"));
  EXPECT_FALSE(scanner.scan("\n\f"));
  scanner.finish();
  EXPECT_TRUE(scanner.limitReached());
  EXPECT_EQ(scanner.pageCount(), 512);
  EXPECT_EQ(scanner.pageTable()[513], 513);
  EXPECT_FALSE(scanner.bareLineFeeds());
}

}  // namespace
}  // namespace folix
