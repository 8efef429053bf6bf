// The line editor at the prompts: the keys of readline and linenoise on
// characters of one, two and no cells, the field that scrolls sideways,
// the earlier answers, the limit, and completion with its listing.
#include "terminal/line_editor.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "job/name_completion.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"
#include "terminal/console.h"

namespace folix {
namespace {

using testing::TestMachine;

const std::string kSun = "\xE6\x97\xA5";   // 日, two cells wide
const std::string kBook = "\xE6\x9C\xAC";  // 本
const std::string kAcute = "\xCC\x81";     // a combining mark: no cell of its own

namespace ctrl {
constexpr int a = 1, b = 2, d = 4, e = 5, f = 6, k = 11, l = 12, n = 14, p = 16, u = 21, w = 23;
}  // namespace ctrl

void typeBytes(TestMachine& t, const std::string& bytes) {
  for (char b : bytes) t.keyboard.keys.push_back(static_cast<unsigned char>(b));
}

// The cells of a row from column on, each as its bytes, trailing blanks
// left out: "|" between cells, so that a wide character's tail shows.
std::string cellsFrom(const TestMachine& t, int row, int column) {
  std::vector<std::string> cells;
  for (int c = column; c <= ScreenModel::columns; ++c) {
    const Cell& cell = t.screen().cell(row, c);
    cells.push_back(cell.tail ? "" : cell.utf8.empty() ? std::string(1, static_cast<char>(cell.ch)) : cell.utf8);
  }
  while (!cells.empty() && cells.back() == " ") cells.pop_back();
  std::string text;
  for (const std::string& cell : cells) text += cell + "|";
  return text;
}

// Cells "a|b|" for plain ASCII text.
std::string asciiCells(const std::string& text) {
  std::string cells;
  for (char c : text) cells += std::string(1, c) + "|";
  return cells;
}

// Edits from row 10 after the prompt "> ": the field starts at column 3.
struct Edited {
  TextValue answer;
  std::string field;  // the row's cells from column 3 on
  int cursorColumn;   // where the editor left the cursor before the line end
};

Edited edit(TestMachine& t, LineEditing editing = {}) {
  t.keyboard.linesMode = false;
  t.console.moveCursor(Row{10}, Column{1});
  t.console.printText("> ");
  Edited got;
  got.answer = t.console.readLine(editing).text;
  got.field = cellsFrom(t, 10, 3);
  got.cursorColumn = t.display.lastCursorMove.second;
  return got;
}

TEST(LineEditorKeys, MoveEraseAndKill) {
  const struct {
    const char* what;
    std::string typed;  // bytes, then the keys
    std::vector<int> keys;
    std::string answer;
    int cursorColumn;
  } cases[] = {
      {"Left, then a character goes in at the cursor", "acd", {key::left, key::left, 'b'}, "abcd", 5},
      {"Ctrl-B and Ctrl-F", "acd", {ctrl::b, ctrl::b, ctrl::f, ctrl::b, 'b'}, "abcd", 5},
      {"Right stops at the end", "ab", {key::right, key::right, 'c'}, "abc", 6},
      {"Left stops at the start", "bc", {key::left, key::left, key::left, 'a'}, "abc", 4},
      {"Home and End", "bc", {key::home, 'a', key::end, 'd'}, "abcd", 7},
      {"Ctrl-A and Ctrl-E", "bc", {ctrl::a, 'a', ctrl::e, 'd'}, "abcd", 7},
      {"Delete takes the character under the cursor", "abc", {key::home, key::del}, "bc", 3},
      {"Ctrl-D as well", "abc", {key::home, key::right, ctrl::d}, "ac", 4},
      {"Delete at the end takes nothing", "ab", {key::del, ctrl::d}, "ab", 5},
      {"Backspace takes the character before the cursor", "abc", {key::left, key::backspace}, "ac", 4},
      {"Backspace at the start takes nothing", "ab", {key::home, key::backspace}, "ab", 3},
      {"Ctrl-K to the end", "abcd", {key::left, key::left, ctrl::k}, "ab", 5},
      {"Ctrl-U to the start", "abcd", {key::left, ctrl::u}, "d", 3},
      {"Ctrl-W the word before and the blanks after it", "one two  three", {ctrl::w}, "one two  ", 12},
      {"Ctrl-W twice", "one two  three", {ctrl::w, ctrl::w}, "one ", 7},
      {"Ctrl-W inside a word takes its start", "one two", {key::left, key::left, ctrl::w}, "one wo", 7},
      {"keys of no meaning change nothing", "no", {key::pageUp, key::f1, key::escape, key::insert, 's'}, "nos", 6},
      {"a wide character moved over and erased whole", "a" + kSun + "b", {key::left, key::backspace}, "ab", 4},
      {"the cursor steps over a wide character in one",
       "a" + kSun + "b",
       {key::left, key::left, 'x'},
       "ax" + kSun + "b",
       5},
      {"a mark goes onto the letter before the cursor", "ex", {key::left, 0xCC, 0x81}, "e" + kAcute + "x", 4},
      {"a letter and its mark are erased together", "e" + kAcute + "x", {key::backspace, key::backspace}, "", 3},
      {"Delete takes a letter with its mark", "e" + kAcute + "x", {key::home, key::del}, "x", 3},
      // The flag of Germany is two regional indicators, one cell each; a
      // reader sees one character.
      {"a flag is erased whole", "a\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", {key::backspace}, "a", 4},
      {"an emoji sequence is stepped over whole",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"
       "b",
       {key::left, key::left, 'x'},
       "x\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"
       "b",
       4},
  };
  for (const auto& c : cases) {
    TestMachine t;
    typeBytes(t, c.typed);
    for (int k : c.keys) t.keyboard.keys.push_back(k);
    t.keyboard.keys.push_back(key::enter);
    const Edited got = edit(t);
    EXPECT_EQ(got.answer, c.answer) << c.what;
    EXPECT_EQ(got.cursorColumn, c.cursorColumn) << c.what;
    EXPECT_EQ(t.display.bells, 0) << c.what;
  }
}

TEST(LineEditorKeys, CharactersOfEveryWidthTakeTheirCells) {
  TestMachine t;
  typeBytes(t, "a" + kSun + "e" + kAcute + kBook + "\xC2\x9B" + "z\r");
  const Edited got = edit(t);
  EXPECT_EQ(got.answer, "a" + kSun + "e" + kAcute + kBook + "\xC2\x9B" + "z");
  EXPECT_EQ(got.field, "a|" + kSun + "||e" + kAcute + "|" + kBook + "||\xC2\x9B|z|");
  EXPECT_EQ(got.cursorColumn, 3 + 8) << "1 + 2 + 1 + 2 + 1 + 1 cells";
}

TEST(LineEditorKeys, CtrlLDrawsTheScreenAgain) {
  TestMachine t;
  typeBytes(t, "ab");
  t.keyboard.keys.push_back(ctrl::l);
  typeBytes(t, "c\r");
  const Edited got = edit(t);
  EXPECT_EQ(t.display.redraws, 1);
  EXPECT_EQ(got.answer, "abc");
  EXPECT_EQ(got.field, "a|b|c|");
}

TEST(LineEditorKeys, EndOfInputEndsTheLineEmpty) {
  TestMachine t;
  typeBytes(t, "ab");
  EXPECT_EQ(edit(t).answer, "");
}

// The field runs from the prompt to the window's right edge and shows the
// part of a longer answer around the cursor, which stays in view.
TEST(LineEditorField, ScrollsSidewaysToKeepTheCursorInView) {
  std::string answer;
  for (int i = 0; i < 100; ++i) answer.push_back(static_cast<char>('!' + i % 90));
  const struct {
    const char* what;
    int columns;  // of the window
    std::vector<int> keys;
    std::string field;
    int cursorColumn;
  } cases[] = {
      {"at the end, the last 77 characters and the cursor", 80, {}, answer.substr(23), 80},
      {"Home shows the start", 80, {key::home}, answer.substr(0, 78), 3},
      {"back from the end, the field stays", 80, {key::left, key::left}, answer.substr(23), 78},
      {"a 40-column window: a field of 38 cells", 40, {}, answer.substr(63), 40},
      {"left of the field's start, it scrolls back",
       40,
       {key::home, key::right, key::end, key::home},
       answer.substr(0, 38),
       3},
  };
  // Erasing from the end brings back what was hidden at the left.
  TestMachine erased;
  erased.display.columns = 40;
  typeBytes(erased, answer);
  for (int i = 0; i < 80; ++i) erased.keyboard.keys.push_back(key::backspace);
  erased.keyboard.keys.push_back(key::enter);
  const Edited shorter = edit(erased);
  EXPECT_EQ(shorter.field, asciiCells(answer.substr(0, 20)));
  EXPECT_EQ(shorter.cursorColumn, 23);
  for (const auto& c : cases) {
    TestMachine t;
    t.display.columns = c.columns;
    typeBytes(t, answer);
    for (int k : c.keys) t.keyboard.keys.push_back(k);
    t.keyboard.keys.push_back(key::enter);
    const Edited got = edit(t);
    EXPECT_EQ(got.answer, answer) << c.what;
    EXPECT_EQ(got.field, asciiCells(c.field)) << c.what;
    EXPECT_EQ(got.cursorColumn, c.cursorColumn) << c.what;
  }
}

// A wide character never shows in half: at the field's edge it is left
// out, and with the cursor after it the field scrolls by whole characters.
TEST(LineEditorField, WideCharacterAtTheEdgeIsShownWholeOrNotAtAll) {
  TestMachine t;
  t.display.columns = 30;  // a field of 28 cells
  typeBytes(t, std::string(27, 'a') + kSun);
  t.keyboard.keys.push_back(key::enter);
  Edited got = edit(t);
  EXPECT_EQ(got.field, asciiCells(std::string(25, 'a')) + kSun + "||");
  EXPECT_EQ(got.cursorColumn, 30);

  TestMachine home;
  home.display.columns = 30;
  typeBytes(home, std::string(27, 'a') + kSun);
  home.keyboard.keys.push_back(key::home);
  home.keyboard.keys.push_back(key::enter);
  got = edit(home);
  EXPECT_EQ(got.field, asciiCells(std::string(27, 'a'))) << "the wide character would stand in the last cell alone";
  EXPECT_EQ(got.cursorColumn, 3);
}

// Where fewer than 20 cells are left right of the prompt, the answer goes
// on the row below, the whole width of the window.
TEST(LineEditorField, ANarrowRowPutsTheFieldOnTheNextRow) {
  const struct {
    int columns;
    int promptColumn;  // where the cursor stands after the prompt
    int fieldRow;
    int fieldColumn;
  } cases[] = {{80, 61, 10, 61}, {80, 62, 11, 1}, {40, 21, 10, 21}, {40, 27, 11, 1}, {20, 1, 10, 1}, {20, 2, 11, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, prompt up to column " + std::to_string(c.promptColumn));
    TestMachine t;
    t.display.columns = c.columns;
    t.keyboard.linesMode = false;
    typeBytes(t, std::string(30, 'x') + "\r");
    t.console.moveCursor(Row{10}, Column{c.promptColumn});
    EXPECT_EQ(t.console.readLine().text, std::string(30, 'x'));
    const int width = c.columns - c.fieldColumn + 1;
    EXPECT_EQ(cellsFrom(t, c.fieldRow, c.fieldColumn),
              asciiCells(std::string(static_cast<std::size_t>(std::min(30, width - 1)), 'x')));
    EXPECT_EQ(t.display.lastCursorMove, std::make_pair(c.fieldRow, c.fieldColumn + std::min(30, width - 1)));
  }
}

// A paste is drawn once, after its last key, not once a key.
TEST(LineEditorField, APasteIsDrawnOnce) {
  TestMachine t;
  t.keyboard.tellsWaiting = true;
  typeBytes(t, std::string(1000, 'p'));
  t.keyboard.keys.push_back(0);
  t.keyboard.keys.push_back(key::enter);
  const Edited got = edit(t);
  EXPECT_EQ(got.answer, std::string(1000, 'p'));
  EXPECT_EQ(t.display.cellWrites.size(), 2u) << "the empty field, then the paste";
}

TEST(LineEditorHistory, UpAndDownWalkTheEarlierAnswersKeepingTheirEdits) {
  const struct {
    const char* what;
    std::vector<int> keys;
    std::string answer;
  } cases[] = {
      {"Up: the newest", {key::up}, "two.txt"},
      {"Up twice: the one before", {key::up, key::up}, "one.txt"},
      {"past the oldest, it stays", {key::up, key::up, key::up}, "one.txt"},
      {"Down comes back to what was typed", {'n', 'e', 'w', key::up, key::up, key::down, key::down}, "new"},
      {"Down past the newest stays there", {'n', 'e', 'w', key::down}, "new"},
      {"Ctrl-P and Ctrl-N", {ctrl::p, ctrl::p, ctrl::n}, "two.txt"},
      {"an answer brought back is edited at its end",
       {key::up, key::backspace, key::backspace, key::backspace, 'p', 'r', 'n'},
       "two.prn"},
      {"edits stay while walking", {key::up, 'X', key::up, key::down}, "two.txtX"},
  };
  for (const auto& c : cases) {
    TestMachine t;
    t.keyboard.keys.assign(c.keys.begin(), c.keys.end());
    t.keyboard.keys.push_back(key::enter);
    const Edited got = edit(t, {{}, {"one.txt", "two.txt"}});
    EXPECT_EQ(got.answer, c.answer) << c.what;
    EXPECT_EQ(got.field, asciiCells(c.answer)) << c.what;
  }
}

// A paste that runs past the longest answer is one burst: one bell, however
// long it is. A key after a pause is a burst of its own.
TEST(LineEditorLimit, RefusesPastTheLongestAnswerWithOneBellPerBurst) {
  TestMachine t;
  typeBytes(t, std::string(5000, 'k'));
  t.keyboard.keys.push_back(0);
  typeBytes(t, "qq");
  t.keyboard.keys.push_back(key::backspace);
  typeBytes(t, "ef\r");
  const Edited got = edit(t);
  EXPECT_EQ(got.answer, std::string(kLongestAnswer - 1, 'k') + "e");
  EXPECT_EQ(t.display.bells, 2) << "one for the paste, one for the keys after the pause (q q, Backspace, e, f)";
}

// A completion that does not fit is refused whole, never cut.
TEST(LineEditorLimit, ACompletionPastTheLimitIsRefusedWhole) {
  TestMachine t;
  typeBytes(t, std::string(kLongestAnswer - 3, 'c'));
  t.keyboard.keys.push_back(key::tab);
  t.keyboard.keys.push_back(key::enter);
  const Completer four = [](std::string_view) { return Completion{"1234", {}}; };
  EXPECT_EQ(edit(t, {four, {}}).answer, std::string(kLongestAnswer - 3, 'c'));
  EXPECT_EQ(t.display.bells, 1);
}

// Tab completes file names, as at the program's prompts.
Completer completer(TestMachine& t) {
  return [&t](std::string_view typed) { return completeName(t.system, typed); };
}

TEST(LineEditorCompletion, TabCompletesAndASecondTabListsAboveThePromptShownAgain) {
  testing::TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("Alpine").c_str(), 0755), 0);
  dir.write("alpha.txt", "");
  dir.write("beta.txt", "");
  testing::ScopedWorkingDir cwd(dir.path());
  TestMachine t;
  t.keyboard.linesMode = false;
  t.keyboard.keys = {'z', key::tab, key::backspace, 'A', 'L', key::tab, key::tab, 'i', key::tab, 13};
  t.console.moveCursor(Row{20}, Column{1});
  t.console.printText("Name: ");
  EXPECT_EQ(t.console.readLine({completer(t), {}}).text, "ALpine/");
  EXPECT_EQ(t.screenText(20, 1, 12), "Name: ALp   ") << "the row where the Tabs were pressed";
  EXPECT_EQ(t.screenText(21, 1, 24), "Alpine/    alpha.txt    ");
  EXPECT_EQ(t.screenText(22, 1, 16), "Name: ALpine/   ");
  EXPECT_EQ(t.console.cursorRow(), Row{23});
}

// Tab completes what stands left of the cursor, and the addition goes in
// there.
TEST(LineEditorCompletion, TabCompletesTheTextLeftOfTheCursor) {
  TestMachine t;
  typeBytes(t, "b.txt");
  for (int i = 0; i < 5; ++i) t.keyboard.keys.push_back(key::left);
  t.keyboard.keys.push_back(key::right);
  t.keyboard.keys.push_back(key::tab);
  t.keyboard.keys.push_back(key::enter);
  std::string asked;
  const Completer recorded = [&asked](std::string_view typed) {
    asked = std::string(typed);
    return Completion{"eta", {"beta"}};
  };
  const Edited got = edit(t, {recorded, {}});
  EXPECT_EQ(asked, "b");
  EXPECT_EQ(got.answer, "beta.txt");
  EXPECT_EQ(got.cursorColumn, 3 + 4);
}

// More candidates than a screen holds (names so long that one fills a row):
// the rows above the prompt show what fits, and the last of them says how
// many were left out.
TEST(LineEditorCompletion, CandidateListingTakesAtMostOneScreen) {
  testing::TempDir dir;
  for (int i = 0; i < 60; ++i) {
    dir.write("report-of-the-quarter-for-the-board-number-" + std::to_string(100 + i) + ".txt", "");
  }
  testing::ScopedWorkingDir cwd(dir.path());
  TestMachine t;
  t.keyboard.linesMode = false;
  t.keyboard.keys = {'r', key::tab, key::tab, key::tab, 13};
  t.console.moveCursor(Row{25}, Column{1});
  t.console.printText("> ");
  EXPECT_EQ(t.console.readLine({completer(t), {}}).text, "report-of-the-quarter-for-the-board-number-1");
  // The listing filled the screen: 23 names, the note, the prompt again.
  // The Enter has scrolled the first name away since.
  for (int i = 1; i < 23; ++i) {
    EXPECT_EQ(t.screenText(i, 1, 51), "report-of-the-quarter-for-the-board-number-" + std::to_string(100 + i) + ".txt ")
        << i;
  }
  EXPECT_EQ(t.screenText(23, 1, 17), "... and 37 more  ");
  EXPECT_EQ(t.screenText(24, 1, 48), "> report-of-the-quarter-for-the-board-number-1  ");
  EXPECT_EQ(t.screenText(25, 1, 1), " ");
  EXPECT_EQ(t.console.cursorRow(), Row{25});
}

// In a window of 30 x 8 the listing has the window's width and leaves the
// prompt in view.
TEST(LineEditorCompletion, CandidateListingFitsTheWindow) {
  TestMachine t;
  t.display.columns = 30;
  t.display.rows = 8;
  t.keyboard.linesMode = false;
  t.keyboard.keys = {key::tab, key::tab, 13};
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("name" + std::to_string(10 + i));
  const Completer many = [&names](std::string_view) { return Completion{"", names}; };
  t.console.moveCursor(Row{25}, Column{1});
  t.console.printText("> ");
  EXPECT_EQ(t.console.readLine({many, {}}).text, "");
  // Three names of 6 cells and their gaps of 2 a row, 6 rows, the note,
  // the prompt: the 8 rows of the window.
  EXPECT_EQ(t.screenText(17, 1, 30), "name10  name11  name12        ");
  EXPECT_EQ(t.screenText(22, 1, 30), "name25  name26  name27        ");
  EXPECT_EQ(t.screenText(23, 1, 16), "... and 22 more ");
  EXPECT_EQ(t.screenText(24, 1, 3), ">  ");
}

}  // namespace
}  // namespace folix
