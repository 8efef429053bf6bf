#include "terminal/console.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "job/name_completion.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::TestMachine;

TEST(ConsoleStream, PrintNumberAddsOneBlankAndAnOptionalLineEnd) {
  const struct {
    std::int64_t n;
    bool lineEnd;
    const char* bytes;
  } cases[] = {
      {0, true, "0 \r\n"},   {0, false, "0 "},   {3, false, "3 "},           {95, false, "95 "},
      {-7, true, "-7 \r\n"}, {-7, false, "-7 "}, {-32768, false, "-32768 "},
  };
  for (const auto& c : cases) {
    TestMachine t;
    t.console.printNumber(c.n, c.lineEnd);
    EXPECT_EQ(t.display.transcript, c.bytes) << c.n;
  }
}

TEST(ConsoleStream, NumberThenTextShareOneLine) {
  TestMachine t;
  t.console.moveCursor(Row{10}, Column{1});
  t.console.printNumber(2, false);
  t.console.printLine("sheets");
  EXPECT_EQ(t.display.transcript, "2 sheets\r\n");
  EXPECT_EQ(t.screenText(10, 1, 9), "2 sheets ");
  EXPECT_EQ(t.console.cursorRow(), Row{11});
}

TEST(ConsoleStream, EmptyPrintLineIsAnEmptyLine) {
  TestMachine t;
  t.console.moveCursor(Row{5}, Column{7});
  t.console.printLine("");
  EXPECT_EQ(t.display.transcript, "\r\n");
  EXPECT_EQ(t.screen().cursorRow(), 6);
  EXPECT_EQ(t.screen().cursorColumn(), 1);
}

TEST(ConsoleStream, ScrollsWhenPassingTheBottomRow) {
  TestMachine t;
  t.console.moveCursor(Row{24}, Column{1});
  t.console.printLine("first");
  t.console.printLine("second");  // written on row 25, then the line end scrolls
  EXPECT_EQ(t.console.cursorRow(), Row{25});
  EXPECT_EQ(t.screenText(23, 1, 6), "first ");
  EXPECT_EQ(t.screenText(24, 1, 6), "second");
  EXPECT_EQ(t.screenText(25, 1, 6), "      ");
}

TEST(ConsoleStream, WrapsPastColumn80AndScrollsAtTheBottom) {
  TestMachine t;
  t.console.moveCursor(Row{25}, Column{1});
  t.console.printText(std::string(80, 'x') + "yz");
  EXPECT_EQ(t.screenText(24, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(t.screenText(25, 1, 3), "yz ");
  EXPECT_EQ(t.screen().cursorColumn(), 3);
}

TEST(ConsoleCells, WriteAtSetsCharactersAndAttributesWithoutMovingTheCursor) {
  TestMachine t;
  t.console.moveCursor(Row{12}, Column{30});
  t.console.writeAt("Printing", Row{25}, Column{1}, Attribute{7});
  t.console.writeAt("\xB2\xB2\xB2", Row{25}, Column{15}, Attribute{10});
  EXPECT_EQ(t.screenText(25, 1, 9), "Printing ");
  for (int column = 1; column <= 8; ++column) EXPECT_EQ(t.screen().cell(25, column).attr, 7);
  for (int column = 15; column <= 17; ++column) {
    EXPECT_EQ(t.screen().cell(25, column).ch, 0xB2);
    EXPECT_EQ(t.screen().cell(25, column).attr, 10);
  }
  EXPECT_EQ(t.screen().cell(25, 18).ch, ' ');
  EXPECT_EQ(t.screen().cursorRow(), 12);
  EXPECT_EQ(t.screen().cursorColumn(), 30);
  EXPECT_EQ(t.display.transcript, "") << "cell writes never touch the text stream";
}

TEST(ConsoleCells, WriteAtRunsOnIntoTheNextRowAndStopsAtTheScreenEnd) {
  TestMachine t;
  t.console.writeAt("ABCDE", Row{3}, Column{78}, Attribute{15});
  EXPECT_EQ(t.screenText(3, 78, 3), "ABC");
  EXPECT_EQ(t.screenText(4, 1, 2), "DE");
  EXPECT_EQ(t.screen().cell(4, 2).attr, 15);
  ASSERT_EQ(t.display.cellWrites.size(), 2u) << "one write per row";
  EXPECT_EQ(t.display.cellWrites[0].text, "ABC");
  EXPECT_EQ(t.display.cellWrites[1].row, 4);
  EXPECT_EQ(t.display.cellWrites[1].column, 1);

  t.console.writeAt("XYZ", Row{25}, Column{79}, Attribute{14});  // the last cell of the screen ends it
  EXPECT_EQ(t.screenText(25, 79, 2), "XY");
  EXPECT_EQ(t.screen().cell(1, 1).ch, ' ');
}

TEST(ConsoleCells, AttributeIsTheLowByteOfTheColour) {
  TestMachine t;
  t.console.writeAt("a", Row{1}, Column{1}, attributeOf(0x10E));
  EXPECT_EQ(t.screen().cell(1, 1).attr, 0x0E);
  t.console.writeAt("", Row{1}, Column{1}, Attribute{7});
  EXPECT_EQ(t.screen().cell(1, 1).ch, 'a') << "the empty text changes nothing";
}

TEST(ConsoleCells, TypedUtf8CharacterTakesOneCell) {
  TestMachine t;
  t.console.moveCursor(Row{1}, Column{1});
  t.console.printText("caf\xC3\xA9!");
  EXPECT_EQ(t.screen().cell(1, 4).utf8, "\xC3\xA9");
  EXPECT_EQ(t.screen().cell(1, 5).ch, '!');
  // Code page 437 text that is not UTF-8 keeps one byte per cell.
  t.console.printText("\xDA\xC4\xC4");
  EXPECT_EQ(t.screen().cell(1, 6).ch, 0xDA);
  EXPECT_EQ(t.screen().cell(1, 7).ch, 0xC4);
  EXPECT_EQ(t.screen().cell(1, 8).ch, 0xC4);
}

TEST(ConsoleBell, BeepRingsWithoutMovingTheCursor) {
  TestMachine t;
  t.console.moveCursor(Row{3}, Column{4});
  t.console.beep();
  EXPECT_EQ(t.display.bells, 1);
  EXPECT_EQ(t.screen().cursorRow(), 3);
  EXPECT_EQ(t.screen().cursorColumn(), 4);
}

TEST(ConsoleFailure, AFailedWriteIsRecordedOnlyWhenNoErrorIsPending) {
  TestMachine t;
  t.display.failWith = EPIPE;
  t.console.printLine("lost");
  EXPECT_EQ(t.console.failure().number(), ErrorNumber::deviceIoError);
  EXPECT_EQ(t.console.failure().operation(), Operation::console);
  t.display.failWith = ENOSPC;
  t.console.printLine("lost again");
  EXPECT_EQ(t.console.failure().number(), ErrorNumber::deviceIoError) << "the first failure stays";
}

// Input as whole lines: a redirected standard input.
TEST(ConsoleLines, ReadLineTakesAndEchoesTheNextLine) {
  TestMachine t;
  t.keyboard.lines = {"notes.txt  "};
  t.console.moveCursor(Row{20}, Column{1});
  t.console.printText("Enter file name to print: ");
  EXPECT_EQ(t.console.readLine(), "notes.txt  ");
  EXPECT_EQ(t.display.transcript, "Enter file name to print: notes.txt  \r\n");
  EXPECT_EQ(t.console.cursorRow(), Row{21});
}

TEST(ConsoleLines, EndOfInputGivesTheEmptyLine) {
  TestMachine t;
  EXPECT_EQ(t.console.readLine(), "");
  EXPECT_EQ(t.display.transcript, "\r\n");
}

// Input as keys: the console's own line editor on a terminal.
TEST(ConsoleEditor, EchoesBackspacesAndEndsWithEnter) {
  TestMachine t;
  t.keyboard.linesMode = false;
  t.keyboard.keys = {'n', 'o', 0, 'x', key::backspace, 't', 'e', key::left, key::f1, key::escape, 's', 13};
  t.console.moveCursor(Row{10}, Column{1});
  EXPECT_EQ(t.console.readLine(), "notes");
  EXPECT_EQ(t.screenText(10, 1, 6), "notes ");
  EXPECT_EQ(t.console.cursorRow(), Row{11});
  EXPECT_EQ(t.display.bells, 0);
}

TEST(ConsoleEditor, BackspaceOnAnEmptyLineDoesNothing) {
  TestMachine t;
  t.keyboard.linesMode = false;
  t.keyboard.keys = {key::backspace, key::backspace, 'a', 13};
  t.console.moveCursor(Row{10}, Column{5});
  EXPECT_EQ(t.console.readLine(), "a");
  EXPECT_EQ(t.screen().cell(10, 4).ch, ' ');
  EXPECT_EQ(t.screen().cell(10, 5).ch, 'a');
}

TEST(ConsoleEditor, BackspaceErasesAcrossAWrappedRow) {
  TestMachine t;
  t.keyboard.linesMode = false;
  for (int i = 0; i < 80; ++i) t.keyboard.keys.push_back('a' + i % 26);
  t.keyboard.keys.push_back(key::backspace);
  t.keyboard.keys.push_back('Z');
  t.keyboard.keys.push_back(13);
  t.console.moveCursor(Row{10}, Column{1});
  const TextValue line = t.console.readLine();
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(line.back(), 'Z');
  EXPECT_EQ(t.screen().cell(10, 80).ch, 'Z');
}

// A paste that runs past the limit is one burst: one bell, however long it
// is. A key after a pause is a burst of its own.
TEST(ConsoleEditor, RefusesThe128thCharacterWithOneBellPerBurst) {
  TestMachine t;
  t.keyboard.linesMode = false;
  for (int i = 0; i < 10000; ++i) t.keyboard.keys.push_back('k');
  t.keyboard.keys.push_back(0);
  t.keyboard.keys.push_back('q');
  t.keyboard.keys.push_back('q');
  t.keyboard.keys.push_back(key::backspace);
  t.keyboard.keys.push_back('e');
  t.keyboard.keys.push_back('f');
  t.keyboard.keys.push_back(13);
  t.console.moveCursor(Row{1}, Column{1});
  const TextValue line = t.console.readLine();
  EXPECT_EQ(line, std::string(126, 'k') + "e");
  EXPECT_EQ(t.display.bells, 2) << "one for the paste, one for the keys after the pause (q q, Backspace, e, f)";
  EXPECT_EQ(t.display.transcript, std::string(127, 'k') + "\a\a" + "e\r\n");
}

TEST(ConsoleEditor, KeepsATypedUtf8CharacterWhole) {
  TestMachine t;
  t.keyboard.linesMode = false;
  t.keyboard.keys = {'c', 0xC3, 0xA9, 'x', key::backspace, key::backspace, 0xC3, 0xA8, 13};
  t.console.moveCursor(Row{1}, Column{1});
  EXPECT_EQ(t.console.readLine(), "c\xC3\xA8");
  EXPECT_EQ(t.screen().cell(1, 2).utf8, "\xC3\xA8");
  EXPECT_EQ(t.screen().cell(1, 3).ch, ' ');
}

TEST(ConsoleEditor, EndOfInputEndsTheLineEmpty) {
  TestMachine t;
  t.keyboard.linesMode = false;
  t.keyboard.keys = {'a', 'b'};
  EXPECT_EQ(t.console.readLine(), "");
}

}  // namespace
}  // namespace folix

namespace folix {
namespace {

using testing::TestMachine;

const std::string kSun = "\xE6\x97\xA5";   // 日, two cells wide
const std::string kBook = "\xE6\x9C\xAC";  // 本

// Tab completes file names, as at the program's prompts.
Completer completer(TestMachine& t) {
  return [&t](std::string_view typed) { return completeName(t.system, typed); };
}

void typeBytes(TestMachine& t, const std::string& bytes) {
  for (char b : bytes) t.keyboard.keys.push_back(static_cast<unsigned char>(b));
}

TEST(ConsoleEditor, WideCharacterTakesTwoCellsAndIsErasedWhole) {
  TestMachine t;
  t.keyboard.linesMode = false;
  typeBytes(t, "a" + kSun + kBook);
  t.keyboard.keys.push_back(key::backspace);
  typeBytes(t, "b\r");
  t.console.moveCursor(Row{10}, Column{1});
  EXPECT_EQ(t.console.readLine(), "a" + kSun + "b");
  EXPECT_EQ(t.screen().cell(10, 2).utf8, kSun);
  EXPECT_TRUE(t.screen().cell(10, 2).wide);
  EXPECT_TRUE(t.screen().cell(10, 3).tail);
  EXPECT_EQ(t.screen().cell(10, 4).ch, 'b');
  EXPECT_EQ(t.screen().cell(10, 5), Cell{}) << "the tail of the erased character is gone too";
}

// A wide character does not fit in the last column: a blank fills it and
// the character starts the next row; Backspace takes both back.
TEST(ConsoleEditor, WideCharacterAtTheRowsEndMovesToTheNextRow) {
  TestMachine t;
  t.keyboard.linesMode = false;
  typeBytes(t, "x" + kSun);
  t.keyboard.keys.push_back(key::backspace);
  typeBytes(t, "y\r");
  t.console.moveCursor(Row{10}, Column{79});
  EXPECT_EQ(t.console.readLine(), "xy");
  EXPECT_EQ(t.screen().cell(10, 79).ch, 'x');
  EXPECT_EQ(t.screen().cell(10, 80).ch, 'y');
  EXPECT_EQ(t.screen().cell(11, 1), Cell{});
  EXPECT_EQ(t.screen().cell(11, 2), Cell{});
  EXPECT_EQ(t.console.cursorRow(), Row{12}) << "y filled the row; the line end comes after the next";
}

TEST(ConsoleEditor, TabCompletesAndASecondTabListsAboveThePromptShownAgain) {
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
  EXPECT_EQ(t.console.readLine(completer(t)), "ALpine/");
  EXPECT_EQ(t.screenText(20, 1, 12), "Name: ALp   ") << "the row where the Tabs were pressed";
  EXPECT_EQ(t.screenText(21, 1, 24), "Alpine/    alpha.txt    ");
  EXPECT_EQ(t.screenText(22, 1, 16), "Name: ALpine/   ");
  EXPECT_EQ(t.console.cursorRow(), Row{23});
}

}  // namespace
}  // namespace folix

namespace folix {
namespace {

// More candidates than a screen holds (names so long that one fills a row):
// the rows above the prompt show what fits, and the last of them says how
// many were left out.
TEST(ConsoleEditor, CandidateListingTakesAtMostOneScreen) {
  testing::TempDir dir;
  for (int i = 0; i < 60; ++i) {
    dir.write("report-of-the-quarter-for-the-board-number-" + std::to_string(100 + i) + ".txt", "");
  }
  testing::ScopedWorkingDir cwd(dir.path());
  testing::TestMachine t;
  t.keyboard.linesMode = false;
  t.keyboard.keys = {'r', key::tab, key::tab, key::tab, 13};
  t.console.moveCursor(Row{25}, Column{1});
  t.console.printText("> ");
  EXPECT_EQ(t.console.readLine(completer(t)), "report-of-the-quarter-for-the-board-number-1");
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

}  // namespace
}  // namespace folix
