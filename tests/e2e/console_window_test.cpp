// The binary in real terminals that are not the 80 x 25 PC screen: windows
// of other sizes and a window resized while a job runs, terminals that know
// no escape sequences, locales that cannot show UTF-8; and the line editor
// with pasted text, wide characters, C1 controls and file-name completion.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "screen_texts.h"
#include "tmux_session.h"

namespace folix::testing {
namespace {

const std::string kSheetCount = "You will need 2 sheets of paper.";

// The PC screen after `notes.txt /C`: the banner, the analysis and the sheet
// count at the bottom of the 25 rows, the cursor on the last, empty, row.
TmuxSession::Screen countJobScreen() {
  TmuxSession::Screen screen(15, "");
  screen.insert(screen.end(), {kRule, kTitle, kRule, "", kScale, kBox, kAnalysisRow, "", kSheetCount, ""});
  return screen;
}

// What a width x height window shows of the 25 rows of model: its bottom
// rows, or all of them under blank rows; each cut at the window's width.
TmuxSession::Screen windowView(const TmuxSession::Screen& model, int width, int height) {
  TmuxSession::Screen view;
  for (int i = 0; i < height - 25; ++i) view.emplace_back();
  for (int row = std::max(0, 25 - height); row < 25; ++row) {
    std::string shown;
    const std::vector<std::string> cells = characters(model[static_cast<std::size_t>(row)]);
    for (std::size_t i = 0; i < cells.size() && i < static_cast<std::size_t>(width); ++i) shown += cells[i];
    shown.erase(shown.find_last_not_of(' ') + 1);
    view.push_back(shown);
  }
  return view;
}

class ConsoleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = TmuxSession::unavailableReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    std::string notes;
    const char* pages[] = {"first page\r\n", "second\r\npage\r\n", "third\r\n", "fourth\r\n", "fifth\r\n"};
    for (int i = 0; i < 5; ++i) notes += std::string(pages[i]) + (i < 4 ? "\f" : "");
    dir.write("notes.txt", notes);
  }

  // prefix: words before the binary (env settings); args after it.
  std::unique_ptr<TmuxSession> start(const std::string& prefix, const std::vector<std::string>& args, int width = 80,
                                     int height = 25, bool logOutput = false) {
    std::string command = prefix.empty() ? "" : prefix + " ";
    command += shellQuoted(FOLIX_BINARY);
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return std::make_unique<TmuxSession>(dir.path(), command, width, height, logOutput);
  }

  static bool waitForRow(const TmuxSession& s, int row, const std::string& text) {
    return s.waitFor(
        [&](const TmuxSession::Screen& screen) { return screen[static_cast<std::size_t>(row - 1)] == text; });
  }

  static bool waitForScreen(const TmuxSession& s, const TmuxSession::Screen& wanted) {
    return s.waitFor([&](const TmuxSession::Screen& screen) { return screen == wanted; });
  }

  TempDir dir;
};

TEST_F(ConsoleWindow, SmallerAndLargerWindowsShowTheBottomOfTheScreenUnwrapped) {
  const struct { int width, height; } sizes[] = {{60, 15}, {40, 10}, {79, 24}, {120, 40}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const auto s = start("", {"notes.txt", "/C"}, size.width, size.height);
    ASSERT_EQ(s->startError(), "");
    ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
    EXPECT_EQ(s->capture(), windowView(countJobScreen(), size.width, size.height)) << screenText(s->capture());
    EXPECT_EQ(s->cursor(), std::make_pair(size.height, 1));
    // The gauge keeps its colour where the window shows it.
    const ScreenRow status = s->captureCells()[static_cast<std::size_t>(size.height - 4)];
    EXPECT_EQ(status[14].text, "▓");
    EXPECT_EQ(status[14].foreground, 11);
  }
}

TEST_F(ConsoleWindow, ResizedWindowIsDrawnAgainAndThePrintRunGoesOnInIt) {
  const auto s = start("", {"notes.txt", "/A"});
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(s->waitForText(kAlternatePrompt)) << screenText(s->capture());
  s->type("out.prn");
  s->press("Enter");
  ASSERT_TRUE(waitForRow(*s, 25, kPromptRow)) << screenText(s->capture());
  const TmuxSession::Screen atPrompt = s->capture();
  ASSERT_EQ(atPrompt[22], kBox);

  // A window too narrow for the prompt right of the gauge gets it in the
  // gauge's place.
  TmuxSession::Screen narrowPrompt = atPrompt;
  narrowPrompt.back() = "Printing      Reinsert paper & press Enter";
  const struct {
    int width, height;
    const TmuxSession::Screen& screen;
  } sizes[] = {{100, 40, atPrompt}, {100, 18, atPrompt}, {50, 12, narrowPrompt}, {80, 25, atPrompt}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_TRUE(s->resize(size.width, size.height));
    EXPECT_TRUE(waitForScreen(*s, windowView(size.screen, size.width, size.height))) << screenText(s->capture());
  }

  s->press("Enter");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  TmuxSession::Screen expected(atPrompt.begin() + 2, atPrompt.end() - 1);
  expected.insert(expected.end(), {printingRow(2), "Printing completed", ""});
  EXPECT_EQ(s->capture(), expected) << screenText(s->capture());
}

TEST_F(ConsoleWindow, TerminalWithoutEscapeSequencesGetsThePlainTranscript) {
  const struct {
    const char* terminal;
    std::string prefix;
  } cases[] = {{"TERM=dumb", "env TERM=dumb"},
               {"no TERM", "env -u TERM"},
               {"empty TERM", "env TERM="},
               {"a TERM without an entry", "env TERM=no-such-terminal"},
               {"a terminal without ANSI cursor addressing", "env TERM=vt52"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terminal);
    const auto s = start(c.prefix, {"/C"}, 80, 25, true);
    ASSERT_EQ(s->startError(), "");
    ASSERT_TRUE(s->waitForText(kNamePrompt)) << screenText(s->capture());
    s->type("notes.txt");
    s->press("Enter");
    ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
    // From the top of the window down, as the lines were written; the name
    // is the terminal's own echo, shown once.
    TmuxSession::Screen expected = {
        "", kRule, kTitle, kRule, kNamePrompt + " notes.txt", "", "", kScale, kBox, kAnalysisRow, "", "", kSheetCount};
    expected.resize(25);
    EXPECT_EQ(s->capture(), expected) << screenText(s->capture());
    EXPECT_EQ(s->cursor(), std::make_pair(14, 1));
    EXPECT_EQ(s->outputLog().find('\x1b'), std::string::npos) << "an escape sequence was written";
  }
}

TEST_F(ConsoleWindow, LocaleWithoutUtf8GetsAsciiStandInsInTheSameColumns) {
  const std::string asciiRule(79, '-');
  const std::string asciiBox = "              +-----+-----+-----+-----+";
  const std::string hashes(25, '#');
  const struct {
    const char* locale;
    std::string prefix;
  } cases[] = {{"LC_ALL=C", "env LC_ALL=C"},
               {"LANG=en_US.ISO-8859-1", "env -u LC_ALL -u LC_CTYPE LANG=en_US.ISO-8859-1"},
               {"LC_CTYPE=POSIX", "env -u LC_ALL LC_CTYPE=POSIX LANG=C.UTF-8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const auto s = start(c.prefix, {"notes.txt", "/A"}, 80, 25, true);
    ASSERT_EQ(s->startError(), "");
    ASSERT_TRUE(s->waitForText(kAlternatePrompt)) << screenText(s->capture());
    s->type("out.prn");
    s->press("Enter");
    const std::string promptRow = "Printing      " + hashes + "     " + kReinsert;
    ASSERT_TRUE(waitForRow(*s, 25, promptRow)) << screenText(s->capture());
    const TmuxSession::Screen screen = s->capture();
    EXPECT_EQ(TmuxSession::Screen(screen.begin() + 14, screen.begin() + 17),
              (TmuxSession::Screen{asciiRule, kTitle, asciiRule}));
    EXPECT_EQ(TmuxSession::Screen(screen.end() - 4, screen.end()),
              (TmuxSession::Screen{kScale, asciiBox, "Analyzing     " + hashes, promptRow}));
    const ScreenRow status = s->captureCells()[24];
    EXPECT_EQ(status[14].foreground, 10) << "the gauge is still green";
    EXPECT_EQ(status[44].foreground, 15) << "the prompt is still bright white";
    const std::string log = s->outputLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](char b) { return (b & 0x80) != 0; }), 0)
        << "bytes beyond ASCII reached the terminal";
    s->press("Escape");
    ASSERT_EQ(s->waitForExit(), 1);
  }
  // The same job in a UTF-8 locale keeps the PC glyphs.
  const auto s = start("env -u LC_ALL LANG=C.UTF-8", {"notes.txt", "/C"});
  ASSERT_EQ(s->waitForExit(), 0);
  EXPECT_EQ(s->capture(), countJobScreen());
}

TEST_F(ConsoleWindow, PasteFarPastTheLimitRingsOnce) {
  const auto s = start("", {}, 80, 25, true);
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(waitForRow(*s, 25, kNamePrompt)) << screenText(s->capture());
  const auto readBefore = s->programBytesRead();
  ASSERT_TRUE(readBefore.has_value()) << "no /proc/<pid>/io to see the keys taken";
  s->type(std::string(5000, 'x'));
  ASSERT_TRUE(s->waitForProgramBytesRead(*readBefore + 5000)) << "the paste was not read";
  // 4,095 of them taken; the field right of the 26 characters of the
  // prompt shows the last 53 and the cursor in the 80th column.
  ASSERT_TRUE(waitForRow(*s, 25, kNamePrompt + " " + std::string(53, 'x'))) << screenText(s->capture());
  EXPECT_EQ(s->capture()[23], kRule) << "the answer stays on its row";
  EXPECT_TRUE(s->waitFor([&](const TmuxSession::Screen&) { return s->cursor() == std::make_pair(25, 80); }));
  const std::string log = s->outputLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\a'), 1);
  s->press("Home");
  ASSERT_TRUE(waitForRow(*s, 25, kNamePrompt + " " + std::string(54, 'x'))) << screenText(s->capture());
  EXPECT_TRUE(s->waitFor([&](const TmuxSession::Screen&) { return s->cursor() == std::make_pair(25, 27); }));
  s->press("Enter");
  ASSERT_EQ(s->waitForExit(), 1);
  EXPECT_TRUE(s->waitForText("Does not exist!")) << screenText(s->capture());
}

TEST_F(ConsoleWindow, WideCharactersAreErasedWholeAndC1ControlsShowAsGlyphs) {
  const auto s = start("", {});
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(waitForRow(*s, 25, kNamePrompt)) << screenText(s->capture());
  const struct {
    std::string typed;  // literal text
    std::string key;    // then this key
    std::string row;    // what row 25 shows then
    int cursorColumn;
  } steps[] = {
      {"日本語", "", kNamePrompt + " 日本語", 33},
      {"", "BSpace", kNamePrompt + " 日本", 31},
      {"x", "", kNamePrompt + " 日本x", 32},
      {"", "BSpace", kNamePrompt + " 日本", 31},
      {"", "BSpace", kNamePrompt + " 日", 29},
      // U+009B is the one-character form of ESC [; "2J" after it would
      // clear the screen.
      {"a\xC2\x9B"
       "2J",
       "",
       kNamePrompt + " 日a\xEF\xBF\xBD"
                     "2J",
       33},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.row);
    if (!step.typed.empty()) s->type(step.typed);
    if (!step.key.empty()) s->press(step.key);
    ASSERT_TRUE(waitForRow(*s, 25, step.row)) << screenText(s->capture());
    // The row and the cursor may reach the terminal in two reads.
    EXPECT_TRUE(s->waitFor([&](const TmuxSession::Screen&) {
      return s->cursor() == std::make_pair(25, step.cursorColumn);
    })) << s->cursor().second;
    EXPECT_EQ(s->capture()[22], kTitle) << "the banner stays";
  }
  s->press("Enter");
  ASSERT_EQ(s->waitForExit(), 1);
  EXPECT_EQ(s->capture()[23], "Does not exist!") << screenText(s->capture());
}

TEST_F(ConsoleWindow, TabCompletesNamesAndListsTheCandidates) {
  ASSERT_EQ(::mkdir(dir.file("letters").c_str(), 0755), 0);
  dir.write("letters/Brief.TXT", "one page\r\n");
  dir.write("letters/Bills.txt", "bills\r\n");
  dir.write("Lager.txt", "stock\r\n");
  const auto s = start("", {"/C"});
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(waitForRow(*s, 25, kNamePrompt)) << screenText(s->capture());
  const std::string atB = kNamePrompt + " LEtters/b";
  const struct {
    std::string typed;
    int tabs;
    TmuxSession::Screen bottom;  // the bottom rows then
  } steps[] = {
      // Letter case does not count; the folder gets its "/".
      {"LE", 1, {kRule, kNamePrompt + " LEtters/"}},
      // Two candidates share nothing more: the first Tab adds nothing, the
      // second lists them above the prompt, which comes again.
      {"b", 1, {kRule, atB}},
      {"", 1, {kRule, atB, "Bills.txt  Brief.TXT", atB}},
      {"r", 1, {"Bills.txt  Brief.TXT", kNamePrompt + " LEtters/brief.TXT"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.bottom.back());
    if (!step.typed.empty()) s->type(step.typed);
    for (int i = 0; i < step.tabs; ++i) s->press("Tab");
    const auto matches = [&](const TmuxSession::Screen& screen) {
      return TmuxSession::Screen(screen.end() - static_cast<std::ptrdiff_t>(step.bottom.size()), screen.end()) ==
             step.bottom;
    };
    EXPECT_TRUE(s->waitFor(matches)) << screenText(s->capture());
  }
  s->press("Enter");
  ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_EQ(s->capture()[23], "You will need 1 sheet of paper.") << screenText(s->capture());
}

}  // namespace
}  // namespace folix::testing
