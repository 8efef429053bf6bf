// What the terminal's terminfo entry says it can do, in real terminals:
// no colour sequence where it names no colours, bold for the bright
// colours where it names only eight, the cursor keys its entry names, and
// no tab in a name where the terminal edits the line itself.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "screen_texts.h"
#include "support/private_terminfo.h"
#include "tmux_session.h"

namespace folix::testing {
namespace {

// The parameters of every SGR sequence (ESC [ ... m) in bytes.
std::set<int> sgrParameters(const std::string& bytes) {
  std::set<int> found;
  for (std::size_t i = bytes.find("\x1b["); i != std::string::npos; i = bytes.find("\x1b[", i + 1)) {
    std::size_t end = i + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    int value = 0;
    for (std::size_t k = i + 2; k <= end; ++k) {
      if (bytes[k] == ';' || bytes[k] == 'm') {
        found.insert(value);
        value = 0;
      } else {
        value = value * 10 + (bytes[k] - '0');
      }
    }
  }
  return found;
}

bool isColour(int parameter) { return (parameter >= 30 && parameter <= 49) || (parameter >= 90 && parameter <= 107); }

class TerminalTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = TmuxSession::unavailableReason(); !reason.empty()) GTEST_SKIP() << reason;
    dir.write("notes.txt", "first\r\n\fsecond\r\n\fthird\r\n\ffourth\r\n\ffifth\r\n");
  }

  std::unique_ptr<TmuxSession> start(const std::string& prefix, const std::vector<std::string>& args,
                                     bool logOutput = false) {
    std::string command = prefix + " " + shellQuoted(FOLIX_BINARY);
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return std::make_unique<TmuxSession>(dir.path(), command, 80, 25, logOutput);
  }

  // Runs a two-pass job up to its reinsert prompt.
  std::unique_ptr<TmuxSession> atReinsertPrompt(const std::string& prefix) {
    auto s = start(prefix, {"notes.txt", "/A"}, true);
    if (!s->startError().empty() || !s->waitForText(kAlternatePrompt)) return s;
    s->type("out.prn");
    s->press("Enter");
    s->waitFor([](const TmuxSession::Screen& screen) { return screen[24] == kPromptRow; });
    return s;
  }

  TempDir dir;
};

TEST_F(TerminalTypes, NoColoursWhereTheEntryNamesNone) {
  const auto s = atReinsertPrompt("env TERM=vt100");
  ASSERT_EQ(s->startError(), "");
  ASSERT_EQ(s->capture()[24], kPromptRow) << screenText(s->capture());
  const std::set<int> used = sgrParameters(s->outputLog());
  EXPECT_TRUE(std::none_of(used.begin(), used.end(), isColour)) << "a colour sequence reached the terminal";
  EXPECT_TRUE(used.count(1)) << "the bright colours are bold";
  const ScreenRow status = s->captureCells()[24];
  EXPECT_TRUE(status[44].bold) << "the prompt";
  EXPECT_EQ(status[44].foreground, -1);
  EXPECT_TRUE(status[14].bold) << "the gauge";
  EXPECT_FALSE(status[0].bold) << "the label";
  s->press("Escape");
  EXPECT_EQ(s->waitForExit(), 1);
}

TEST_F(TerminalTypes, EightColoursShowTheBrightOnesInBold) {
  const auto s = atReinsertPrompt("env TERM=screen");
  ASSERT_EQ(s->startError(), "");
  ASSERT_EQ(s->capture()[24], kPromptRow) << screenText(s->capture());
  const std::set<int> used = sgrParameters(s->outputLog());
  EXPECT_TRUE(std::none_of(used.begin(), used.end(), [](int p) { return p >= 90; })) << "no colour beyond 8";
  const ScreenRow status = s->captureCells()[24];
  EXPECT_EQ(status[44].foreground, 7);
  EXPECT_TRUE(status[44].bold);
  EXPECT_EQ(status[14].foreground, 2) << "the green gauge";
  EXPECT_TRUE(status[14].bold);
  s->press("Escape");
  EXPECT_EQ(s->waitForExit(), 1);
}

// The test's own entry: its keys send ESC # and a letter, it has eight
// colours and no bold.
TEST_F(TerminalTypes, TheCursorKeysTheEntryNames) {
  TempDir terminfo;
  if (const std::string why = compileKeysEntry(terminfo.path()); !why.empty()) GTEST_SKIP() << why;
  const auto s =
      start("env TERMINFO=" + shellQuoted(terminfo.path()) + " TERM=" + std::string(kKeysTerminal), {"/C"}, true);
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(s->waitForText(kNamePrompt)) << screenText(s->capture());
  const struct {
    std::string typed;  // literal bytes: characters and the entry's keys
    std::string key;    // then a tmux key, sent as the common ANSI sequence
    std::string answer;
    int cursorColumn;
  } steps[] = {
      {"otes.tx\x1b#h", "", "otes.tx", 27},
      {"n\x1b#e", "", "notes.tx", 35},
      {"t\x1b#l\x1b#l\x1b#l\x1b#l", "", "notes.txt", 32},
      {"\x1b#x", "", "notestxt", 32},
      {".", "Home", "notes.txt", 27},
      {"\x1b#r", "End", "notes.txt", 36},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.answer);
    s->type(step.typed);
    if (!step.key.empty()) s->press(step.key);
    ASSERT_TRUE(s->waitFor([&](const TmuxSession::Screen& screen) {
      return screen[24] == kNamePrompt + " " + step.answer;
    })) << screenText(s->capture());
    EXPECT_TRUE(s->waitFor([&](const TmuxSession::Screen&) {
      return s->cursor() == std::make_pair(25, step.cursorColumn);
    })) << s->cursor().second;
  }
  s->press("Enter");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  const ScreenRow analysis = s->captureCells()[21];
  EXPECT_EQ(analysis[14].foreground, 3) << "the yellow gauge, in the entry's eight colours";
  EXPECT_FALSE(analysis[14].bold) << "an entry without bold gets none";
}

// Where the terminal edits the line itself, a Tab typed into a name is no
// part of it.
TEST_F(TerminalTypes, NoTabInANameWithoutTheProgramsEditor) {
  for (const char* term : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    const auto s = start("env TERM=" + std::string(term), {"/C"});
    ASSERT_EQ(s->startError(), "");
    ASSERT_TRUE(s->waitForText(kNamePrompt)) << screenText(s->capture());
    s->type("no\ttes.txt");
    s->press("Enter");
    ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
    EXPECT_TRUE(s->waitForText("You will need 2 sheets of paper.")) << screenText(s->capture());
  }
}

}  // namespace
}  // namespace folix::testing
