#include "text/text_value.h"

#include <gtest/gtest.h>

#include "options/command_line.h"
#include "os/clock.h"
#include "support/test_machine.h"

namespace folix {
namespace {

TEST(NumberText, DigitsWithoutBlanks) {
  const struct {
    std::int64_t n;
    const char* text;
  } cases[] = {{0, "0"}, {3, "3"}, {95, "95"}, {-7, "-7"}, {-32768, "-32768"}, {512, "512"}};
  for (const auto& c : cases) EXPECT_EQ(numberText(c.n), c.text) << c.n;
}

TEST(TextOperations, UpperCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(upperCase("Lpt2"), "LPT2");
  EXPECT_EQ(upperCase("notes.txt /p"), "NOTES.TXT /P");
  // Code page 437 letters above 127 (an a-umlaut, 0x84) and UTF-8 stay as they are.
  EXPECT_EQ(upperCase("\x84x\xC3\xA9"), "\x84X\xC3\xA9");
}

TEST(TextOperations, TrimLeftRemovesBlanksAndNulsOnly) {
  EXPECT_EQ(trimLeft(std::string("\0\0  /P", 6)), "/P");
  EXPECT_EQ(trimLeft("\t /P"), "\t /P");
  EXPECT_EQ(trimLeft("   "), "");
  EXPECT_EQ(trimLeft("a  "), "a  ");
}

TEST(TextOperations, PartsAndSearch) {
  EXPECT_EQ(leftPart("NOTES.TXT", 5), "NOTES");
  EXPECT_EQ(leftPart("AB", 5), "AB");
  EXPECT_EQ(searchText("A/B/C", "/"), 2);
  EXPECT_EQ(searchText("A/B/C", "/", 3), 4);
  EXPECT_EQ(searchText("A/B/C", "/", 5), 0);
  EXPECT_EQ(searchText("A/B/C", "/", 0), 0);
  EXPECT_EQ(searchText("A/B/C", "/", 6), 0);
  EXPECT_EQ(searchText("ABC", "X"), 0);
  EXPECT_EQ(copiesOf(3, "\xC4xyz"), "\xC4\xC4\xC4");
  EXPECT_EQ(blanks(4), "    ");
}

TEST(TextOperations, OverlayNeverChangesTheLength) {
  const struct {
    const char* line;
    std::int64_t start;
    const char* piece;
    const char* result;
  } cases[] = {
      {"..........", 1, "ab", "ab........"},   {"..........", 9, "abc", "........ab"},
      {"..........", 10, "abc", ".........a"}, {"..........", 11, "abc", ".........."},
      {"..........", 0, "abc", ".........."},  {"..........", -3, "abc", ".........."},
      {"..........", 4, "", ".........."},
  };
  for (const auto& c : cases) {
    TextValue line = c.line;
    overlayText(line, c.start, c.piece);
    EXPECT_EQ(line, c.result) << c.start << " " << c.piece;
  }
}

TEST(TodayText, MonthDayYearWithLeadingZeros) {
  const struct {
    CalendarDate date;
    const char* text;
  } cases[] = {
      {{1999, 12, 31}, "12-31-1999"},
      {{2000, 1, 1}, "01-01-2000"},
      {{2026, 12, 23}, "12-23-2026"},
      {{1980, 7, 4}, "07-04-1980"},
  };
  for (const auto& c : cases) {
    testing::FixedClock clock(c.date);
    EXPECT_EQ(todayText(clock), c.text);
  }
}

TEST(TodayText, ReadsTheClockOnEveryCall) {
  testing::FixedClock clock({1999, 12, 31});
  EXPECT_EQ(todayText(clock), "12-31-1999");
  clock.date = {2000, 1, 1};
  EXPECT_EQ(todayText(clock), "01-01-2000");
}

TEST(CommandTail, WordsJoinedByOneBlankWithoutLeadingBlanks) {
  const char* plain[] = {"folix", "notes.txt", "/p"};
  EXPECT_EQ(commandTailFrom(3, plain), "notes.txt /p");
  const char* padded[] = {"folix", " \t notes.txt", "/P "};
  EXPECT_EQ(commandTailFrom(3, padded), "notes.txt /P ");
  const char* blank[] = {"folix", " \t", " "};
  EXPECT_EQ(commandTailFrom(3, blank), "");
  const char* none[] = {"folix"};
  EXPECT_EQ(commandTailFrom(1, none), "");
}

TEST(CommandTail, IsNotCutAt127Characters) {
  const std::string longName(300, 'n');
  const char* argv[] = {"folix", longName.c_str(), "/C"};
  EXPECT_EQ(commandTailFrom(3, argv), longName + " /C");
}

}  // namespace
}  // namespace folix
