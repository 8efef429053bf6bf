// The prompts in real terminals of 80 x 25, 60 x 15, 40 x 10 and 20 x 10:
// every editing key, the answers kept from one run for the next, Tab on
// "~/", folders and "lp:" (with a private scheduler), and the reinsert
// prompt whole at every width.
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "screen_texts.h"
#include "support/cups_server.h"
#include "tmux_session.h"

namespace folix::testing {
namespace {

struct Size {
  int width;
  int height;
};
const Size kSizes[] = {{80, 25}, {60, 15}, {40, 10}, {20, 10}};

std::string sizeName(const Size& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// The cells the prompt leaves on its row: the answer goes on the next row
// where fewer than 20 are left.
bool fieldOnNextRow(const std::string& prompt, int width) { return width - static_cast<int>(prompt.size()) < 20; }

// What the bottom rows show of an answer at a prompt: the prompt's row cut
// at the window's edge, the answer on it or on the row below, in a field
// whose last cell is kept for the cursor; and where the cursor stands.
struct FieldView {
  TmuxSession::Screen rows;
  std::pair<int, int> cursor;
};

FieldView fieldView(const std::string& prompt, const std::string& answer, std::size_t cursor, const Size& size) {
  const bool below = fieldOnNextRow(prompt, size.width);
  const int start = below ? 1 : static_cast<int>(prompt.size()) + 1;
  const auto width = static_cast<std::size_t>(size.width - start + 1);
  const std::vector<std::string> characters = folix::testing::characters(answer);
  // The answers here are short enough to need scrolling only with the
  // cursor at their end.
  const std::size_t first = characters.size() > width - 1 ? characters.size() - (width - 1) : 0;
  std::string shown;
  for (std::size_t i = first; i < characters.size(); ++i) shown += characters[i];
  std::string promptRow = prompt.substr(0, static_cast<std::size_t>(size.width));
  FieldView view;
  view.rows = below ? TmuxSession::Screen{promptRow, shown} : TmuxSession::Screen{prompt + shown};
  // The screen's rows come without their trailing blanks.
  for (std::string& row : view.rows) row.erase(row.find_last_not_of(' ') + 1);
  view.cursor = {size.height, start + static_cast<int>(cursor - first)};
  return view;
}

class PromptEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = TmuxSession::unavailableReason(); !reason.empty()) GTEST_SKIP() << reason;
    dir.write("notes.txt", "first\r\n\fsecond\r\n\fthird\r\n\ffourth\r\n\ffifth\r\n");
  }

  // The binary in folder dir with args, after prefix (env settings).
  std::unique_ptr<TmuxSession> start(const std::string& prefix, const std::vector<std::string>& args, const Size& size,
                                     bool logOutput = false) {
    std::string command = prefix.empty() ? "" : prefix + " ";
    command += shellQuoted(FOLIX_BINARY);
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return std::make_unique<TmuxSession>(dir.path(), command, size.width, size.height, logOutput);
  }

  static bool bottomRowsAre(const TmuxSession& s, const TmuxSession::Screen& rows) {
    return s.waitFor([&](const TmuxSession::Screen& screen) {
      return screen.size() >= rows.size() &&
             TmuxSession::Screen(screen.end() - static_cast<std::ptrdiff_t>(rows.size()), screen.end()) == rows;
    });
  }

  TempDir dir;
};

const std::string kNameAsked = kNamePrompt + " ";

// One step: literal text to type, then tmux keys; the answer and the
// cursor's place in it (in characters) afterwards.
struct Step {
  std::string typed;
  std::vector<std::string> keys;
  std::string answer;
  std::size_t cursor;
};

TEST_F(PromptEditing, EveryKeyAtEverySize) {
  const std::string alphabet = "/abcdefghijklmnopqrstuvwxyz";
  const Step steps[] = {
      {"otes.tx", {}, "otes.tx", 7},
      {"", {"Home"}, "otes.tx", 0},
      {"n", {}, "notes.tx", 1},
      {"", {"End"}, "notes.tx", 8},
      {"t", {}, "notes.txt", 9},
      {"", {"Left", "Left", "Left", "Left"}, "notes.txt", 5},
      {"ZZ", {}, "notesZZ.txt", 7},
      {"", {"BSpace", "BSpace"}, "notes.txt", 5},
      {"", {"C-a"}, "notes.txt", 0},
      {"trash/", {}, "trash/notes.txt", 6},
      {"", {"C-u"}, "notes.txt", 0},
      {"", {"DC"}, "otes.txt", 0},
      {"n", {"C-b", "C-d"}, "otes.txt", 0},
      {"n", {"C-f", "C-f", "Right"}, "notes.txt", 4},
      {"", {"C-e"}, "notes.txt", 9},
      {" junk", {"C-w"}, "notes.txt ", 10},
      {"", {"BSpace"}, "notes.txt", 9},
      {"abc", {"Left", "Left", "Left", "C-k"}, "notes.txt", 9},
      {"", {"C-l", "Right"}, "notes.txt", 9},
      // Two cells, then a letter with a mark on it (no cell of its own).
      {"日", {"Left"}, "notes.txt日", 9},
      {"", {"DC"}, "notes.txt", 9},
      {"e\xCC\x81", {}, "notes.txte\xCC\x81", 10},
      {"", {"BSpace"}, "notes.txt", 9},
      // Longer than the narrower fields: they scroll.
      {alphabet, {}, "notes.txt" + alphabet, 9 + alphabet.size()},
      // A word ends at blanks only: Ctrl-W takes the whole path.
      {"", {"C-w"}, "", 0},
      {"notes.txt", {}, "notes.txt", 9},
  };
  for (const Size& size : kSizes) {
    SCOPED_TRACE(sizeName(size));
    const auto s = start("", {"/C"}, size);
    ASSERT_EQ(s->startError(), "");
    ASSERT_TRUE(s->waitForText(kNamePrompt.substr(0, static_cast<std::size_t>(size.width))))
        << screenText(s->capture());
    for (const Step& step : steps) {
      SCOPED_TRACE(step.typed + " then " + std::to_string(step.keys.size()) + " keys: " + step.answer);
      if (!step.typed.empty()) s->type(step.typed);
      for (const std::string& key : step.keys) s->press(key);
      const FieldView view = fieldView(kNameAsked, step.answer, step.cursor, size);
      // The row and the cursor come in one write, which the terminal may
      // still take in two reads.
      ASSERT_TRUE(bottomRowsAre(*s, view.rows)) << screenText(s->capture());
      EXPECT_TRUE(s->waitFor([&](const TmuxSession::Screen&) { return s->cursor() == view.cursor; }))
          << s->cursor().first << "," << s->cursor().second;
    }
    s->press("Enter");
    ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
    EXPECT_TRUE(s->waitForText("You will need 2 shee")) << screenText(s->capture());  // as 20 columns show it
  }
}

// Each run keeps its answers for the next, in a history of the test's
// own: Up brings back the name and the output name of the run before.
TEST_F(PromptEditing, UpBringsBackTheAnswersOfTheRunBefore) {
  TempDir state;
  const std::string withState = "env XDG_STATE_HOME=" + shellQuoted(state.path());
  for (const Size& size : {kSizes[0], kSizes[3]}) {
    SCOPED_TRACE(sizeName(size));
    {
      const auto first = start(withState, {"/C", "/A"}, size);
      ASSERT_TRUE(first->waitForText(kNamePrompt.substr(0, 20))) << screenText(first->capture());
      first->type("notes.txt");
      first->press("Enter");
      ASSERT_TRUE(first->waitForText(kAlternatePrompt.substr(0, 20))) << screenText(first->capture());
      first->type("out.prn");
      first->press("Enter");
      ASSERT_EQ(first->waitForExit(), 0) << screenText(first->capture());
    }
    EXPECT_EQ(state.read("folix/history"), "input\tnotes.txt\noutput\tout.prn\n");

    const auto second = start(withState, {"/C", "/A"}, size);
    ASSERT_TRUE(second->waitForText(kNamePrompt.substr(0, 20))) << screenText(second->capture());
    second->press("Up");
    ASSERT_TRUE(bottomRowsAre(*second, fieldView(kNameAsked, "notes.txt", 9, size).rows))
        << screenText(second->capture());
    second->press("Down");
    ASSERT_TRUE(bottomRowsAre(*second, fieldView(kNameAsked, "", 0, size).rows)) << screenText(second->capture());
    second->press("C-p");
    second->press("Enter");
    ASSERT_TRUE(second->waitForText(kAlternatePrompt.substr(0, 20))) << screenText(second->capture());
    second->press("Up");
    ASSERT_TRUE(bottomRowsAre(*second, fieldView(kAlternatePrompt + " ", "out.prn", 7, size).rows))
        << screenText(second->capture());
    second->press("Enter");
    ASSERT_EQ(second->waitForExit(), 0) << screenText(second->capture());
    EXPECT_EQ(state.read("folix/history"), "input\tnotes.txt\noutput\tout.prn\n") << "each answer once";
  }
}

// "~/" is the home folder and folders get their "/"; from "lp:" on the
// names are the private scheduler's queues.
class PromptCompletion : public PrivateSchedulerTest {
 protected:
  void SetUp() override {
    if (const std::string why = TmuxSession::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    PrivateSchedulerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(server->addQueue("office")) << server->failure();
    ASSERT_EQ(::mkdir(home.file("crates").c_str(), 0755), 0);
    home.write("crates/notes.txt", "notes\r\n");
    home.write("crew.txt", "crew\r\n");
  }

  TempDir home;
  TempDir dir;
};

TEST_F(PromptCompletion, HomeFoldersAndQueueNames) {
  for (const Size& size : {kSizes[0], kSizes[2]}) {
    SCOPED_TRACE(sizeName(size));
    const std::string command = "env HOME=" + shellQuoted(home.path()) + " " + shellQuoted(FOLIX_BINARY) + " /C /A";
    TmuxSession s(dir.path(), command, size.width, size.height);
    ASSERT_EQ(s.startError(), "");
    ASSERT_TRUE(s.waitForText(kNamePrompt.substr(0, 20))) << screenText(s.capture());
    const auto showing = [&](const std::string& prompt, const std::string& answer) {
      return s.waitFor([&](const TmuxSession::Screen& screen) {
        const FieldView view = fieldView(prompt, answer, characters(answer).size(), size);
        return TmuxSession::Screen(screen.end() - static_cast<std::ptrdiff_t>(view.rows.size()), screen.end()) ==
               view.rows;
      });
    };
    s.type("~");
    s.press("Tab");
    EXPECT_TRUE(showing(kNameAsked, "~/")) << screenText(s.capture());
    s.type("cra");
    s.press("Tab");
    EXPECT_TRUE(showing(kNameAsked, "~/crates/")) << screenText(s.capture());
    s.type("n");
    s.press("Tab");
    EXPECT_TRUE(showing(kNameAsked, "~/crates/notes.txt")) << screenText(s.capture());
    s.press("Enter");

    ASSERT_TRUE(s.waitForText(kAlternatePrompt.substr(0, 20))) << screenText(s.capture());
    const std::string asked = kAlternatePrompt + " ";
    s.type("lp:");
    s.press("Tab");
    s.press("Tab");
    // The second Tab lists the queues above the prompt, shown again.
    EXPECT_TRUE(s.waitForText("booklet  office")) << screenText(s.capture());
    EXPECT_TRUE(showing(asked, "lp:")) << screenText(s.capture());
    s.type("o");
    s.press("Tab");
    EXPECT_TRUE(showing(asked, "lp:office")) << screenText(s.capture());
    s.press("Enter");
    ASSERT_EQ(s.waitForExit(), 0) << screenText(s.capture());
    EXPECT_TRUE(s.waitForText("You will need 1 sheet of paper.")) << screenText(s.capture());
  }
}

// The reinsert prompt whole in every window: right of the gauge where it
// fits, else in the gauge's place or the row's in a shorter form.
TEST_F(PromptEditing, ReinsertPromptWholeAtEverySize) {
  const std::string label = "Printing      ";
  const struct {
    Size size;
    std::string row;
  } cases[] = {
      {kSizes[0], kPromptRow},
      {kSizes[1], label + "Reinsert paper & press Enter"},
      {kSizes[2], label + "Reinsert paper, Enter"},
      {kSizes[3], "Reinsert, Enter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sizeName(c.size));
    const auto s = start("", {"notes.txt", "/A"}, c.size);
    ASSERT_EQ(s->startError(), "");
    ASSERT_TRUE(s->waitForText(kAlternatePrompt.substr(0, 20))) << screenText(s->capture());
    s->type("out.prn");
    s->press("Enter");
    ASSERT_TRUE(bottomRowsAre(*s, {c.row})) << screenText(s->capture());
    const ScreenRow status = s->captureCells()[static_cast<std::size_t>(c.size.height - 1)];
    const std::size_t at = characters(c.row).size() - characters("Enter").size();
    EXPECT_EQ(status[at].text, "E");
    EXPECT_EQ(status[at].foreground, 15) << "bright white";
    s->press("Enter");
    ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
    // The row is the gauge's again; the page status only where it fits.
    std::string printed = c.size.width == 80 ? printingRow(2) : label + kGauge;
    const std::vector<std::string> cells = characters(printed);
    printed.clear();
    for (std::size_t i = 0; i < cells.size() && i < static_cast<std::size_t>(c.size.width); ++i) printed += cells[i];
    EXPECT_TRUE(bottomRowsAre(*s, {printed, "Printing completed", ""})) << screenText(s->capture());
  }
}

}  // namespace
}  // namespace folix::testing
