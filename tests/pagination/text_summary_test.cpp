// What the analysis tells of a text that the booklet will not show as
// written, counted on the pages that print.
#include <gtest/gtest.h>

#include <string>

#include "pagination/page_analysis.h"
#include "pagination/page_test_support.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::repeated;
using testing::run;

struct Counts {
  std::int64_t linesCut = 0;
  std::int64_t questionMarks = 0;
  std::int64_t strayBytes = 0;
  std::int64_t standIns = 0;
  std::int64_t marksLeftOut = 0;
  std::int64_t escapeForms = 0;
  std::int64_t controls = 0;

  friend bool operator==(const Counts&, const Counts&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "cut " << c.linesCut << ", ? " << c.questionMarks << " (stray " << c.strayBytes << "), nearest "
               << c.standIns << ", marks " << c.marksLeftOut << ", escapes " << c.escapeForms << ", controls "
               << c.controls;
  }
};

struct Summarised {
  Counts counts;
  bool utf8 = false;
};

Summarised summaryOf(const std::string& text, bool wrapLines, PageLimit limit = {}) {
  const testing::TempDir dir;
  testing::TestMachine t;
  InputFile input(t.system);
  LineRules rules;
  rules.wrapLines = wrapLines;
  rules.limit = limit;
  PageAnalysis pages;
  EXPECT_TRUE(analyzePages(dir.write("input.txt", text), rules, input, t.console, pages).ok());
  const TextSummary& s = pages.summary;
  return {{s.linesCut, s.questionMarks, s.strayBytes, s.standIns, s.marksLeftOut, s.escapeForms, s.controls},
          pages.utf8Text};
}

// 400 accented letters in lines of 50: enough UTF-8 for a few stray bytes
// (four at most) to print as "?" in it.
const std::string accents = repeated(repeated("\xC3\xA9", 50) + "\n", 8);

// 64 KiB of plain lines (four blocks of the analysis) before the zeros of
// a text, so that the text is not taken for a binary file.
const std::string textBeforeZeros = repeated(run('x', 63) + "\n", 1024);

TEST(TextSummary, TextsBuiltToGiveEachCount) {
  const struct {
    const char* what;
    std::string text;
    bool wrap;
    Counts counts;
  } cases[] = {
      {"plain text: nothing to tell", "one\r\ntwo\r\n" + run('a', 81) + "\n", false, {}},
      {"lines wider than the half",
       run('a', 82) + "\n" + run('b', 200) + "\r\n" + run('\t', 11) + "\f" + run('c', 90),
       false,
       {4}},
      {"wrapped, no line is cut", run('a', 82) + "\n" + run('b', 200), true, {}},
      {"a long line brought back by CR is cut all the same", run('a', 90) + "\rb\n", false, {1}},
      {"escape sequences print nothing, so take no column",
       "\x1B[1m" + run('a', 81) + "\x1B[0m\n",
       false,
       {0, 0, 0, 0, 0, 2}},
      {"escape forms of every kind",
       "\x1B[1mA\x1B[0m \x1B]0;title\x07 \x1B(B \x1B"
       "E \x1BPq\x1B\\ \x1B\n",
       false,
       {0, 0, 0, 0, 0, 7}},
      {"an ESC that cuts a string short begins a form", "\x1BPab\x1B[1mc\n", false, {0, 0, 0, 0, 0, 2}},
      {"control characters", std::string("a\x01\x7F\x1A\x0E", 5) + "b\n", false, {0, 0, 0, 0, 0, 0, 4}},
      {"a run of zeros and other controls takes no column",
       textBeforeZeros + "a" + run('\0', 100'000) + "\x01\x7F" + run('\0', 7) + run('b', 80) + "\n" + run('\0', 3) +
           run('c', 82) + "\n",
       false,
       {1, 0, 0, 0, 0, 0, 100'012}},
      {"a mark after a run of controls composes with nothing",
       textBeforeZeros + accents + "e" + run('\0', 40) + "\xCC\x81\n",
       false,
       {0, 0, 0, 0, 1, 0, 40}},
      {"wide characters and one nothing stands in for", "\xE6\x97\xA5\xE6\x9C\xAC \xEE\x80\x80\n", false, {0, 3}},
      {"stray bytes in UTF-8 text", accents + "\xE9 \xE2\x82.\n", false, {0, 3, 3}},
      {"stand-ins", "\xC5\x81 \xE2\x80\x90 \xE2\x86\x90 \xC5\x91\n", false, {0, 0, 0, 4}},
      {"composed marks are no change", "Cafe\xCC\x81 nai\xCC\x88ve\n", false, {}},
      {"marks that compose with nothing", "q\xCC\x83 \xCC\x81x \t\xCC\x88\n", false, {0, 0, 0, 0, 3}},
      {"a mark composing into a letter the printer lacks", "o\xCC\x8B\n", false, {0, 0, 0, 1}},
      {"zero-width characters and the byte-order mark show nothing anyway",
       "\xEF\xBB\xBFzero\xE2\x80\x8Bwidth\xE2\x80\x8D\n",
       false,
       {}},
      {"a C1 control in UTF-8 text",
       "a\xC2\x85"
       "b\n",
       false,
       {0, 0, 0, 0, 0, 0, 1}},
      {"code page 437 text: every byte prints", "Caf\x82 \xDA\xC4\xBF \x1B[1m\n", false, {0, 0, 0, 0, 0, 1}},
      {"wide characters take two columns of the half",
       repeated("\xE6\x97\xA5", 41) + "\n" + repeated("\xE6\x97\xA5", 40) + "a\n",
       false,
       {1, 81}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summaryOf(c.text, c.wrap).counts, c.counts) << c.what;
  }
}

// The counts never depend on where the analysis's blocks of 16 KiB cut the
// text: a letter at the end of a block takes the mark at the start of the
// next, and a character cut in two is one character.
TEST(TextSummary, BlocksCutNothing) {
  const std::int64_t block = readBlockSize;
  const struct {
    const char* what;
    std::string text;
    Counts counts;
  } cases[] = {
      {"a mark after the block's last letter", run('a', block - 1) + "e\xCC\x81\n", {}},
      {"a mark after the block's last letter that composes with nothing",
       run('a', block - 1) + "q\xCC\x81\n",
       {0, 0, 0, 0, 1}},
      {"a wide character across the edge", run('a', block - 1) + "\xE6\x97\xA5\n", {0, 1}},
      {"a stand-in across the edge", run('a', block - 2) + "\xC5\x81\n", {0, 0, 0, 1}},
      {"an escape sequence across the edge", run('a', block - 2) + "\x1B[1m\n", {0, 0, 0, 0, 0, 1}},
      {"a run of zeros across the edge",
       textBeforeZeros + run('a', 90) + run('\0', block) + "\n",
       {0, 0, 0, 0, 0, 0, block}},
  };
  for (const auto& c : cases) {
    for (const bool wrap : {false, true}) {
      const Summarised got = summaryOf(c.text, wrap);
      // The long line is cut without /W.
      Counts expected = c.counts;
      if (!wrap) expected.linesCut = 1;
      EXPECT_EQ(got.counts, expected) << c.what << (wrap ? " (/W)" : "");
    }
  }
}

// Only the pages that print count: nothing past page 512 of a booklet
// folded as one.
TEST(TextSummary, OnlyThePagesThatPrintCount) {
  const std::string text = run('\f', 511) + "\x1B[1ma\x01\n\f" + "\x1B[1m\x01" + run('z', 100) + "\n";
  EXPECT_EQ(summaryOf(text, false).counts, (Counts{0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(summaryOf(text, false, PageLimit{512, true}).counts, (Counts{0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(summaryOf(text, false, PageLimit{0, false}).counts, (Counts{1, 0, 0, 0, 0, 2, 2}));
}

// A text that is UTF-8 but for a few bytes prints as UTF-8, its stray bytes
// as "?"; one whose bytes beyond ASCII are mostly not UTF-8 goes byte for
// byte, as code page 437.
TEST(TextSummary, MostlyUtf8) {
  const Summarised fewStray = summaryOf(accents + "\xE9\n", false);
  EXPECT_TRUE(fewStray.utf8);
  EXPECT_EQ(fewStray.counts, (Counts{0, 1, 1}));
  const Summarised latin1 = summaryOf(
      "caf\xE9 na\xEFve \xFC"
      "ber \xC3\xA9\n",
      false);
  EXPECT_FALSE(latin1.utf8);
  EXPECT_EQ(latin1.counts, Counts{});
}

}  // namespace
}  // namespace folix
