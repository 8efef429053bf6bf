#include "job/command_line.h"

#include <gtest/gtest.h>

namespace folix {
namespace {

struct OptionCase {
  const char* tail;  // as typed; the job works on its upper case
  const char* name;
  const char* flags;  // letters of the options that are on: D F P C W S X A, H for help
  const char* outputName;
};

std::string flagsOf(const JobOptions& o, bool help) {
  std::string flags;
  if (o.showDate) flags += 'D';
  if (o.showFileName) flags += 'F';
  if (o.showPageNumbers) flags += 'P';
  if (o.countOnly) flags += 'C';
  if (o.wrapLines) flags += 'W';
  if (o.soundOn) flags += 'S';
  if (o.duplex) flags += 'X';
  if (o.askAlternateOutput) flags += 'A';
  if (help) flags += 'H';
  return flags;
}

TEST(CommandLine, NameRuleAndOptionTable) {
  const OptionCase cases[] = {
      {"/S", "", "S", "LPT1"},
      {"/P NOTES.TXT", "", "P", "LPT1"},
      {"NOTES.TXT/P", "NOTES.TXT", "P", "LPT1"},
      {"notes.txt /p", "NOTES.TXT ", "P", "LPT1"},
      {"NOTES/X.TXT", "NOTES", "X", "LPT1"},
      {"NOTES.TXT /P /P", "NOTES.TXT ", "P", "LPT1"},
      {"NOTES.TXT /PX", "NOTES.TXT ", "P", "LPT1"},
      {"NOTES.TXT /H", "NOTES.TXT ", "H", "LPT1"},
      {"NOTES.TXT /HELP", "NOTES.TXT ", "H", "LPT1"},
      {"x /?", "X ", "H", "LPT1"},
      {"/C /X", "", "CX", "LPT1"},
      {"/C /A", "", "CA", "LPT1"},
      {"/2 /A", "", "A", "Lpt2"},
      {"a.txt /d/f/w/s", "A.TXT ", "DFWS", "LPT1"},
      {"a.txt /Q P X", "A.TXT ", "", "LPT1"},
      {"my notes.txt", "MY NOTES.TXT", "", "LPT1"},
      {"NOTES.TXT  ", "NOTES.TXT  ", "", "LPT1"},
  };
  for (const OptionCase& c : cases) {
    const TextValue commandText = upperCase(c.tail);
    JobOptions options;
    applyOptions(commandText, options);
    EXPECT_EQ(nameFromCommandLine(commandText), c.name) << c.tail;
    EXPECT_EQ(flagsOf(options, asksForHelp(commandText)), c.flags) << c.tail;
    EXPECT_EQ(options.outputName, c.outputName) << c.tail;
    EXPECT_EQ(options.headerEnabled, options.showDate || options.showFileName || options.showPageNumbers) << c.tail;
  }
}

// "/B" takes the digits right after it; the other options around it keep
// their own rules.
TEST(CommandLine, SectionOption) {
  const struct {
    const char* tail;
    int sectionSheets;  // 0: no sections
    const char* flags;
  } cases[] = {
      {"NOTES.TXT", 0, ""},
      {"NOTES.TXT /B", 8, ""},
      {"NOTES.TXT /b", 8, ""},
      {"NOTES.TXT /B4", 4, ""},
      {"NOTES.TXT /b12 /x", 12, "X"},
      {"NOTES.TXT /B1", 1, ""},
      {"NOTES.TXT /B32", 32, ""},
      {"NOTES.TXT /B33", 32, ""},
      {"NOTES.TXT /B0", 1, ""},
      {"NOTES.TXT /B00", 1, ""},
      {"NOTES.TXT /B007", 7, ""},
      {"NOTES.TXT /B99999999999999999999", 32, ""},
      {"NOTES.TXT /B-3", 8, ""},
      {"NOTES.TXT /B 4", 8, ""},
      {"NOTES.TXT /X/B6/P", 6, "PX"},
      {"NOTES.TXT /B6X", 6, ""},
      {"NOTES.TXT /BX", 8, ""},
      {"NOTES.TXT /PB4", 0, "P"},
      {"NOTES.TXT B4", 0, ""},
      {"NOTES.TXT /B3 /B5", 3, ""},
      {"/B2", 2, ""},
      {"/C/B", 8, "C"},
  };
  for (const auto& c : cases) {
    JobOptions options;
    applyOptions(upperCase(c.tail), options);
    EXPECT_EQ(options.sectionSheets, c.sectionSheets) << c.tail;
    EXPECT_EQ(flagsOf(options, false), c.flags) << c.tail;
  }
}

TEST(CommandLine, LeadingBlanksAndNulsBeforeTheName) {
  EXPECT_EQ(nameFromCommandLine(std::string("\0 NOTES.TXT /P", 14)), "NOTES.TXT ");
  EXPECT_EQ(nameFromCommandLine("  /P"), "");
}

TEST(CommandLine, SameNameIgnoresCaseAndTrailingBlanksOnly) {
  EXPECT_TRUE(sameName("NOTES.TXT ", "notes.txt"));
  EXPECT_TRUE(sameName("LPT1", "lpt1  "));
  EXPECT_FALSE(sameName("NOTES.TXT", " NOTES.TXT"));
  EXPECT_FALSE(sameName("NOTES.TXT", "./NOTES.TXT"));
  EXPECT_FALSE(sameName("Lpt2", "LPT1"));
}

}  // namespace
}  // namespace folix
