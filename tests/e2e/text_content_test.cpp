// What a text holds decides what is printed of it: nothing of an empty or
// a binary file, 512 pages of a long text folded as one booklet, every page
// of one folded in sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "expected_stream.h"
#include "run_binary.h"
#include "support/temp_dir.h"
#include "transcript.h"

namespace folix::testing {
namespace {

const std::string kLimitMessage = "Too many pages- printing only 512\n";

// count pages, page k holding "page k" and a line end, each but the last
// ended by a form feed.
std::string numberedPages(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += "page " + std::to_string(k) + "\r\n" + (k < count ? "\f" : "");
  return text;
}

// The analysis display when the limit cut the text: the analysis row keeps
// its label and gauge, and the message stands on the row below.
std::string analysisWithLimit() { return kAnalysis + kLimitMessage; }

TEST(TextContent, EmptyAndBinaryFilesAreRefused) {
  const TempDir dir;
  dir.write("empty.txt", "");
  // 200 kB of noise, a NUL among its first bytes.
  std::string noise;
  for (int i = 0; i < 200000; ++i) noise.push_back(static_cast<char>((i * 7919 + i / 251) % 256));
  dir.write("noise.bin", noise);
  const struct {
    std::vector<std::string> words;
    std::string input;
    int exitCode;
    std::string shown;
  } cases[] = {
      {{"empty.txt", "/A", "/X"}, "out.prn\n", 1, "empty.txt is empty: nothing to print\n"},
      {{"empty.txt", "/C"}, "", 0, "empty.txt is empty: nothing to print\n"},
      {{"noise.bin", "/A", "/X"}, "out.prn\n", 1, "noise.bin is a binary file: not printed\n"},
      {{"noise.bin", "/C"}, "", 1, "noise.bin is a binary file: not printed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    const BinaryRun run = runFolix(c.words, c.input, dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode);
    const std::string prompt = c.input.empty() ? "" : "\nEnter alternate output file: out.prn\n\n";
    EXPECT_EQ(run.output, kBanner + prompt + "\n" + c.shown);
    EXPECT_FALSE(dir.exists("out.prn"));
  }
}

// Folded as one, the booklet holds 512 pages and the sheet count says how
// many the whole text needs; the analysis row keeps its gauge.
TEST(TextContent, SheetCountBeyondTheLimitSaysWhatTheTextNeeds) {
  const TempDir dir;
  dir.write("long.txt", numberedPages(610));
  const BinaryRun run = runFolix({"long.txt", "/C"}, "", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + analysisWithLimit() +
                            "\nYou will need 128 sheets of paper.\n"
                            "The text has 610 pages: /B prints them all in sections\n");

  const BinaryRun sections = runFolix({"long.txt", "/C", "/B8"}, "", dir.path());
  EXPECT_EQ(sections.exitCode, 0);
  EXPECT_EQ(sections.output, kBanner + kAnalysis +
                                 "\nYou will need 153 sheets of paper.\n"
                                 "In 20 sections of up to 8 sheets.\n");
}

// A booklet that will not show the text exactly as written says so after
// the analysis, in one line; with /C before the sheet count. A UTF-8 text
// with a Latin-1 byte in it still prints as UTF-8, that byte as "?".
TEST(TextContent, TheSummarySaysWhatTheBookletChanges) {
  const TempDir dir;
  std::string text;
  for (int i = 0; i < 6; ++i)
    text +=
        "speci\xE2\x80\x90"
        "fied\r\n";
  for (int i = 0; i < 100; ++i)
    text +=
        "Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln\r\n";
  text += "caf\xE9\r\n\x1B[1mbold\x1B[0m\r\n" + std::string(90, 'x') + "\r\n";
  dir.write("man.txt", text);
  const std::string summary =
      "1 line cut at the edge of the half (/W wraps it), 1 character printed as ? (a byte that is not UTF-8), 6 "
      "characters printed as the nearest the printer has, 2 escape sequences left out\n";

  const BinaryRun count = runFolix({"man.txt", "/C"}, "", dir.path());
  EXPECT_EQ(count.exitCode, 0);
  EXPECT_EQ(count.output, kBanner + kAnalysis + summary + "\nYou will need 1 sheet of paper.\n");

  // 109 lines are two pages, a booklet of four: the last half sent is page 2.
  const BinaryRun run = runFolix({"man.txt", "/A", "/X"}, "out.prn\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + summary + printingLine(2) +
                            "\nPrinting completed\n");
  const std::string printed = dir.read("out.prn");
  EXPECT_NE(printed.find("speci-fied\r\n"), std::string::npos);
  EXPECT_NE(printed.find("Gr\xFC\xDF"
                         "e aus K\xF6ln\r\n"),
            std::string::npos);
  EXPECT_NE(printed.find("caf?\r\nbold\r\n"), std::string::npos);

  // Wrapped, no line is cut; a text shown as written says nothing.
  const BinaryRun wrapped = runFolix({"man.txt", "/C", "/W"}, "", dir.path());
  EXPECT_EQ(wrapped.output,
            kBanner + kAnalysis + summary.substr(summary.find(", ") + 2) + "\nYou will need 1 sheet of paper.\n");
  dir.write("plain.txt", "plain\r\n");
  EXPECT_EQ(runFolix({"plain.txt", "/C"}, "", dir.path()).output,
            kBanner + kAnalysis + "\nYou will need 1 sheet of paper.\n");
}

// 2,000 pages with /B8: 63 sections of up to 32 pages (the last of 16), every page once, each
// section's sides in the order of a booklet of its own.
TEST(TextContent, TwoThousandPagesPrintAsTheirSections) {
  const TempDir dir;
  constexpr int pages = 2000;
  dir.write("long.txt", numberedPages(pages));
  const BinaryRun count = runFolix({"long.txt", "/C", "/B8"}, "", dir.path());
  EXPECT_EQ(count.output,
            kBanner + kAnalysis + "\nYou will need 500 sheets of paper.\nIn 63 sections of up to 8 sheets.\n");

  const BinaryRun run = runFolix({"long.txt", "/A", "/X", "/B8"}, "out.prn\n", dir.path(), 60);
  EXPECT_EQ(run.exitCode, 0);
  // The last side sent is the inner side of the innermost sheet of the last
  // section, pages 1985 to 2000: page 1992 on its left half.
  EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + printingLine(1992) +
                            "\nPrinting completed\n");
  std::string expected = expectedSetUp(true, false, false);
  for (int first = 1; first <= pages; first += 32) {
    // Only the last section is shorter: 16 pages, 4 sheets.
    for (const auto& [left, right] : expectedSides(std::min(32, pages - first + 1), true)) {
      const auto text = [&](int local) { return "page " + std::to_string(first - 1 + local) + "\r\n"; };
      expected += expectedSide(text(left), text(right));
    }
  }
  expected +=
      "\x1B"
      "E";
  EXPECT_TRUE(dir.read("out.prn") == expected)
      << dir.read("out.prn").size() << " bytes, " << expected.size() << " expected";
}

}  // namespace
}  // namespace folix::testing
