#include "options/command_line.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::ScopedWorkingDir;
using testing::TempDir;

struct OptionCase {
  const char* tail;   // as typed; the options are looked for in its upper case
  const char* name;   // as typed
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

// Every tail of the old name rule, where no word of it is a path.
const OptionCase kTails[] = {
    {"/S", "", "S", "LPT1"},
    {"/P NOTES.TXT", "", "P", "LPT1"},
    {"NOTES.TXT/P", "NOTES.TXT", "P", "LPT1"},
    {"notes.txt /p", "notes.txt ", "P", "LPT1"},
    {"NOTES/X.TXT", "NOTES", "X", "LPT1"},
    {"NOTES.TXT /P /P", "NOTES.TXT ", "P", "LPT1"},
    {"NOTES.TXT /PX", "NOTES.TXT ", "P", "LPT1"},
    {"NOTES.TXT /H", "NOTES.TXT ", "H", "LPT1"},
    {"NOTES.TXT /HELP", "NOTES.TXT ", "H", "LPT1"},
    {"x /?", "x ", "H", "LPT1"},
    {"/C /X", "", "CX", "LPT1"},
    {"/C /A", "", "CA", "LPT1"},
    {"/2 /A", "", "A", "Lpt2"},
    {"a.txt /d/f/w/s", "a.txt ", "DFWS", "LPT1"},
    {"a.txt /Q P X", "a.txt ", "", "LPT1"},
    {"Caf\xC3\xA9.txt /p", "Caf\xC3\xA9.txt ", "P", "LPT1"},
};

TEST(CommandLine, NameRuleAndOptionTable) {
  std::vector<OptionCase> cases(std::begin(kTails), std::end(kTails));
  cases.push_back({"my notes.txt", "my notes.txt", "", "LPT1"});
  cases.push_back({"NOTES.TXT  ", "NOTES.TXT  ", "", "LPT1"});
  for (const OptionCase& c : cases) {
    const TextValue optionText = upperCase(c.tail);
    JobOptions options;
    applyOptions(optionText, options);
    EXPECT_EQ(nameFromCommandLine(c.tail), c.name) << c.tail;
    EXPECT_EQ(flagsOf(options, asksForHelp(optionText)), c.flags) << c.tail;
    EXPECT_EQ(options.outputName, c.outputName) << c.tail;
    // The header line is on exactly when one of /D, /F, /P is.
    EXPECT_EQ(options.headerEnabled(), std::string(c.flags).find_first_of("DFP") != std::string::npos) << c.tail;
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
      {"NOTES.TXT", 0, ""},       {"NOTES.TXT /B", 8, ""},        {"NOTES.TXT /b", 8, ""},
      {"NOTES.TXT /B4", 4, ""},   {"NOTES.TXT /b12 /x", 12, "X"}, {"NOTES.TXT /B1", 1, ""},
      {"NOTES.TXT /B32", 32, ""}, {"NOTES.TXT /B33", 32, ""},     {"NOTES.TXT /B0", 1, ""},
      {"NOTES.TXT /B00", 1, ""},  {"NOTES.TXT /B007", 7, ""},     {"NOTES.TXT /B99999999999999999999", 32, ""},
      {"NOTES.TXT /B-3", 8, ""},  {"NOTES.TXT /B 4", 8, ""},      {"NOTES.TXT /X/B6/P", 6, "PX"},
      {"NOTES.TXT /B6X", 6, ""},  {"NOTES.TXT /BX", 8, ""},       {"NOTES.TXT /PB4", 0, "P"},
      {"NOTES.TXT B4", 0, ""},    {"NOTES.TXT /B3 /B5", 3, ""},   {"/B2", 2, ""},
      {"/C/B", 8, "C"},
  };
  for (const auto& c : cases) {
    JobOptions options;
    applyOptions(upperCase(c.tail), options);
    EXPECT_EQ(options.sectionSheets, c.sectionSheets) << c.tail;
    EXPECT_EQ(flagsOf(options, false), c.flags) << c.tail;
  }
}

std::vector<TextValue> wordsOf(const std::string& tail) {
  std::vector<TextValue> words;
  std::size_t start = 0;
  while ((start = tail.find_first_not_of(' ', start)) != std::string::npos) {
    const std::size_t end = tail.find(' ', start);
    words.push_back(tail.substr(start, end - start));
    start = end;
  }
  return words;
}

std::string flagsOf(const CommandLine& line) {
  JobOptions options;
  applyOptions(line.optionText, options);
  return flagsOf(options, line.help) + (line.version ? "V" : "");
}

// Real files and folders in a fresh working folder, so that the words are
// judged by what exists.
class CommandLineWords : public ::testing::Test {
 protected:
  CommandLineWords() : cwd(dir.path()) {}
  CommandLine read(const std::vector<TextValue>& words) {
    testing::TestMachine t;
    return readCommandLine(words, machinePathTest(t.system));
  }
  TempDir dir;
  ScopedWorkingDir cwd;
};

TEST_F(CommandLineWords, WithoutAPathEveryTailKeepsItsMeaning) {
  std::filesystem::create_directory(dir.file("docs"));  // a folder that none of the tails reaches
  for (const OptionCase& c : kTails) {
    const CommandLine line = read(wordsOf(c.tail));
    EXPECT_EQ(line.inputName, c.name) << c.tail;
    EXPECT_EQ(flagsOf(line), c.flags) << c.tail;
    JobOptions options;
    applyOptions(line.optionText, options);
    EXPECT_EQ(options.outputName, c.outputName) << c.tail;
  }
}

TEST_F(CommandLineWords, TheFirstWordThatIsAPathIsTheNameAndTheOthersHoldTheOptions) {
  dir.write("notes.txt", "text");
  std::filesystem::create_directory(dir.file("docs"));
  dir.write("docs/notes.txt", "text");
  dir.write("NOTES", "a file, not a folder");
  const std::string here = dir.path();
  const struct {
    std::vector<TextValue> words;
    std::string name;
    const char* flags;
  } cases[] = {
      // An existing file by its full path: the "/t", "/f" of the folders
      // above it are no options.
      {{here + "/notes.txt"}, here + "/notes.txt", ""},
      {{here + "/notes.txt", "/P"}, here + "/notes.txt", "P"},
      // A new file in an existing folder is a path as well.
      {{here + "/docs/new.txt", "/X"}, here + "/docs/new.txt", "X"},
      {{"docs/notes.txt"}, "docs/notes.txt", ""},
      {{"docs/notes.txt", "/w"}, "docs/notes.txt", "W"},
      {{"docs/New.txt"}, "docs/New.txt", ""},
      {{"DOCS/NOTES.TXT", "/c"}, "DOCS/NOTES.TXT", "C"},
      {{"/C", "notes.txt"}, "notes.txt", "C"},
      {{"/P", "NOTES.TXT", "/C"}, "NOTES.TXT", "PC"},
      {{"notes.txt", "docs/notes.txt", "/W"}, "notes.txt", "W"},
      {{"/S", "docs/notes.txt", "notes.txt"}, "docs/notes.txt", "S"},
      {{"my notes.txt", "notes.txt", "/F"}, "notes.txt", "F"},
      // The folder part of each of these is no folder below the root, so the
      // old rule reads the tail.
      {{"/nonexistent-folix/alpha/notes.txt"}, "", "A"},
      {{"NOTES/X.TXT"}, "NOTES", "X"},
      {{"notes.txt/P"}, "notes.txt", "P"},
      {{"/P"}, "", "P"},
      {{"/docs"}, "", "D"},
      {{"missing.txt", "/P"}, "missing.txt ", "P"},
  };
  for (const auto& c : cases) {
    const std::string shown = commandTailFrom(c.words);
    const CommandLine line = read(c.words);
    EXPECT_EQ(line.inputName, c.name) << shown;
    EXPECT_EQ(flagsOf(line), c.flags) << shown;
  }
}

// A "/B" inside the path that names the file is no option; one in another
// word is.
TEST_F(CommandLineWords, SectionsComeFromTheOptionWordsOnly) {
  std::filesystem::create_directory(dir.file("B4"));
  dir.write("B4/notes.txt", "text");
  const struct {
    std::vector<TextValue> words;
    const char* name;
    int sectionSheets;
  } cases[] = {
      {{"B4/notes.txt"}, "B4/notes.txt", 0},
      {{dir.path() + "/B4/notes.txt"}, "", 0},
      {{"B4/notes.txt", "/b3"}, "B4/notes.txt", 3},
      {{"/B", "B4/notes.txt"}, "B4/notes.txt", 8},
  };
  for (const auto& c : cases) {
    const CommandLine line = read(c.words);
    const std::string expectedName = *c.name != 0 ? c.name : std::string(c.words.front());
    EXPECT_EQ(line.inputName, expectedName) << commandTailFrom(c.words);
    JobOptions options;
    applyOptions(line.optionText, options);
    EXPECT_EQ(options.sectionSheets, c.sectionSheets) << commandTailFrom(c.words);
  }
}

TEST_F(CommandLineWords, DashWordsAskForHelpOrTheVersionAndAreNeverTheName) {
  dir.write("notes.txt", "text");
  dir.write("-h", "a file named like the option");
  const struct {
    std::vector<TextValue> words;
    const char* name;
    const char* flags;
  } cases[] = {
      {{"--help"}, "", "H"},    {{"-h"}, "", "H"},
      {{"-?"}, "", "H"},        {{"-H"}, "", "H"},
      {{"--HELP"}, "", "H"},    {{"notes.txt", "--help"}, "notes.txt", "H"},
      {{"--version"}, "", "V"}, {{"--Version", "/C"}, "", "CV"},
      {{"-help"}, "-help", ""}, {{"--helpme"}, "--helpme", ""},
      {{"-v"}, "-v", ""},
  };
  for (const auto& c : cases) {
    const std::string shown = commandTailFrom(c.words);
    const CommandLine line = read(c.words);
    EXPECT_EQ(line.inputName, c.name) << shown;
    EXPECT_EQ(flagsOf(line), c.flags) << shown;
  }
}

TEST_F(CommandLineWords, QueueWaitTakesItsSecondsAndIsNeverTheName) {
  dir.write("notes.txt", "text");
  const struct {
    std::vector<TextValue> words;
    const char* name;
    int seconds;
    const char* flags;
  } cases[] = {
      {{"notes.txt"}, "notes.txt", 60, ""},
      {{"notes.txt", "--queue-wait=5"}, "notes.txt", 5, ""},
      {{"--QUEUE-WAIT=0", "notes.txt", "/X"}, "notes.txt", 0, "X"},
      {{"--queue-wait=90"}, "", 90, ""},
      {{"NOTES.TXT/P", "--queue-wait=7"}, "NOTES.TXT", 7, "P"},
      {{"notes.txt", "--queue-wait=5", "--queue-wait=9"}, "notes.txt", 9, ""},
      // No number: the default stays.
      {{"notes.txt", "--queue-wait="}, "notes.txt", 60, ""},
      {{"notes.txt", "--queue-wait=5s"}, "notes.txt", 60, ""},
      {{"notes.txt", "--queue-wait=99999999999"}, "notes.txt", 1000000000, ""},
  };
  for (const auto& c : cases) {
    const std::string shown = commandTailFrom(c.words);
    const CommandLine line = read(c.words);
    EXPECT_EQ(line.inputName, c.name) << shown;
    JobOptions options;
    applyOptions(line.optionText, options);
    EXPECT_EQ(options.queueWaitSeconds, c.seconds) << shown;
    EXPECT_EQ(flagsOf(line), c.flags) << shown;
  }
}

TEST(CommandLine, LeadingBlanksAndNulsBeforeTheName) {
  EXPECT_EQ(nameFromCommandLine(std::string("\0 notes.txt /P", 14)), "notes.txt ");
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
