// The binary in a real 80 x 25 terminal (tmux): what the screen shows at each
// step of a job, in which colours, how the keys act, and that the terminal
// is left as it was found however the program ends.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>

#include "expected_stream.h"
#include "screen_texts.h"
#include "tmux_session.h"
#include "transcript.h"

namespace folix::testing {
namespace {

// Colours as the terminal numbers them: the attributes 10, 14 and 15 are the
// bright green, yellow and white; attribute 7 is the terminal's own default.
constexpr int kDefault = -1;
constexpr int kBlack = 0;
constexpr int kBrightGreen = 10;
constexpr int kBrightYellow = 11;
constexpr int kBrightWhite = 15;

// Five pages, the first four ended by form feeds: a booklet of eight pages.
const std::string kPages[] = {"first page\r\n", "second\r\npage\r\n", "third\r\n", "fourth\r\n", "fifth\r\n"};

std::string fivePageText() {
  std::string text;
  for (int i = 0; i < 5; ++i) text += kPages[i] + (i < 4 ? "\f" : "");
  return text;
}

std::string sidesOf(const std::vector<std::pair<int, int>>& sides) {
  auto page = [](int p) { return p > 5 ? std::nullopt : std::optional<std::string>(kPages[p - 1]); };
  std::string s;
  for (const auto& [left, right] : sides) s += expectedSide(page(left), page(right));
  return s;
}

const std::string kReset = {'\x1B', 'E'};  // the printer reset

std::string duplexBooklet() { return expectedSetUp(true, false, false) + sidesOf(expectedSides(8, true)) + kReset; }

std::string firstPass() {
  const auto sides = expectedSides(8, false);
  return expectedSetUp(false, false, false) + sidesOf({sides[0], sides[1]});
}

std::string twoPassBooklet() { return expectedSetUp(false, false, false) + sidesOf(expectedSides(8, false)) + kReset; }

TmuxSession::Screen bottomRows(const TmuxSession::Screen& screen, std::size_t n) {
  return TmuxSession::Screen(screen.end() - static_cast<std::ptrdiff_t>(n), screen.end());
}

// Empty when the cells from column on hold text in these colours, else
// the first cell that differs.
std::string cellsDiffer(const ScreenRow& row, int column, const std::string& text, int foreground, int background) {
  const std::vector<std::string> wanted = characters(text);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(column - 1) + i;
    if (at >= row.size()) return "the row ends before column " + std::to_string(at + 1);
    const ScreenCell& cell = row[at];
    if (cell.text != wanted[i] || cell.foreground != foreground || cell.background != background) {
      return "column " + std::to_string(at + 1) + " holds '" + cell.text + "' in " + std::to_string(cell.foreground) +
             " on " + std::to_string(cell.background) + ", not '" + wanted[i] + "' in " + std::to_string(foreground) +
             " on " + std::to_string(background);
    }
  }
  return "";
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = TmuxSession::unavailableReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    dir.write("notes.txt", fivePageText());
  }

  std::unique_ptr<TmuxSession> start(const std::vector<std::string>& args) {
    std::string command = shellQuoted(FOLIX_BINARY);
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return std::make_unique<TmuxSession>(dir.path(), command);
  }

  static bool waitForRow(const TmuxSession& s, int row, const std::string& text) {
    return s.waitFor(
        [&](const TmuxSession::Screen& screen) { return screen[static_cast<std::size_t>(row - 1)] == text; });
  }

  // Answers the alternate-output prompt of a job started with /A.
  static void answerOutput(const TmuxSession& s, const std::string& name) {
    ASSERT_TRUE(s.waitForText(kAlternatePrompt)) << screenText(s.capture());
    s.type(name);
    s.press("Enter");
  }

  TempDir dir;
};

TEST(ColouredCapture, CellsCarryTheColoursInForceAcrossRows) {
  const std::vector<ScreenRow> rows =
      parseColouredCapture("a\x1b[92m\x1b[40m\xE2\x96\x93\n\x1b[1;38;5;200mb\x1b[0m\x1b[97mc\x1b[39m\x1b[49md", 4);
  ASSERT_EQ(rows.size(), 2u);
  const auto shown = [](const ScreenCell& c) {
    return c.text + ":" + std::to_string(c.foreground) + "/" + std::to_string(c.background) + (c.bold ? "b" : "");
  };
  std::vector<std::string> cells;
  for (const ScreenRow& row : rows) {
    for (const ScreenCell& cell : row) cells.push_back(shown(cell));
  }
  EXPECT_EQ(cells, (std::vector<std::string>{"a:-1/-1", "\xE2\x96\x93:10/0", " :-1/-1", " :-1/-1", "b:200/0b",
                                             "c:15/-1", "d:-1/-1", " :-1/-1"}));
}

TEST_F(Terminal, BannerThenNamePromptTakesTheNameAsCorrected) {
  const auto s = start({"/A", "/X"});
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(waitForRow(*s, 25, kNamePrompt)) << screenText(s->capture());
  TmuxSession::Screen expected(20, "");
  expected.insert(expected.end(), {"", kRule, kTitle, kRule, kNamePrompt});
  EXPECT_EQ(s->capture(), expected);

  s->type("notes.txq");
  ASSERT_TRUE(waitForRow(*s, 25, kNamePrompt + " notes.txq")) << screenText(s->capture());
  s->press("BSpace");
  ASSERT_TRUE(waitForRow(*s, 25, kNamePrompt + " notes.tx")) << screenText(s->capture());
  s->type("t");
  s->press("Enter");
  answerOutput(*s, "out.prn");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_EQ(s->capture()[13], kNamePrompt + " notes.txt") << screenText(s->capture());
  EXPECT_EQ(dir.read("out.prn"), duplexBooklet());
}

TEST_F(Terminal, AnalysisDrawsScaleBoxAndAFullYellowGauge) {
  const auto s = start({"notes.txt", "/C"});
  ASSERT_EQ(s->startError(), "");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_EQ(bottomRows(s->capture(), 10), (TmuxSession::Screen{kRule, kTitle, kRule, "", kScale, kBox, kAnalysisRow, "",
                                                               "You will need 2 sheets of paper.", ""}));
  const ScreenRow status = s->captureCells()[21];
  EXPECT_EQ(cellsDiffer(status, 1, "Analyzing", kDefault, kDefault), "");
  EXPECT_EQ(cellsDiffer(status, 15, kGauge, kBrightYellow, kBlack), "");
  EXPECT_EQ(cellsDiffer(status, 40, std::string(41, ' '), kDefault, kDefault), "");
  EXPECT_EQ(cellsDiffer(s->captureCells()[20], 15, "┌─────┬─────┬─────┬─────┐", kDefault, kDefault), "");
}

// The limit message stands on a row of its own: the analysis row above it
// keeps its label and its full yellow gauge.
TEST_F(Terminal, LimitMessageLeavesTheAnalysisRowWhole) {
  dir.write("long.txt", std::string(600, '\f'));
  const auto s = start({"long.txt", "/C"});
  ASSERT_EQ(s->startError(), "");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_EQ(bottomRows(s->capture(), 8),
            (TmuxSession::Screen{kScale, kBox, kAnalysisRow, "Too many pages- printing only 512", "",
                                 "You will need 128 sheets of paper.",
                                 "The text has 600 pages: /B prints them all in sections", ""}));
  const ScreenRow status = s->captureCells()[19];
  EXPECT_EQ(cellsDiffer(status, 1, "Analyzing", kDefault, kDefault), "");
  EXPECT_EQ(cellsDiffer(status, 15, kGauge, kBrightYellow, kBlack), "");
}

TEST_F(Terminal, CompletedDuplexJobShowsTheFullGreenGaugeAndTheLastPage) {
  const auto s = start({"notes.txt", "/A", "/X"});
  ASSERT_EQ(s->startError(), "");
  answerOutput(*s, "out.prn");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_EQ(bottomRows(s->capture(), 6),
            (TmuxSession::Screen{kScale, kBox, kAnalysisRow, printingRow(4), "Printing completed", ""}));
  const ScreenRow status = s->captureCells()[22];
  EXPECT_EQ(cellsDiffer(status, 1, "Printing      ", kDefault, kDefault), "");
  EXPECT_EQ(cellsDiffer(status, 15, kGauge, kBrightGreen, kBlack), "");
  EXPECT_EQ(cellsDiffer(status, 40, std::string(25, ' '), kDefault, kDefault), "");
  EXPECT_EQ(cellsDiffer(status, 65, "Page: 4     ", kDefault, kDefault), "");
  EXPECT_EQ(dir.read("out.prn"), duplexBooklet());
}

TEST_F(Terminal, ReinsertPromptIgnoresOtherKeysAndEnterSendsTheSecondPass) {
  const auto s = start({"notes.txt", "/A"});
  ASSERT_EQ(s->startError(), "");
  answerOutput(*s, "out.prn");
  ASSERT_TRUE(waitForRow(*s, 25, kPromptRow)) << screenText(s->capture());
  const TmuxSession::Screen atPrompt = s->capture();
  EXPECT_EQ(bottomRows(atPrompt, 4), (TmuxSession::Screen{kScale, kBox, kAnalysisRow, kPromptRow}));
  const ScreenRow status = s->captureCells()[24];
  EXPECT_EQ(cellsDiffer(status, 15, kGauge, kBrightGreen, kBlack), "");
  EXPECT_EQ(cellsDiffer(status, 45, kReinsert, kBrightWhite, kBlack), "");
  EXPECT_EQ(dir.read("out.prn"), firstPass()) << "the first pass is out, the second waits";

  // F1 arrives as three bytes, each letter as one: all five must be taken
  // before the screen and the output can show that nothing happened.
  const auto readBefore = s->programBytesRead();
  ASSERT_TRUE(readBefore.has_value()) << "no /proc/<pid>/io to see the keys taken";
  s->press("F1");
  s->type("a");
  s->type("q");
  ASSERT_TRUE(s->waitForProgramBytesRead(*readBefore + 5)) << "the keys were not read";
  EXPECT_EQ(s->capture(), atPrompt);
  EXPECT_EQ(dir.read("out.prn"), firstPass());

  s->press("Enter");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_EQ(bottomRows(s->capture(), 4), (TmuxSession::Screen{kAnalysisRow, printingRow(2), "Printing completed", ""}));
  const ScreenRow after = s->captureCells()[22];
  EXPECT_EQ(cellsDiffer(after, 45, std::string(20, ' '), kBrightGreen, kBlack), "") << "the prompt's erasure";
  EXPECT_EQ(cellsDiffer(after, 65, "Page: 2     ", kDefault, kDefault), "");
  EXPECT_EQ(dir.read("out.prn"), twoPassBooklet());
}

TEST_F(Terminal, EscapeAtTheReinsertPromptLeavesThePromptAndSendsOnlyTheReset) {
  const auto s = start({"notes.txt", "/A"});
  ASSERT_EQ(s->startError(), "");
  answerOutput(*s, "out.prn");
  ASSERT_TRUE(waitForRow(*s, 25, kPromptRow)) << screenText(s->capture());
  const TmuxSession::Screen atPrompt = s->capture();
  s->press("Escape");
  ASSERT_EQ(s->waitForExit(), 1) << screenText(s->capture());
  // No completion message but what was not printed; the prompt's row moves
  // up, so that the cursor stands on an empty row below it all.
  TmuxSession::Screen afterwards(atPrompt.begin() + 2, atPrompt.end());
  afterwards.push_back("Printing abandoned: the second pass was not printed");
  afterwards.push_back("");
  EXPECT_EQ(s->capture(), afterwards);
  EXPECT_EQ(cellsDiffer(s->captureCells()[22], 45, kReinsert, kBrightWhite, kBlack), "");
  EXPECT_EQ(dir.read("out.prn"), firstPass() + kReset);
}

TEST_F(Terminal, ErrorReportWaitsForOneKey) {
  const auto s = start({"notes.txt", "/A"});
  ASSERT_EQ(s->startError(), "");
  answerOutput(*s, "nofolder/out.prn");
  ASSERT_TRUE(waitForRow(*s, 24, "Press any key to exit.")) << screenText(s->capture());
  const TmuxSession::Screen atReport = s->capture();
  EXPECT_EQ(bottomRows(atReport, 8),
            (TmuxSession::Screen{kAnalysisRow, "", "*** Error ***", "Error number 76", "There is no folder nofolder",
                                 "", "Press any key to exit.", ""}));
  EXPECT_EQ(cellsDiffer(s->captureCells()[20], 1, "Error number 76 ", kDefault, kDefault), "");
  EXPECT_FALSE(s->waitForExit(0).has_value());
  s->type("x");
  ASSERT_EQ(s->waitForExit(), 1) << screenText(s->capture());
  EXPECT_EQ(s->capture(), atReport) << "the key is not shown";
  EXPECT_FALSE(dir.exists("nofolder"));
}

// An output whose open would block (a FIFO that nobody reads): the status
// row says what the job waits for, and Escape ends the job there, with
// nothing sent and the FIFO as it was.
TEST_F(Terminal, AnOutputThatNobodyReadsIsWaitedForUntilEscape) {
  ASSERT_EQ(::mkfifo(dir.file("out.fifo").c_str(), 0600), 0);
  const auto s = start({"notes.txt", "/A", "/X"});
  ASSERT_EQ(s->startError(), "");
  answerOutput(*s, "out.fifo");
  ASSERT_TRUE(waitForRow(*s, 25, "Waiting for out.fifo")) << screenText(s->capture());
  EXPECT_EQ(bottomRows(s->capture(), 2), (TmuxSession::Screen{kAnalysisRow, "Waiting for out.fifo"}));
  EXPECT_EQ(cellsDiffer(s->captureCells()[24], 1, "Waiting for out.fifo", kBrightWhite, kBlack), "");
  EXPECT_FALSE(s->waitForExit(0.5).has_value()) << "it waits";
  s->press("Escape");
  ASSERT_EQ(s->waitForExit(), 1) << screenText(s->capture());
  EXPECT_EQ(bottomRows(s->capture(), 4), (TmuxSession::Screen{kAnalysisRow, "Waiting for out.fifo",
                                                              "Printing abandoned: nothing was sent to out.fifo", ""}));
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("out.fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(dir.read("notes.txt"), fivePageText());
}

TEST_F(Terminal, HelpShowsItsLinesUnderTheBanner) {
  const auto s = start({"/H"});
  ASSERT_EQ(s->startError(), "");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  TmuxSession::Screen expected(1, "");
  expected.insert(expected.end(), {kRule, kTitle, kRule});
  expected.insert(expected.end(), kHelpLines.begin(), kHelpLines.end());
  expected.push_back("");
  // The window shows the last 25 rows of what was written.
  expected.erase(expected.begin(), expected.end() - 25);
  EXPECT_EQ(s->capture(), expected);
}

TEST_F(Terminal, CtrlCWhilePrintingResetsThePrinterAndLeavesTheCursorBelowTheStatusRow) {
  const auto s = start({"notes.txt", "/A"});
  ASSERT_EQ(s->startError(), "");
  answerOutput(*s, "out.prn");
  ASSERT_TRUE(waitForRow(*s, 25, kPromptRow)) << screenText(s->capture());
  s->press("C-c");
  ASSERT_EQ(s->waitForExit(), 128 + 2) << screenText(s->capture());
  const TmuxSession::Screen screen = s->capture();
  const int row = s->cursorRow();
  ASSERT_GE(row, 2);
  EXPECT_EQ(screen[static_cast<std::size_t>(row - 2)], kPromptRow) << "the status row is right above the cursor";
  EXPECT_EQ(screen[static_cast<std::size_t>(row - 1)], "");
  EXPECT_EQ(dir.read("out.prn"), firstPass() + kReset);
}

// One step of a user at the keyboard: wait for a text, then type or press.
struct Step {
  std::string waitFor;
  std::string text;  // typed as is
  std::string key;   // a tmux key name, pressed after the text
};

TEST_F(Terminal, EveryEndingPutsTheTerminalSettingsBack) {
  const struct {
    const char* ending;
    std::vector<std::string> args;
    std::vector<Step> steps;
    int exitStatus;
    std::string lastRow;  // the last row with text once it has ended
  } cases[] = {
      {"help", {"/H"}, {}, 0, "Folders in filename may be given with / or \\ (docs/notes.txt, docs\\notes.txt)"},
      {"empty name", {}, {{kNamePrompt, "", "Enter"}}, 0, kNamePrompt},
      {"missing file", {"missing.txt"}, {}, 1, "There is no file missing.txt"},
      {"completed", {"notes.txt", "/A", "/X"}, {{kAlternatePrompt, "out.prn", "Enter"}}, 0, "Printing completed"},
      {"abandoned",
       {"notes.txt", "/A"},
       {{kAlternatePrompt, "out.prn", "Enter"}, {kReinsert, "", "Escape"}},
       1,
       "Printing abandoned: the second pass was not printed"},
      {"Escape while the output waits for a reader",
       {"notes.txt", "/A", "/X"},
       {{kAlternatePrompt, "out.fifo", "Enter"}, {"Waiting for out.fifo", "", "Escape"}},
       1,
       "Printing abandoned: nothing was sent to out.fifo"},
      {"Ctrl-C while the output waits for a reader",
       {"notes.txt", "/A", "/X"},
       {{kAlternatePrompt, "out.fifo", "Enter"}, {"Waiting for out.fifo", "", "C-c"}},
       128 + 2,
       "Waiting for out.fifo"},
      {"error report",
       {"notes.txt", "/A"},
       {{kAlternatePrompt, "nofolder/out.prn", "Enter"}, {"Press any key to exit.", "k", ""}},
       1,
       "Press any key to exit."},
      // The typed text must be shown before Ctrl-C, which the terminal turns
      // into a signal as soon as it comes.
      {"Ctrl-C at the name prompt",
       {},
       {{kNamePrompt, "note", ""}, {kNamePrompt + " note", "", "C-c"}},
       128 + 2,
       kNamePrompt + " note"},
      {"Ctrl-C at the reinsert prompt",
       {"notes.txt", "/A"},
       {{kAlternatePrompt, "out.prn", "Enter"}, {kReinsert, "", "C-c"}},
       128 + 2,
       kPromptRow},
  };
  // An output that nobody reads.
  ASSERT_EQ(::mkfifo(dir.file("out.fifo").c_str(), 0600), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    const auto s = start(c.args);
    ASSERT_EQ(s->startError(), "");
    for (const Step& step : c.steps) {
      ASSERT_TRUE(s->waitForText(step.waitFor)) << screenText(s->capture());
      if (!step.text.empty()) s->type(step.text);
      if (!step.key.empty()) s->press(step.key);
    }
    ASSERT_EQ(s->waitForExit(), c.exitStatus) << screenText(s->capture());
    const std::string before = s->settingsBefore();
    EXPECT_NE(before, "(none)");
    EXPECT_EQ(s->settingsAfter(), before);
    TmuxSession::Screen screen = s->capture();
    while (!screen.empty() && screen.back().empty()) screen.pop_back();
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.back(), c.lastRow);
    // The shell's prompt comes at the start of an empty row below it all.
    const auto [row, column] = s->cursor();
    EXPECT_EQ(column, 1) << screenText(s->capture());
    EXPECT_GT(row, static_cast<int>(screen.size())) << screenText(s->capture());
  }
}

}  // namespace
}  // namespace folix::testing
