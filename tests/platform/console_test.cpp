/*
 * Drives a Console against the scripted keyboard and recording display that TestPlatform bundles,
 * and checks what came out. Output is looked at in two places: the display's transcript holds the
 * bytes of the text stream, while the screen model holds the character, attribute and cursor
 * position of the 80 by 25 cells. Input comes either as whole lines or as single keys; the key
 * tests first switch linesMode off and fill the key list before they call readLine. A TestPlatform
 * is made per test or per case, so no cursor, failure or input carries over.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace folix {
namespace {

using testing::TestPlatform;

// The blank follows the number and stands before the line end, so 0 with a line end gives "0
// \r\n". Nothing is put in front of a positive number.
TEST(ConsoleStream, PrintNumberAddsOneBlankAndAnOptionalLineEnd) {
  const struct {
    std::int64_t n;
    bool lineEnd;
    const char* bytes;
  } cases[] = {
      {0, true, "0 \r\n"},  {0, false, "0 "},   {3, false, "3 "},           {95, false, "95 "},
      {-7, true, "-7 \r\n"}, {-7, false, "-7 "}, {-32768, false, "-32768 "},
  };
  for (const auto& c : cases) {
    TestPlatform t;
    t.console.printNumber(c.n, c.lineEnd);
    EXPECT_EQ(t.display.transcript, c.bytes) << c.n;
  }
}

// The number's own blank is what separates it from the text: "2 " and "sheets" fill columns 1 to
// 8, and column 9 is still empty.
TEST(ConsoleStream, NumberThenTextShareOneLine) {
  TestPlatform t;
  t.console.moveCursor(10, 1);
  t.console.printNumber(2, false);
  t.console.printLine("sheets");
  EXPECT_EQ(t.display.transcript, "2 sheets\r\n");
  EXPECT_EQ(t.screenText(10, 1, 9), "2 sheets ");
  EXPECT_EQ(t.console.cursorRow(), 11);
}

TEST(ConsoleStream, EmptyPrintLineIsAnEmptyLine) {
  TestPlatform t;
  // Starting in column 7 shows that the line end also returns the cursor to column 1.
  t.console.moveCursor(5, 7);
  t.console.printLine("");
  EXPECT_EQ(t.display.transcript, "\r\n");
  EXPECT_EQ(t.screen().cursorRow(), 6);
  EXPECT_EQ(t.screen().cursorColumn(), 1);
}

TEST(ConsoleStream, ScrollsWhenPassingTheBottomRow) {
  TestPlatform t;
  // The first line end only moves from row 24 to 25. The second has no row below it, so both lines
  // move up by one and the cursor stays on row 25.
  t.console.moveCursor(24, 1);
  t.console.printLine("first");
  t.console.printLine("second");  // written on row 25, then the line end scrolls
  EXPECT_EQ(t.console.cursorRow(), 25);
  EXPECT_EQ(t.screenText(23, 1, 6), "first ");
  EXPECT_EQ(t.screenText(24, 1, 6), "second");
  EXPECT_EQ(t.screenText(25, 1, 6), "      ");
}

TEST(ConsoleStream, WrapsPastColumn80AndScrollsAtTheBottom) {
  TestPlatform t;
  t.console.moveCursor(25, 1);
  // The 80 x's fill row 25 exactly. The y needs a new row, so the x's scroll up to row 24 and "yz"
  // leaves the cursor in column 3.
  t.console.printText(std::string(80, 'x') + "yz");
  EXPECT_EQ(t.screenText(24, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(t.screenText(25, 1, 3), "yz ");
  EXPECT_EQ(t.screen().cursorColumn(), 3);
}

TEST(ConsoleCells, WriteAtSetsCharactersAndAttributesWithoutMovingTheCursor) {
  TestPlatform t;
  t.console.moveCursor(12, 30);
  t.console.writeAt("Printing", 25, 1, 7);
  t.console.writeAt("\xB2\xB2\xB2", 25, 15, 10);
  EXPECT_EQ(t.screenText(25, 1, 9), "Printing ");
  for (int column = 1; column <= 8; ++column) EXPECT_EQ(t.screen().cell(25, column).attr, 7);
  for (int column = 15; column <= 17; ++column) {
    EXPECT_EQ(t.screen().cell(25, column).ch, 0xB2);
    EXPECT_EQ(t.screen().cell(25, column).attr, 10);
  }
  // The cell after the three blocks is still blank, so a write touches no more cells than its text
  // has characters.
  EXPECT_EQ(t.screen().cell(25, 18).ch, ' ');
  EXPECT_EQ(t.screen().cursorRow(), 12);
  EXPECT_EQ(t.screen().cursorColumn(), 30);
  EXPECT_EQ(t.display.transcript, "") << "cell writes never touch the text stream";
}

TEST(ConsoleCells, WriteAtRunsOnIntoTheNextRowAndStopsAtTheScreenEnd) {
  TestPlatform t;
  // Columns 78 to 80 take "ABC" and the rest goes on in column 1 of row 4. The display gets a
  // separate write for each row, so no write it receives here crosses a row end.
  t.console.writeAt("ABCDE", 3, 78, 15);
  EXPECT_EQ(t.screenText(3, 78, 3), "ABC");
  EXPECT_EQ(t.screenText(4, 1, 2), "DE");
  EXPECT_EQ(t.screen().cell(4, 2).attr, 15);
  ASSERT_EQ(t.display.cellWrites.size(), 2u) << "one write per row";
  EXPECT_EQ(t.display.cellWrites[0].text, "ABC");
  EXPECT_EQ(t.display.cellWrites[1].row, 4);
  EXPECT_EQ(t.display.cellWrites[1].column, 1);

  // Two cells are left, so Z is dropped. It neither wraps to the top nor scrolls, unlike text
  // printed through the stream.
  t.console.writeAt("XYZ", 25, 79, 14);  // the last cell of the screen ends it
  EXPECT_EQ(t.screenText(25, 79, 2), "XY");
  EXPECT_EQ(t.screen().cell(1, 1).ch, ' ');
}

TEST(ConsoleCells, AttributeIsTheLowByteOfTheColour) {
  TestPlatform t;
  // 0x10E is wider than an attribute byte; its low byte 0x0E is what the cell keeps.
  t.console.writeAt("a", 1, 1, 0x10E);
  EXPECT_EQ(t.screen().cell(1, 1).attr, 0x0E);
  t.console.writeAt("", 1, 1, 7);
  EXPECT_EQ(t.screen().cell(1, 1).ch, 'a') << "the empty text changes nothing";
}

TEST(ConsoleCells, TypedUtf8CharacterTakesOneCell) {
  TestPlatform t;
  t.console.moveCursor(1, 1);
  // The two bytes of the accented letter share column 4, so the exclamation mark stands in column
  // 5 and the next text starts in column 6.
  t.console.printText("caf\xC3\xA9!");
  EXPECT_EQ(t.screen().cell(1, 4).utf8, "\xC3\xA9");
  EXPECT_EQ(t.screen().cell(1, 5).ch, '!');
  // Code page 437 text that is not UTF-8 keeps one byte per cell.
  t.console.printText("\xDA\xC4\xC4");
  // 0xDA could open a two-byte UTF-8 character, but 0xC4 cannot continue one, so the three bytes
  // take three cells.
  EXPECT_EQ(t.screen().cell(1, 6).ch, 0xDA);
  EXPECT_EQ(t.screen().cell(1, 7).ch, 0xC4);
  EXPECT_EQ(t.screen().cell(1, 8).ch, 0xC4);
}

TEST(ConsoleBell, BeepRingsWithoutMovingTheCursor) {
  TestPlatform t;
  t.console.moveCursor(3, 4);
  t.console.beep();
  EXPECT_EQ(t.display.bells, 1);
  EXPECT_EQ(t.screen().cursorRow(), 3);
  EXPECT_EQ(t.screen().cursorColumn(), 4);
}

TEST(ConsoleFailure, AFailedWriteIsRecordedOnlyWhenNoErrorIsPending) {
  TestPlatform t;
  t.display.failWith = EPIPE;
  t.console.printLine("lost");
  EXPECT_EQ(t.console.failure().number(), ErrorNumber::deviceIoError);
  EXPECT_EQ(t.console.failure().operation(), Operation::console);
  // The failure is not cleared in between, so the second write meets a pending one although its
  // errno differs.
  t.display.failWith = ENOSPC;
  t.console.printLine("lost again");
  EXPECT_EQ(t.console.failure().number(), ErrorNumber::deviceIoError) << "the first failure stays";
}

// Input as whole lines: a redirected standard input.
TEST(ConsoleLines, ReadLineTakesAndEchoesTheNextLine) {
  TestPlatform t;
  t.keyboard.lines = {"notes.txt  "};
  t.console.moveCursor(20, 1);
  t.console.printText("Enter file name to print: ");
  // Trailing blanks belong to the line and are returned and echoed. The echo also writes the line
  // end, which moves the cursor to row 21.
  EXPECT_EQ(t.console.readLine(), "notes.txt  ");
  EXPECT_EQ(t.display.transcript, "Enter file name to print: notes.txt  \r\n");
  EXPECT_EQ(t.console.cursorRow(), 21);
}

TEST(ConsoleLines, EndOfInputGivesTheEmptyLine) {
  TestPlatform t;
  // With no lines scripted the result is the same as for an empty line, and the line end is still
  // echoed.
  EXPECT_EQ(t.console.readLine(), "");
  EXPECT_EQ(t.display.transcript, "\r\n");
}

// Input as keys: the console's own line editor on a terminal.
TEST(ConsoleEditor, EchoesBackspacesAndEndsWithEnter) {
  TestPlatform t;
  t.keyboard.linesMode = false;
  // The 0 means no key and is skipped, backspace takes the x away again, and Left, F1 and Escape
  // are ignored without a bell. What is left spells "notes", ended by 13.
  t.keyboard.keys = {'n', 'o', 0, 'x', key::backspace, 't', 'e', key::left, key::f1, key::escape, 's', 13};
  t.console.moveCursor(10, 1);
  EXPECT_EQ(t.console.readLine(), "notes");
  EXPECT_EQ(t.screenText(10, 1, 6), "notes ");
  EXPECT_EQ(t.console.cursorRow(), 11);
  EXPECT_EQ(t.display.bells, 0);
}

TEST(ConsoleEditor, BackspaceOnAnEmptyLineDoesNothing) {
  TestPlatform t;
  t.keyboard.linesMode = false;
  t.keyboard.keys = {key::backspace, key::backspace, 'a', 13};
  t.console.moveCursor(10, 5);
  EXPECT_EQ(t.console.readLine(), "a");
  EXPECT_EQ(t.screen().cell(10, 4).ch, ' ');
  // The a lands in the starting column, so the two backspaces did not step left into whatever
  // stood before the input.
  EXPECT_EQ(t.screen().cell(10, 5).ch, 'a');
}

TEST(ConsoleEditor, BackspaceErasesAcrossAWrappedRow) {
  TestPlatform t;
  t.keyboard.linesMode = false;
  // The 80 letters fill row 10 to its last column. Backspace must find its way back to column 80
  // of that row, where the Z then goes.
  for (int i = 0; i < 80; ++i) t.keyboard.keys.push_back('a' + i % 26);
  t.keyboard.keys.push_back(key::backspace);
  t.keyboard.keys.push_back('Z');
  t.keyboard.keys.push_back(13);
  t.console.moveCursor(10, 1);
  const TextValue line = t.console.readLine();
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(line.back(), 'Z');
  EXPECT_EQ(t.screen().cell(10, 80).ch, 'Z');
}

TEST(ConsoleEditor, RefusesThe128thCharacterWithABell) {
  TestPlatform t;
  t.keyboard.linesMode = false;
  // A line holds 127 characters, so 127 of the 130 are taken and three ring the bell. Backspace
  // still works on the full line and makes room for the e: 126 + 1.
  for (int i = 0; i < 130; ++i) t.keyboard.keys.push_back('k');
  t.keyboard.keys.push_back(key::backspace);
  t.keyboard.keys.push_back('e');
  t.keyboard.keys.push_back(13);
  t.console.moveCursor(1, 1);
  const TextValue line = t.console.readLine();
  EXPECT_EQ(line, std::string(126, 'k') + "e");
  EXPECT_EQ(t.display.bells, 3);
}

TEST(ConsoleEditor, KeepsATypedUtf8CharacterWhole) {
  TestPlatform t;
  t.keyboard.linesMode = false;
  // The bytes of a character arrive as separate keys. The first backspace removes the x, the
  // second removes both bytes of the accented letter; removing one would leave a broken character
  // in the line.
  t.keyboard.keys = {'c', 0xC3, 0xA9, 'x', key::backspace, key::backspace, 0xC3, 0xA8, 13};
  t.console.moveCursor(1, 1);
  EXPECT_EQ(t.console.readLine(), "c\xC3\xA8");
  EXPECT_EQ(t.screen().cell(1, 2).utf8, "\xC3\xA8");
  EXPECT_EQ(t.screen().cell(1, 3).ch, ' ');
}

TEST(ConsoleEditor, EndOfInputEndsTheLineEmpty) {
  TestPlatform t;
  t.keyboard.linesMode = false;
  // The keys run out before Enter, so the two typed letters are discarded rather than returned as
  // a line.
  t.keyboard.keys = {'a', 'b'};
  EXPECT_EQ(t.console.readLine(), "");
}

}  // namespace
}  // namespace folix
