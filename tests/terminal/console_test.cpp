#include "terminal/console.h"

#include <gtest/gtest.h>

#include "support/test_machine.h"
#include "terminal/cells.h"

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

// A mark (here U+0301, U+0308, U+20DD) is drawn by a terminal onto the
// character before it: it shares that character's cell.
TEST(ConsoleCells, MarksShareTheCellOfTheCharacterBeforeThem) {
  const std::string acute = "\xCC\x81";
  const std::string sun = "\xE6\x97\xA5";  // 日, two cells wide
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> cells;  // each cell's bytes, "<tail>" for the second of a wide one
  } cases[] = {
      {"on a letter", "e" + acute + "x", {"e" + acute, "x"}},
      {"two on one letter", "a" + acute + "\xCC\x88", {"a" + acute + "\xCC\x88"}},
      {"on a wide character", sun + "\xE2\x83\x9D", {sun + "\xE2\x83\x9D", "<tail>"}},
      {"on nothing: a no-break space of its own", acute + "b", {"\xC2\xA0" + acute, "b"}},
      {"after a control", "\x01" + acute, {"\x01", "\xC2\xA0" + acute}},
      {"in code page 437 text, bytes", "\xB2" + acute, {"\xB2", "\xCC", "\x81"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const Cell& cell : cellsOf(c.text, 7)) {
      got.push_back(cell.tail ? "<tail>" : cell.utf8.empty() ? std::string(1, static_cast<char>(cell.ch)) : cell.utf8);
    }
    EXPECT_EQ(got, c.cells) << c.what;
  }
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
  EXPECT_EQ(t.console.readLine().text, "notes.txt  ");
  EXPECT_EQ(t.display.transcript, "Enter file name to print: notes.txt  \r\n");
  EXPECT_EQ(t.console.cursorRow(), Row{21});
}

// No Tab completes a line that comes whole, and a tab in a name is never
// meant: "ut<Tab>f8.txt" names utf8.txt. A line too long for any name is
// handed on as such, for the prompt to refuse.
TEST(ConsoleLines, TabsAreLeftOutAndALineTooLongSaysSo) {
  TestMachine t;
  t.keyboard.lines = {"ut\tf8.txt\t", std::string(4095, 'n'), std::string(4096, 'm')};
  EXPECT_EQ(t.console.readLine(), (TypedLine{"utf8.txt", false}));
  EXPECT_EQ(t.display.transcript, "utf8.txt\r\n");
  EXPECT_EQ(t.console.readLine(), (TypedLine{std::string(4095, 'n'), false}));
  EXPECT_EQ(t.console.readLine(), (TypedLine{std::string(4095, 'm'), true}));
}

TEST(ConsoleLines, EndOfInputGivesTheEmptyLine) {
  TestMachine t;
  EXPECT_EQ(t.console.readLine().text, "");
  EXPECT_EQ(t.display.transcript, "\r\n");
}

}  // namespace
}  // namespace folix
