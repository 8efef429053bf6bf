#include "pagination/page_analysis.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <random>
#include <string>
#include <vector>

#include "pagination/page_test_support.h"
#include "pagination/reference_pages.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::pageStarts;
using testing::repeated;
using testing::run;
using testing::TempDir;
using testing::TestMachine;
using Starts = std::vector<std::int64_t>;

const std::string limitMessage = "Too many pages- printing only 512";

// One analysis of one file on a fresh test machine.
struct Analysis {
  explicit Analysis(const std::string& bytes, bool wrapLines = false, std::string_view headerText = {},
                    PageLimit limit = {}) {
    const std::string name = dir.write("input.txt", bytes);
    LineRules rules;
    rules.wrapLines = wrapLines;
    rules.headerText = headerText;
    rules.limit = limit;
    status = analyzePages(name, rules, input, t.console, pages);
  }
  Starts starts() const { return pageStarts(pages.pageTable); }
  int limitMessages() const {
    int count = 0;
    for (std::size_t at = t.display.transcript.find(limitMessage); at != std::string::npos;
         at = t.display.transcript.find(limitMessage, at + 1)) {
      ++count;
    }
    return count;
  }

  TempDir dir;
  TestMachine t;
  InputFile input{t.system};
  PageAnalysis pages;
  Status status{ErrorNumber{-1}, Operation::none};
};

// Entries 1 to count + 1 of a table whose pages start every step bytes.
Starts evenStarts(int count, std::int64_t step, std::int64_t endEntry) {
  Starts starts;
  for (int k = 0; k < count; ++k) starts.push_back(1 + k * step);
  starts.push_back(endEntry);
  return starts;
}

TEST(PageAnalysis, WorkedExampleOf140OneLetterLines) {
  const Analysis a(repeated("a\r\n", 140));
  EXPECT_EQ(a.status.ok(), true);
  EXPECT_EQ(a.pages.pagesFound, 3);
  EXPECT_EQ(a.starts(), (Starts{1, 199, 397, 421}));
  EXPECT_EQ(a.pages.pageTable[0], 0);
  EXPECT_FALSE(a.pages.bareLineFeeds);
  EXPECT_TRUE(a.input.isOpen()) << "left open for the print run";
  EXPECT_EQ(a.limitMessages(), 0);
}

TEST(PageAnalysis, SixtySixLinesFillAPage) {
  const struct {
    int lines;
    int pageCount;
    Starts starts;
  } cases[] = {
      {65, 1, {1, 196}},
      {66, 1, {1, 199}},  // the 66th line feed is the last byte: no page begins at the end
      {67, 2, {1, 199, 202}},
      {132, 2, {1, 199, 397}},
  };
  for (const auto& c : cases) {
    const Analysis a(repeated("a\r\n", c.lines));
    EXPECT_EQ(a.pages.pagesFound, c.pageCount) << c.lines;
    EXPECT_EQ(a.starts(), c.starts) << c.lines;
  }
}

TEST(PageAnalysis, FilesWithoutLineEnds) {
  const Analysis letters("abcde");
  EXPECT_EQ(letters.pages.pagesFound, 1);
  EXPECT_EQ(letters.starts(), (Starts{1, 6}));

  // A wrapped last line without a line feed still takes its rows: after 65
  // rows, its first row of 81 fills the page and the other six go on the
  // next.
  const Analysis longTail(repeated("a\r\n", 65) + run('b', 500), true);
  EXPECT_EQ(longTail.pages.pagesFound, 2);
  EXPECT_EQ(longTail.starts(), (Starts{1, 277, 696}));
}

// The rows a line counts show in where the page fills: after it come just
// enough one-row lines to make 66.
TEST(PageAnalysis, RowsOfOneLine) {
  const struct {
    std::string line;
    bool wrapLines;
    int rows;
  } cases[] = {
      {"\r\n", true, 1},
      {"\n", true, 1},
      {run('a', 80) + "\r\n", true, 1},
      // A row holds 81 columns, as the half prints them. The CR of a line
      // end takes no column: the line is as wide as with LF.
      {run('a', 81) + "\r\n", true, 1},
      {run('a', 81) + "\n", true, 1},
      {run('a', 82) + "\n", true, 2},
      {run('a', 82) + "\r\n", true, 2},
      {run('a', 161) + "\r\n", true, 2},
      {run('a', 162) + "\r\n", true, 2},
      {run('a', 163) + "\r\n", true, 3},
      {run('a', 243) + "\r\n", true, 3},
      // Tabs to the next multiple of 8: 12 tabs and 55 letters are 103 columns.
      {repeated("abcd\t", 12) + run('e', 7) + "\r\n", true, 2},
      {repeated("\t", 10) + "a\r\n", true, 1},
      {repeated("\t", 10) + "ab\r\n", true, 2},
      // A tab from column 80 runs on to 88: its blanks take a second row.
      {run('a', 80) + "\t\r\n", true, 2},
      // nroff bold and underline print in place.
      {repeated("N\bN", 81) + "\n", true, 1},
      {repeated("_\bx", 82) + "\n", true, 2},
      // Escape sequences take no column, a PCL command's parameters do.
      {repeated("\x1B[1;31mab\x1B[0m", 40) + "\n", true, 1},
      {repeated("\x1B"
                "E\x1B(B\x1B]0;t\x07"
                "ab",
                40) +
           "\n",
       true, 1},
      {repeated("\x1B&l0O", 40) + "\n", true, 1},
      {repeated("\x1B&l0O", 41) + "\n", true, 2},
      {run('a', 80) + "\r\n", false, 1},
      {run('a', 5000) + "\r\n", false, 1},
  };
  for (const auto& c : cases) {
    const int fillers = linesPerPage - c.rows;
    const Analysis a(c.line + repeated("x\r\n", fillers) + "z", c.wrapLines);
    const auto pageEnd = static_cast<std::int64_t>(c.line.size()) + 3 * fillers;
    EXPECT_EQ(a.starts(), (Starts{1, pageEnd + 1, pageEnd + 2})) << c.line.size() << " bytes, wrapping " << c.wrapLines;
  }
}

TEST(PageAnalysis, FormFeeds) {
  const struct {
    const char* what;
    std::string file;
    Starts starts;
  } cases[] = {
      // No page begins at the end of the file.
      {"one form feed", "\f", {1, 2}},
      {"two form feeds", "\f\f", {1, 2, 3}},
      {"three form feeds", "\f\f\f", {1, 2, 3, 4}},
      {"form feed as last byte", "ab\f", {1, 4}},
      {"form feed pair inside", "a\f\fb", {1, 3, 4, 5}},
      {"form feed pair at the end", "a\f\f", {1, 3, 4}},
      {"line feed after a form feed pair", "\f\f\n", {1, 2, 3, 4}},
      // The letters before the form feed count no row; "cd" and its CR count
      // one on page 2, so 65 more lines fill it.
      {"letters, form feed, letters", "ab\fcd\r\n" + repeated("x\r\n", 65) + "z", {1, 4, 203, 204}},
      // A form feed right after a full page ends nothing more: the full page
      // takes it, and a second one still gives a blank page.
      {"line feed completing a page, then a form feed", repeated("a\r\n", 66) + "\fb\r\n", {1, 200, 203}},
      {"line feed completing a page, then two form feeds", repeated("a\r\n", 66) + "\f\fb\r\n", {1, 200, 201, 204}},
      {"66-line pages between form feeds", repeated(repeated("a\r\n", 66) + "\f", 3), {1, 200, 399, 598}},
      {"line feed completing a page, then a form feed ending the file", repeated("a\r\n", 66) + "\f", {1, 200}},
      {"form feed after a CR", repeated("a\r\n", 66) + "\r\fb", {1, 199, 201, 202}},
  };
  for (const auto& c : cases) {
    const Analysis a(c.file);
    EXPECT_EQ(a.starts(), c.starts) << c.what;
    EXPECT_EQ(a.pages.pagesFound, static_cast<int>(c.starts.size()) - 1) << c.what;
  }
}

TEST(PageAnalysis, NFormFeedsMakeNPages) {
  for (int n : {2, 100, 512}) {
    const Analysis a(run('\f', n));
    EXPECT_EQ(a.pages.pagesFound, n);
    EXPECT_EQ(a.starts(), evenStarts(n, 1, n + 1)) << n;
    EXPECT_EQ(a.limitMessages(), 0) << n;
  }
}

// The file is read in blocks of 16384 bytes; where they end changes nothing.
TEST(PageAnalysis, BlockBoundariesChangeNothing) {
  const struct {
    const char* what;
    std::string file;
    bool wrapLines;
    Starts starts;
  } cases[] = {
      {"form feed pair ending a block", run('y', 16382) + "\f\fabc\r\n", false, {1, 16384, 16385, 16390}},
      {"form feed pair ending the file at a block end", run('y', 16382) + "\f\f", false, {1, 16384, 16385}},
      {"form feed pair across two blocks", run('y', 16383) + "\f\fabc", false, {1, 16385, 16386, 16389}},
      {"form feed pair across two blocks ending the file", run('y', 16383) + "\f\f", false, {1, 16385, 16386}},
      {"lone form feed ending a block", run('y', 16383) + "\fabc\r\n", false, {1, 16385, 16390}},
      {"line feed completing a page at a block end, then a form feed",
       run('y', 16185) + "\f" + repeated("x\r\n", 66) + "\fb\r\n",
       false,
       {1, 16187, 16386, 16389}},
      {"line feed completing a page at a block end, then a form feed ending the file",
       run('y', 16185) + "\f" + repeated("x\r\n", 66) + "\f",
       false,
       {1, 16187, 16386}},
      // 150 letters count 2 rows though the first 100 bytes end the first
      // block; 64 more lines then fill the page.
      {"wrapped line across two blocks",
       run('y', 16283) + "\f" + run('a', 150) + "\r\n" + repeated("x\r\n", 64) + "end",
       false,
       {1, 16285, 16632}},
      {"wrapped line across two blocks, wrapped",
       run('y', 79) + "\f" + run('y', 16203) + "\f" + run('a', 150) + "\r\n" + repeated("x\r\n", 64) + "end",
       true,
       {1, 81, 5427, 10773, 16119, 16285, 16629, 16632}},
      {"line longer than a block", run('a', 40000) + "\r\n" + repeated("x\r\n", 65), false, {1, 40198}},
  };
  for (const auto& c : cases) {
    const Analysis a(c.file, c.wrapLines);
    EXPECT_EQ(a.starts(), c.starts) << c.what;
    EXPECT_EQ(a.pages.pagesFound, static_cast<int>(c.starts.size()) - 1) << c.what;
  }
}

// A page that fills part way through a wrapped line ends at a row boundary
// of that line; the rest of the line counts on the next page.
TEST(PageAnalysis, WrappedLineFillingThePage) {
  const struct {
    const char* what;
    std::string file;
    bool wrapLines;
    Starts starts;
  } cases[] = {
      // Rows 65 and 66 fill page 1; page 2 starts at the line's 163rd byte
      // (193 + 162), where 38 letters and CR count 1 row: 65 lines more fill it.
      {"200 letters begun with 64 rows",
       repeated("x\r\n", 64) + run('a', 200) + "\r\n" + repeated("b\r\n", 65) + "z",
       true,
       {1, 355, 590, 591}},
      {"line of exactly 66 rows", run('a', 66 * 81) + "\n", true, {1, 66 * 81 + 2}},
      {"line of 66 rows and one byte", run('a', 66 * 81 + 1) + "\n", true, {1, 66 * 81 + 1, 66 * 81 + 3}},
      {"line of 133 rows", run('a', 132 * 81 + 10) + "\r\n", true, {1, 66 * 81 + 1, 132 * 81 + 1, 132 * 81 + 13}},
      {"the same line without wrapping", run('a', 132 * 81 + 10) + "\r\n", false, {1, 132 * 81 + 13}},
      // A tab whose blanks would run on below the last row starts the next
      // page, where it counts from column 0.
      {"a tab from the last column of the last row",
       repeated("x\r\n", 65) + run('a', 80) + "\tb\r\n",
       true,
       {1, 195 + 80 + 1, 195 + 80 + 5}},
      // A last line without a line feed fills the page the same way.
      {"unended 200 letters begun with 64 rows", repeated("x\r\n", 64) + run('a', 200), true, {1, 355, 393}},
      {"unended line of 133 rows", run('a', 132 * 81 + 10), true, {1, 66 * 81 + 1, 132 * 81 + 1, 132 * 81 + 11}},
      {"unended line without wrapping", run('a', 132 * 81 + 10), false, {1, 132 * 81 + 11}},
  };
  for (const auto& c : cases) {
    const Analysis a(c.file, c.wrapLines);
    EXPECT_EQ(a.starts(), c.starts) << c.what;
  }
}

TEST(PageAnalysis, PageLimitByFullPages) {
  // Page 512 ends where the 513th would have started, not at the file's end.
  const Analysis a(repeated("a\r\n", 512 * 66 + 20000));
  EXPECT_EQ(a.status.ok(), true);
  EXPECT_EQ(a.pages.pagesFound, 512);
  EXPECT_EQ(a.starts(), evenStarts(512, 198, 512 * 198 + 1));
  EXPECT_EQ(a.limitMessages(), 1);
  EXPECT_TRUE(a.input.isOpen()) << "left open for the print run";
  // The limit falls in the seventh of ten blocks: the gauge shows the fills
  // of blocks 2 to 7 of 161376 bytes, and no later block is read.
  std::vector<std::size_t> drawn;
  for (const auto& write : a.t.display.cellWrites) drawn.push_back(write.text.size());
  EXPECT_EQ(drawn, (std::vector<std::size_t>{9, 25, 2, 5, 7, 10, 12, 15, 25}));
}

TEST(PageAnalysis, ExactlyFiveHundredTwelveFullPages) {
  // The last line feed ends the file: nothing is left out, nothing is said.
  const Analysis a(repeated("a\r\n", 512 * 66));
  EXPECT_EQ(a.pages.pagesFound, 512);
  EXPECT_EQ(a.starts(), evenStarts(512, 198, 512 * 198 + 1));
  EXPECT_EQ(a.limitMessages(), 0);

  // A form feed after the last full page belongs to it: still nothing left out.
  const Analysis formFeedAfter(repeated("a\r\n", 512 * 66) + "\f");
  EXPECT_EQ(formFeedAfter.starts(), evenStarts(512, 198, 512 * 198 + 2));
  EXPECT_EQ(formFeedAfter.limitMessages(), 0);

  // One byte more is left out, and said to be.
  const Analysis oneMore(repeated("a\r\n", 512 * 66) + "x");
  EXPECT_EQ(oneMore.starts(), evenStarts(512, 198, 512 * 198 + 1));
  EXPECT_EQ(oneMore.limitMessages(), 1);
}

TEST(PageAnalysis, PageLimitByAFormFeed) {
  // Page 512 is "abc" CR LF and the form feed; the bare line feed after the
  // limit is not printed, so it does not count.
  const Analysis a(run('\f', 511) + "abc\r\n\fx\ny");
  EXPECT_EQ(a.pages.pagesFound, 512);
  Starts expected = evenStarts(512, 1, 518);
  EXPECT_EQ(a.starts(), expected);
  EXPECT_EQ(a.limitMessages(), 1);
  EXPECT_FALSE(a.pages.bareLineFeeds);

  const Analysis oneMore(run('\f', 513));
  EXPECT_EQ(oneMore.starts(), evenStarts(512, 1, 513));
  EXPECT_EQ(oneMore.limitMessages(), 1);
}

TEST(PageAnalysis, PageLimitInsideAWrappedLine) {
  // Page 512 starts at 512 and fills after 66 rows of the long line.
  const Analysis a(run('\f', 511) + run('a', 66 * 81 + 5) + "\n", true);
  EXPECT_EQ(a.pages.pagesFound, 512);
  EXPECT_EQ(a.starts(), evenStarts(512, 1, 512 + 66 * 81));
  EXPECT_EQ(a.limitMessages(), 1);
  EXPECT_FALSE(a.pages.bareLineFeeds);  // its line feed lies beyond page 512
}

// Text left out at the limit is announced however the 512th page fills:
// the unended last line is split only once the file has ended.
TEST(PageAnalysis, PageLimitInsideTheUnendedLastLine) {
  const struct {
    const char* what;
    std::string file;
    std::int64_t endEntry;
    int messages;
  } cases[] = {
      {"66 rows and 5 bytes more", run('\f', 511) + run('a', 66 * 81 + 5), 512 + 66 * 81, 1},
      {"after 15 CR LF lines of two rows", run('\f', 511) + repeated(run('b', 89) + "\r\n", 15) + run('c', 4251),
       512 + 15 * 91 + 36 * 81, 1},
      // Exactly 66 rows: nothing is left out, so nothing is said.
      {"exactly 66 rows", run('\f', 511) + run('a', 66 * 81), 512 + 66 * 81, 0},
  };
  for (const auto& c : cases) {
    const Analysis a(c.file, true);
    EXPECT_EQ(a.pages.pagesFound, 512) << c.what;
    EXPECT_EQ(a.pages.pageTable[513], c.endEntry) << c.what;
    EXPECT_EQ(a.limitMessages(), c.messages) << c.what;
  }
}

// Folded in sections, a booklet has no page limit: the table grows with
// the text. As one booklet, the limit stays, and the sheet count can ask
// for the pages of the whole text, counted without being kept.
TEST(PageAnalysis, PageLimitAndItsAbsence) {
  const std::string text = run('\f', 1999) + repeated("a\r\n", 70);
  const Analysis sections(text, false, {}, PageLimit{0, false});
  EXPECT_EQ(sections.pages.pagesFound, 2001);
  EXPECT_FALSE(sections.pages.limitReached);
  EXPECT_EQ(sections.pages.textPages, 2001);
  Starts expected = evenStarts(2000, 1, 0);
  expected.back() = 2000 + 66 * 3;
  expected.push_back(2000 + 70 * 3);
  EXPECT_EQ(sections.starts(), expected);
  EXPECT_EQ(sections.limitMessages(), 0);

  const Analysis limited(text);
  EXPECT_EQ(limited.pages.pagesFound, 512);
  EXPECT_TRUE(limited.pages.limitReached);
  EXPECT_EQ(limited.pages.textPages, 512);
  EXPECT_EQ(limited.starts(), evenStarts(512, 1, 513));
  EXPECT_EQ(limited.limitMessages(), 1);

  const Analysis counted(text, false, {}, PageLimit{512, true});
  EXPECT_EQ(counted.pages.pagesFound, 512);
  EXPECT_TRUE(counted.pages.limitReached);
  EXPECT_EQ(counted.pages.textPages, 2001);
  EXPECT_EQ(counted.starts(), evenStarts(512, 1, 513));
  EXPECT_EQ(counted.limitMessages(), 1);

  // Counted past the limit, the whole text's UTF-8 decides the columns, as
  // it would for sections: more than one stray byte in a hundred past page
  // 512 makes every byte a column, and lines of 81 accented letters two
  // rows (the 100 stray bytes take two more).
  const std::string accents = run('\f', 511) + repeated(repeated("\xC3\xA9", 81) + "\n", 70) + run('\xFF', 100);
  const Analysis byCharacters(accents, true, {}, PageLimit{512, true});
  EXPECT_TRUE(byCharacters.pages.utf8Text);
  EXPECT_EQ(byCharacters.pages.textPages, 514);
  EXPECT_EQ(Analysis(accents, true, {}, PageLimit{0, false}).pages.pagesFound, 514);

  // Wrapped, the pages past the limit count their rows as well.
  const Analysis wrapped(run('\f', 511) + run('a', 3 * 66 * 81 + 1), true, {}, PageLimit{512, true});
  EXPECT_EQ(wrapped.pages.pagesFound, 512);
  EXPECT_EQ(wrapped.pages.textPages, 515);
  EXPECT_FALSE(wrapped.pages.bareLineFeeds);
}

// Every page's checksum is that of its bytes, whichever blocks they came
// in, up to the end entry when the limit cut the text.
TEST(PageAnalysis, EveryPageKeepsTheChecksumOfItsBytes) {
  const std::string text = repeated("line of text\r\n", 66 * 3) + run('x', 40000) + "\f\f" + "end";
  for (const bool wrapLines : {false, true}) {
    const Analysis a(text, wrapLines);
    ASSERT_GE(a.pages.pagesFound, 5);
    for (int p = 1; p <= a.pages.pagesFound; ++p) {
      const auto start = static_cast<std::size_t>(a.pages.pageTable[static_cast<std::size_t>(p)] - 1);
      const auto end = static_cast<std::size_t>(a.pages.pageTable[static_cast<std::size_t>(p) + 1] - 1);
      ASSERT_TRUE(a.pages.pageTable.hasChecksum(p)) << p;
      EXPECT_EQ(a.pages.pageTable.checksum(p), XXH3_64bits(text.data() + start, end - start)) << p;
    }
  }
  const std::string cut = run('\f', 511) + "last page\r\n\fleft out";
  const Analysis limited(cut);
  ASSERT_EQ(limited.pages.pagesFound, 512);
  EXPECT_EQ(limited.pages.pageTable.checksum(512), XXH3_64bits("last page\r\n\f", 12));
  EXPECT_FALSE(limited.pages.pageTable.hasChecksum(513));
}

// UTF-8 goes out transcoded only when the text on the pages (and a header
// name that shows) is well-formed UTF-8 beyond ASCII; wrapped, a character
// then takes one column, otherwise each of its bytes does.
TEST(PageAnalysis, Utf8TextIsChosenFromWhatWillPrint) {
  const std::string e = "\xC3\xA9";
  const struct {
    const char* what;
    std::string file;
    bool wrapLines;
    std::string headerText;
    bool utf8;
    Starts starts;
  } cases[] = {
      // 80 characters are one row: 66 rows fill the only page.
      {"80 accented letters, wrapped", repeated(e, 80) + "\n" + repeated("x\n", 65), true, "", true, {1, 292}},
      // A malformed byte later on: 160 bytes are two rows, so the page
      // fills one line earlier.
      {"the same with a malformed byte",
       repeated(e, 80) + "\n" + repeated("x\n", 64) + "\xFF\n",
       true,
       "",
       false,
       {1, 290, 292}},
      {"unwrapped UTF-8", "Caf" + e + "\r\n", false, "", true, {1, 8}},
      {"plain ASCII", "Cafe\r\n", true, "", false, {1, 7}},
      {"code page 437 text", "Caf\x82\r\n", true, "", false, {1, 7}},
      {"UTF-8 cut short at the end", "Caf\xC3", false, "", false, {1, 5}},
      {"ASCII text under a UTF-8 name", "Cafe\r\n", false, "CAF" + e, true, {1, 7}},
      {"UTF-8 text under a name that is not", "Caf" + e + "\r\n", false, "CAF\x82", false, {1, 8}},
      {"UTF-8 text under an ASCII name", "Caf" + e + "\r\n", false, "NOTES.TXT", true, {1, 8}},
  };
  for (const auto& c : cases) {
    const Analysis a(c.file, c.wrapLines, c.headerText);
    EXPECT_EQ(a.pages.utf8Text, c.utf8) << c.what;
    EXPECT_EQ(a.starts(), c.starts) << c.what;
  }

  // Only the pages count: a malformed byte past the limit changes nothing.
  const Analysis limited(run('\f', 512) + e + "\xFF", false);
  EXPECT_EQ(limited.limitMessages(), 1);
  EXPECT_FALSE(limited.pages.utf8Text);  // page 512 is a form feed: ASCII
  const Analysis limitedUtf8(run('\f', 511) + e + "\f" + "\xFF", false);
  EXPECT_EQ(limitedUtf8.limitMessages(), 1);
  EXPECT_TRUE(limitedUtf8.pages.utf8Text);
}

// An empty file, or one with a NUL among its first 64 KiB, is said to be
// so before anything is drawn; a NUL further on is text the printing
// leaves out.
TEST(PageAnalysis, EmptyAndBinaryFilesAreToldBeforeTheDisplay) {
  const struct {
    const char* what;
    std::string file;
    TextContent content;
  } cases[] = {
      {"empty", "", TextContent::empty},
      {"a NUL first", std::string("\0text\r\n", 7), TextContent::binary},
      {"a NUL at the last byte of 64 KiB", run('a', 65535) + std::string(1, '\0'), TextContent::binary},
      {"a NUL right after 64 KiB", run('a', 65536) + std::string(1, '\0'), TextContent::text},
      {"random bytes", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), TextContent::binary},
  };
  for (const auto& c : cases) {
    const Analysis a(c.file);
    EXPECT_TRUE(a.status.ok()) << c.what;
    EXPECT_EQ(a.pages.content, c.content) << c.what;
    if (c.content == TextContent::text) {
      EXPECT_EQ(a.pages.pagesFound, 1) << c.what;
      continue;
    }
    EXPECT_EQ(a.pages.pagesFound, 0) << c.what;
    EXPECT_EQ(a.t.display.transcript, "\r\n") << c.what;
    EXPECT_TRUE(a.t.display.cellWrites.empty()) << c.what;
  }

  // Without the refusal, a binary file is analysed as any other.
  TestMachine t;
  InputFile input(t.system);
  PageAnalysis pages;
  LineRules rules;
  rules.refuseBinary = false;
  const TempDir dir;
  ASSERT_TRUE(analyzePages(dir.write("nul.txt", std::string("a\0b\f\0", 5)), rules, input, t.console, pages).ok());
  EXPECT_EQ(pages.content, TextContent::text);
  EXPECT_EQ(pageStarts(pages.pageTable), (Starts{1, 5, 6}));
}

TEST(PageAnalysis, UnreadableInputIsReportedNotAnalysed) {
  const TempDir dir;
  const struct {
    const char* what;
    std::string name;
    ErrorNumber error;
    Operation operation;
  } cases[] = {
      // A folder opens; its first read fails.
      {"a folder", dir.path(), ErrorNumber::accessDenied, Operation::read},
      {"a name in a missing folder", dir.file("missing/notes.txt"), ErrorNumber::pathNotFound, Operation::open},
  };
  for (const auto& c : cases) {
    TestMachine t;
    InputFile input(t.system);
    PageAnalysis pages;
    const Status status = analyzePages(c.name, LineRules{}, input, t.console, pages);
    EXPECT_EQ(status.number(), c.error) << c.what;
    EXPECT_EQ(status.operation(), c.operation) << c.what;
    EXPECT_FALSE(input.isOpen()) << c.what;
    EXPECT_EQ(pages.pagesFound, 0) << c.what;
    EXPECT_EQ(pageStarts(pages.pageTable), Starts{}) << c.what;
  }
}

TEST(PageAnalysis, BareLineFeeds) {
  const struct {
    std::string file;
    bool bare;
  } cases[] = {
      {"", false},
      {"a\r\nb\r\n", false},
      {"\r\n", false},
      {"a\rb\r", false},
      {"a\nb", true},
      {"\n", true},  // nothing precedes it
      {"a\r\n\n", true},
      {"a\r\fb\n", true},
      {"a\r\r\n", false},
      {run('x', 16383) + "\r\n", false},  // CR ends the first block, LF starts the next
      {run('x', 16384) + "\n", true},
  };
  for (const auto& c : cases) {
    const Analysis a(c.file);
    EXPECT_EQ(a.pages.bareLineFeeds, c.bare)
        << ::testing::PrintToString(c.file.substr(0, 8)) << " of " << c.file.size();
  }
}

// Files of several blocks, built so that line ends, form feeds and long lines
// land on and around the block boundaries, against the table that one pass
// over the whole file gives.
TEST(PageAnalysis, SameTableAsOnePassOverTheWholeFile) {
  std::mt19937 random(20261223);
  const std::string snippets[] = {
      "\f\f", "\f", "\r\n", "\n", "\n\f", "\f\n", "\f\f\f", "\r\n\f\f", run('a', 150) + "\r\n", run('a', 400) + "\n"};
  const std::string pieces[] = {"a\r\n", "bc\r\n", "\r\n", "d\n", "\f", run('e', 90) + "\r\n", run('f', 250) + "\r\n"};
  auto filler = [&](std::int64_t length) {
    std::string text;
    while (std::ssize(text) < length) text += pieces[random() % std::size(pieces)];
    text.resize(static_cast<std::size_t>(length));
    return text;
  };
  int files = 0;
  for (const std::int64_t boundary : {std::int64_t{16384}, std::int64_t{32768}}) {
    for (const std::string& snippet : snippets) {
      for (std::int64_t shift = -3; shift <= 2; ++shift) {
        const std::int64_t before = boundary + shift - std::ssize(snippet) / 2;
        const std::string file = filler(before) + snippet + filler(random() % 3 == 0 ? 0 : 3000);
        const bool wrapLines = random() % 2 == 0;
        const Analysis a(file, wrapLines);
        const testing::ReferencePages expected = testing::referencePages(file, wrapLines, halfRowWidth);
        ASSERT_EQ(a.status.ok(), true);
        EXPECT_EQ(a.pages.pageTable, expected.pageTable) << "boundary " << boundary << " shift " << shift;
        EXPECT_EQ(a.pages.pagesFound, expected.pageCount);
        EXPECT_EQ(a.pages.bareLineFeeds, expected.bareLineFeeds);
        EXPECT_EQ(a.limitMessages(), expected.limitReached ? 1 : 0);
        ++files;
      }
    }
  }
  EXPECT_EQ(files, 120);
}

// The analysis display, drawn from row 10 down so that nothing scrolls.
class PageAnalysisDisplay : public ::testing::Test {
 protected:
  void analyze(const std::string& bytes) {
    const std::string name = dir.write("input.txt", bytes);
    t.console.moveCursor(Row{10}, Column{1});
    ASSERT_TRUE(analyzePages(name, LineRules{}, input, t.console, pages).ok());
  }
  std::vector<std::string> fills() const {
    std::vector<std::string> texts;
    for (const auto& write : t.display.cellWrites) {
      EXPECT_EQ(write.row, statusRow);
      texts.push_back(write.text);
    }
    return texts;
  }
  int attributeAt(int column) const { return t.screen().cell(statusRow, column).attr; }

  static constexpr int statusRow = 13;
  const std::string scale = "              0%   25%   50%   75%   100%";
  const std::string box =
      "              \xDA\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2"
      "\xC4\xC4\xC4\xC4\xC4\xBF";
  const std::string brown = run('\xB0', 25);
  const std::string yellow = run('\xB2', 25);
  TempDir dir;
  TestMachine t;
  InputFile input{t.system};
  PageAnalysis pages;
};

TEST_F(PageAnalysisDisplay, ScaleBoxAndGaugeOfATenByteFile) {
  analyze("0123456789");
  EXPECT_EQ(t.display.transcript, "\r\n" + scale + "\r\n" + box + "\r\n" + "\r\n");
  EXPECT_EQ(pages.statusRow, statusRow);
  EXPECT_EQ(t.screen().rowText(11), scale + run(' ', 80 - 41));
  EXPECT_EQ(t.screen().rowText(12), box + run(' ', 80 - 39));
  EXPECT_EQ(t.screen().rowText(statusRow), "Analyzing" + run(' ', 5) + yellow + run(' ', 41));

  // "Analyzing" in grey, the brown gauge, 2 of 25 cells after the one block
  // (1 x 25 / 10), then the full gauge in yellow.
  ASSERT_EQ(t.display.cellWrites.size(), 4U);
  const auto& w = t.display.cellWrites;
  EXPECT_EQ(w[0].column, 1);
  EXPECT_EQ(w[0].text, "Analyzing");
  EXPECT_EQ(w[0].attr, 7);
  EXPECT_EQ(w[1].column, 15);
  EXPECT_EQ(w[1].text, brown);
  EXPECT_EQ(w[1].attr, 6);
  EXPECT_EQ(w[2].column, 15);
  EXPECT_EQ(w[2].text, run('\xB2', 2));
  EXPECT_EQ(w[2].attr, 14);
  EXPECT_EQ(w[3].column, 15);
  EXPECT_EQ(w[3].text, yellow);
  EXPECT_EQ(w[3].attr, 14);
  EXPECT_EQ(fills().size(), 4U);

  EXPECT_EQ(attributeAt(14), 7);
  for (int column = 15; column <= 39; ++column) EXPECT_EQ(attributeAt(column), 14) << column;
  EXPECT_EQ(attributeAt(40), 7);
  EXPECT_EQ(t.screen().cursorRow(), statusRow + 1);
  EXPECT_EQ(t.screen().cursorColumn(), 1);
}

TEST_F(PageAnalysisDisplay, GaugeFillsBlockByBlock) {
  // Blocks start at 1, 16385, 32769 and 49153 of 49252 bytes: 0 (drawn not
  // at all), 8, 16 and 24 cells, then the full gauge.
  analyze(repeated("abc\r\n", 49252 / 5) + run('z', 49252 % 5));
  EXPECT_EQ(fills(),
            (std::vector<std::string>{"Analyzing", brown, run('\xB2', 8), run('\xB2', 16), run('\xB2', 24), yellow}));
}

// The limit message has a row of its own below the analysis row, which
// keeps its label and its full gauge; at the bottom of the screen the rows
// scroll up and the printing gets the empty row below the message.
TEST_F(PageAnalysisDisplay, LimitMessageOnARowOfItsOwn) {
  analyze(run('\f', 600));
  EXPECT_EQ(t.display.transcript, "\r\n" + scale + "\r\n" + box + "\r\n" + "\r\n" + limitMessage + "\r\n");
  EXPECT_EQ(t.screen().rowText(statusRow), "Analyzing" + run(' ', 5) + yellow + run(' ', 41));
  EXPECT_EQ(attributeAt(1), 7);
  EXPECT_EQ(attributeAt(15), 14);
  EXPECT_EQ(attributeAt(39), 14);
  EXPECT_EQ(t.screen().rowText(statusRow + 1), limitMessage + run(' ', 80 - 33));
  EXPECT_EQ(t.screen().cursorRow(), statusRow + 2);
  EXPECT_EQ(t.screen().cursorColumn(), 1);

  TestMachine bottom;
  InputFile bottomInput{bottom.system};
  PageAnalysis bottomPages;
  bottom.console.moveCursor(Row{25}, Column{1});
  ASSERT_TRUE(
      analyzePages(dir.write("many.txt", run('\f', 600)), LineRules{}, bottomInput, bottom.console, bottomPages).ok());
  EXPECT_EQ(bottomPages.statusRow, 25);
  EXPECT_EQ(bottom.screen().rowText(23), "Analyzing" + run(' ', 5) + yellow + run(' ', 41));
  EXPECT_EQ(bottom.screen().rowText(24), limitMessage + run(' ', 80 - 33));
  EXPECT_EQ(bottom.screen().rowText(25), run(' ', 80));
}

TEST_F(PageAnalysisDisplay, AtTheBottomRowTheLinesScrollUp) {
  // Where the banner leaves the cursor: every line end scrolls, the status
  // row is row 25, and the final empty line moves the full gauge up to 24.
  const std::string name = dir.write("input.txt", "0123456789");
  t.console.moveCursor(Row{25}, Column{1});
  ASSERT_TRUE(analyzePages(name, LineRules{}, input, t.console, pages).ok());
  EXPECT_EQ(pages.statusRow, 25);
  EXPECT_EQ(t.screen().rowText(22), scale + run(' ', 80 - 41));
  EXPECT_EQ(t.screen().rowText(23), box + run(' ', 80 - 39));
  EXPECT_EQ(t.screen().rowText(24), "Analyzing" + run(' ', 5) + yellow + run(' ', 41));
  EXPECT_EQ(t.screen().cell(24, 15).attr, 14);
  EXPECT_EQ(t.screen().rowText(25), run(' ', 80));
  EXPECT_EQ(t.screen().cursorRow(), 25);
}

}  // namespace
}  // namespace folix
