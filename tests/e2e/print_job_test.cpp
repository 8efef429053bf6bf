// Whole jobs through the binary with redirected input and output, the
// booklet written to a file named at the alternate-output prompt.
#include <gtest/gtest.h>

#include <cstdlib>

#include "expected_stream.h"
#include "five_pages.h"
#include "run_binary.h"
#include "support/temp_dir.h"
#include "transcript.h"

namespace folix::testing {
namespace {

class PrintJob : public ::testing::Test {
 protected:
  PrintJob() { dir.write("notes.txt", fivePageText()); }
  TempDir dir;
};

TEST_F(PrintJob, DuplexJobInOnePass) {
  const BinaryRun run = runFolix({"NOTES.TXT", "/A", "/X"}, "out.prn\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + printingLine(4) +
                            "\nPrinting completed\n");
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(true, false, false) + sidesOf(expectedSides(8, true)) + "\033E");
  EXPECT_EQ(dir.read("notes.txt"), fivePageText());
}

TEST_F(PrintJob, TwoPassJobContinuedWithEnter) {
  const BinaryRun run = runFolix({"notes.txt", "/A"}, "out.prn\n\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + kReinsertLine +
                            printingLine(2) + "\nPrinting completed\n");
  const auto sides = expectedSides(8, false);
  ASSERT_EQ(sides, (std::vector<std::pair<int, int>>{{8, 1}, {6, 3}, {4, 5}, {2, 7}}));
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(false, false, false) + sidesOf(sides) + "\033E");
}

TEST_F(PrintJob, EndOfInputAtTheReinsertPromptAbandonsTheSecondPass) {
  const BinaryRun run = runFolix({"notes.txt", "/A", "/W"}, "out.prn\n", dir.path());
  EXPECT_EQ(run.exitCode, 1) << "an abandoned booklet is no job done";
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + kReinsertLine +
                            kReinsertLine + "\nPrinting abandoned: the second pass was not printed\n");
  const auto sides = expectedSides(8, false);
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(false, true, false) + sidesOf({sides[0], sides[1]}) + "\033E");
}

TEST_F(PrintJob, FullDiskUnderTheOutputIsReportedNotCompleted) {
  const BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, "/dev/full\n", dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(run.timedOut);
  // The stream goes out 64 KiB at a time: this one only at the end, after
  // every side has been handed to it.
  EXPECT_EQ(run.output,
            kBanner + "\nEnter alternate output file: /dev/full\n\n" + kAnalysis + printingLine(4) +
                "\n*** Error ***\nError number 61 \nThe disk under /dev/full is full\n\nPress any key to exit.\n");
  EXPECT_EQ(run.output.find("Printing completed"), std::string::npos);
  EXPECT_EQ(dir.read("notes.txt"), fivePageText());
}

TEST_F(PrintJob, UnixLineEndsGetTheLineTerminationCommand) {
  dir.write("unix.txt", "one\ntwo\n");
  const BinaryRun run = runFolix({"unix.txt", "/A", "/X", "/W"}, "out.prn\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(true, true, true) +
                                     expectedSide(std::nullopt, std::string("one\ntwo\n")) +
                                     expectedSide(std::nullopt, std::nullopt) + "\033E");
}

TEST_F(PrintJob, HeaderLinesCarryNamePageAndDate) {
  dir.write("a.txt", "x\r\n");
  const BinaryRun run = runFolix({"a.txt", "/A", "/X", "/F", "/P"}, "out.prn\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  // "a.txt" (the word that names the file, as typed) is 5 long and starts at
  // column 38; "Page 1" ends in column 79.
  std::string header(80, ' ');
  header.replace(37, 5, "a.txt");
  header.replace(73, 6, "Page 1");
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(true, false, false) +
                                     expectedSide(std::nullopt, header + "\r\n\r\nx\r\n") +
                                     expectedSide(std::nullopt, std::nullopt) + "\033E");
}

// 18 pages in sections of 2 sheets: pages 1-8 and 9-16 fold on their own,
// and the last section is one sheet of pages 17-20, 19 and 20 blank. The
// header keeps the page number of the text: "Page n" ends in column 79 on
// an odd page and starts in column 1 on an even one.
TEST_F(PrintJob, SectionsFoldOnTheirOwnAndPageNumbersRunOn) {
  std::string text;
  for (int n = 1; n <= 18; ++n) text += "text of page " + std::to_string(n) + "\r\n" + (n < 18 ? "\f" : "");
  dir.write("long.txt", text);
  auto page = [](int n) -> std::optional<std::string> {
    if (n > 18) return std::nullopt;
    const std::string label = "Page " + std::to_string(n);
    std::string header(80, ' ');
    header.replace(n % 2 != 0 ? 79 - label.size() : 0, label.size(), label);
    return header + "\r\n\r\n" + "text of page " + std::to_string(n) + "\r\n";
  };
  const struct {
    std::vector<std::string> args;
    const char* answers;
    bool duplex;
    std::string statusRows;
    std::vector<std::pair<int, int>> sides;  // left / right, in the order sent
  } cases[] = {
      {{"long.txt", "/A", "/P", "/X", "/B2"},
       "out.prn\n",
       true,
       printingLine(18),
       {{8, 1}, {2, 7}, {6, 3}, {4, 5}, {16, 9}, {10, 15}, {14, 11}, {12, 13}, {20, 17}, {18, 19}}},
      {{"long.txt", "/a/p/b2"},
       "out.prn\n\n",
       false,
       kReinsertLine + printingLine(2),
       {{8, 1}, {6, 3}, {16, 9}, {14, 11}, {20, 17}, {18, 19}, {12, 13}, {10, 15}, {4, 5}, {2, 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duplex ? "duplex" : "two passes");
    const BinaryRun run = runFolix(c.args, c.answers, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + c.statusRows +
                              "\nPrinting completed\n");
    std::string expected = expectedSetUp(c.duplex, false, false);
    for (const auto& [left, right] : c.sides) expected += expectedSide(page(left), page(right));
    EXPECT_EQ(dir.read("out.prn"), expected + "\033E");
  }
}

// Sets an environment variable for as long as it lives.
class ScopedPaperSize {
 public:
  explicit ScopedPaperSize(const char* name) {
    if (const char* old = std::getenv("PAPERSIZE")) previous_ = old;
    ::setenv("PAPERSIZE", name, 1);
  }
  ~ScopedPaperSize() { ::setenv("PAPERSIZE", previous_.c_str(), 1); }
  ScopedPaperSize(const ScopedPaperSize&) = delete;
  ScopedPaperSize& operator=(const ScopedPaperSize&) = delete;

 private:
  std::string previous_ = "letter";
};

// A UTF-8 text goes out in the symbol sets: Windows 3.1 Latin 1 from the
// set-up on, PC-8 for the box, Latin 1 again for the quotes, "-" for the
// hyphen U+2010 that neither holds, "?" for a character (U+E000, of private
// use) that nothing stands in for.
TEST_F(PrintJob, Utf8TextInSymbolSets) {
  dir.write("menu.txt",
            "Caf\xC3\xA9 \xE2\x80\x9Cquotes\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC"
            "5 Stra\xC3\x9F"
            "e \xC3\xBC"
            "ber\r\n"
            "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\xA9 \xE2\x80\x9C\xE2\x80\x90\xEE\x80\x80\r\n");
  const BinaryRun run = runFolix({"menu.txt", "/A", "/X"}, "out.prn\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  const std::string page =
      "Caf\xE9 \x93quotes\x94 \x96 \x80"
      "5 Stra\xDF"
      "e \xFC"
      "ber\r\n"
      "\x1B(10U\xC9\xCD\xBB \x82 \x1B(19U\x93-?\r\n";
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(true, false, false, false, true) + expectedSide(std::nullopt, page) +
                                     expectedSide(std::nullopt, std::nullopt) + "\033E");
}

// Tabs go out as blanks, and with /W the rows count the columns the printer
// shows: 66 lines of 12 tabs and 55 letters are 103 columns, two rows each,
// so 33 of them fill a page.
TEST_F(PrintJob, TabsAsBlanksAndTheirRows) {
  std::string line;
  for (int i = 0; i < 12; ++i) line += "abcd\t";
  line += "efghijk\n";
  std::string text;
  for (int i = 0; i < 66; ++i) text += line;
  dir.write("tabs.txt", text);
  const BinaryRun run = runFolix({"tabs.txt", "/A", "/X", "/W"}, "out.prn\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  std::string printedLine;
  for (int i = 0; i < 12; ++i) printedLine += "abcd    ";
  printedLine += "efghijk\n";
  std::string half;
  for (int i = 0; i < 33; ++i) half += printedLine;
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(true, true, true) + expectedSide(std::nullopt, half) +
                                     expectedSide(half, std::nullopt) + "\033E");
}

// Page breaks that waste no paper: 264 lines are 4 pages, one sheet; 66-line
// pages between form feeds print no blank page.
TEST_F(PrintJob, NoEmptyPagesAtFullPages) {
  std::string page;
  for (int i = 0; i < 66; ++i) page += "x\r\n";
  const struct {
    const char* what;
    std::string text;
    const char* sheets;
  } cases[] = {
      {"264 lines", page + page + page + page, "You will need 1 sheet of paper.\n"},
      {"a form feed at the end", page + "\f", "You will need 1 sheet of paper.\n"},
      {"66-line pages between form feeds", page + "\f" + page + "\f" + page + "\f" + page + "\f",
       "You will need 1 sheet of paper.\n"},
      {"one line more", page + page + page + page + "y\r\n", "You will need 2 sheets of paper.\n"},
  };
  for (const auto& c : cases) {
    dir.write("pages.txt", c.text);
    const BinaryRun run = runFolix({"pages.txt", "/C"}, "", dir.path());
    EXPECT_EQ(run.output, kBanner + kAnalysis + "\n" + c.sheets) << c.what;
  }
}

// On A4 the set-up selects the paper and both halves move to be symmetric
// about the fold; another paper prints the letter layout and says so.
TEST_F(PrintJob, PaperFromThePapersizeVariable) {
  {
    const ScopedPaperSize a4("a4");
    const BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, "out.prn\n", dir.path());
    EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + printingLine(4) +
                              "\nPrinting completed\n");
    std::string sides;
    for (const auto& [left, right] : expectedSides(8, true))
      sides += expectedSide(pageText(left), pageText(right), true);
    EXPECT_EQ(dir.read("out.prn"), expectedSetUp(true, false, false, true) + sides + "\033E");
  }
  {
    const ScopedPaperSize legal("legal");
    const BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, "out.prn\n", dir.path());
    EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.prn\n\n" +
                              "Paper legal is neither letter nor A4: printing the letter layout\n" + kAnalysis +
                              printingLine(4) + "\nPrinting completed\n");
    EXPECT_EQ(dir.read("out.prn"), expectedSetUp(true, false, false) + sidesOf(expectedSides(8, true)) + "\033E");
  }
}

}  // namespace
}  // namespace folix::testing
