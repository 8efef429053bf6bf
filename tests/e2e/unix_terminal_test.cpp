// The prompts of a run whose text comes from standard input, or whose
// transcript goes to a file, answered at a real terminal (tmux): the keys
// come from the terminal, and what is asked shows there.
#include <gtest/gtest.h>

#include <memory>

#include "expected_stream.h"
#include "five_pages.h"
#include "screen_texts.h"
#include "tmux_session.h"
#include "transcript.h"

namespace folix::testing {
namespace {

const std::string kReset = "\033E";
std::string duplexBooklet() { return expectedSetUp(true, false, false) + sidesOf(expectedSides(8, true)) + kReset; }
std::string twoPassBooklet() { return expectedSetUp(false, false, false) + sidesOf(expectedSides(8, false)) + kReset; }

class UnixTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = TmuxSession::unavailableReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    dir.write("notes.txt", fivePageText());
  }

  // folix with args, and the shell's redirections after them.
  std::unique_ptr<TmuxSession> start(const std::vector<std::string>& args, const std::string& redirections) {
    std::string command = shellQuoted(FOLIX_BINARY);
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return std::make_unique<TmuxSession>(dir.path(), command + " " + redirections);
  }

  TempDir dir;
};

TEST_F(UnixTerminal, TheTerminalAnswersWhenTheTextIsOnStandardInput) {
  const auto s = start({"-", "/A"}, "< notes.txt");
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(s->waitForText(kAlternatePrompt)) << screenText(s->capture());
  s->type("out.prn");
  s->press("Enter");
  ASSERT_TRUE(s->waitForText(kReinsert)) << screenText(s->capture());
  s->press("Enter");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_TRUE(s->waitForText("Printing completed")) << screenText(s->capture());
  EXPECT_EQ(dir.read("out.prn"), twoPassBooklet());
  EXPECT_EQ(s->settingsAfter(), s->settingsBefore());
}

// "folix notes.txt /A > log" asks where it can be seen: on standard error.
TEST_F(UnixTerminal, ThePromptsShowOnStandardErrorWhenTheTranscriptGoesToAFile) {
  const auto s = start({"notes.txt", "/A"}, "> log.txt");
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(s->waitForText(kAlternatePrompt)) << screenText(s->capture());
  s->type("out.prn");
  s->press("Enter");
  ASSERT_TRUE(s->waitForText(kReinsert)) << screenText(s->capture());
  s->press("Enter");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_EQ(dir.read("out.prn"), twoPassBooklet());
  EXPECT_EQ(dir.read("log.txt"), kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + kReinsertLine +
                                     printingLine(2) + "\nPrinting completed\n");
  // The terminal shows what was asked and what was typed, nothing else.
  TmuxSession::Screen screen = s->capture();
  while (!screen.empty() && screen.back().empty()) screen.pop_back();
  ASSERT_EQ(screen.size(), 2u) << screenText(screen);
  EXPECT_EQ(screen[0], kAlternatePrompt + " out.prn");
  EXPECT_EQ(screen[1], "Printing      " + kGauge + "     " + kReinsert);
}

TEST_F(UnixTerminal, BothAtOnceTheTextOnStandardInputAndTheTranscriptInAFile) {
  const auto s = start({"-", "/A", "/X"}, "< notes.txt > log.txt");
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(s->waitForText(kAlternatePrompt)) << screenText(s->capture());
  s->type("out.prn");
  s->press("Enter");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_EQ(dir.read("out.prn"), duplexBooklet());
  EXPECT_EQ(dir.read("log.txt"), kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + printingLine(4) +
                                     "\nPrinting completed\n");
}

// The terminal cannot hold the text and answer the prompts key by key.
TEST_F(UnixTerminal, StandardInputThatIsTheTerminalIsRefused) {
  const auto s = start({"-", "/C"}, "");
  ASSERT_EQ(s->startError(), "");
  ASSERT_EQ(s->waitForExit(), 2) << screenText(s->capture());
  EXPECT_TRUE(s->waitForText("Standard input is a terminal: pipe the text in, or name its file"))
      << screenText(s->capture());
  EXPECT_EQ(s->settingsAfter(), s->settingsBefore());
}

}  // namespace
}  // namespace folix::testing
