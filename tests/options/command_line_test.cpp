#include "options/command_line.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::ScopedWorkingDir;
using testing::TempDir;

// Letters of the options that are on: D F P C W S X A, H for help, V for
// the version, N for --no-config.
std::string flagsOf(const OptionChoices& c) {
  std::string flags;
  const JobOptions& o = c.job;
  if (o.showDate) flags += 'D';
  if (o.showFileName) flags += 'F';
  if (o.showPageNumbers) flags += 'P';
  if (o.countOnly) flags += 'C';
  if (o.wrapLines) flags += 'W';
  if (o.soundOn) flags += 'S';
  if (o.duplex) flags += 'X';
  if (o.askAlternateOutput) flags += 'A';
  if (c.help) flags += 'H';
  if (c.version) flags += 'V';
  if (c.noConfig) flags += 'N';
  return flags;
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

// No word is a path: the words are read by their form alone.
CommandLine readWithoutPaths(const std::vector<TextValue>& words) {
  return readCommandLine(words, [](const TextValue&) { return false; });
}

// What the settings of the line ask for once applied, as the job applies
// them: the choices the reading made must be the same.
OptionChoices applied(const CommandLine& line) {
  OptionChoices choices;
  applySettings(line.settings, choices);
  EXPECT_EQ(flagsOf(choices), flagsOf(line.choices));
  EXPECT_EQ(choices.job.outputName, line.choices.job.outputName);
  EXPECT_EQ(choices.job.sectionSheets, line.choices.job.sectionSheets);
  return choices;
}

struct OptionCase {
  const char* tail;  // cut at its blanks, as a shell cuts it
  const char* name;  // as typed
  const char* flags;
  const char* outputName;
};

// The slash options keep their old reading.
const OptionCase kTails[] = {
    {"/S", "", "S", "LPT1"},
    {"NOTES.TXT/P", "NOTES.TXT", "P", "LPT1"},
    {"notes.txt /p", "notes.txt", "P", "LPT1"},
    {"NOTES/X.TXT", "NOTES", "X", "LPT1"},
    {"NOTES.TXT /P /P", "NOTES.TXT", "P", "LPT1"},
    {"NOTES.TXT /PX", "NOTES.TXT", "P", "LPT1"},
    {"NOTES.TXT /H", "NOTES.TXT", "H", "LPT1"},
    {"NOTES.TXT /HELP", "NOTES.TXT", "H", "LPT1"},
    {"x /?", "x", "H", "LPT1"},
    {"/C /X", "", "CX", "LPT1"},
    {"/C /A", "", "CA", "LPT1"},
    {"/2 /A", "", "A", "Lpt2"},
    {"a.txt /d/f/w/s", "a.txt", "DFWS", "LPT1"},
    {"Caf\xC3\xA9.txt /p", "Caf\xC3\xA9.txt", "P", "LPT1"},
    // A word that is no option is the name, wherever it stands.
    {"/P NOTES.TXT", "NOTES.TXT", "P", "LPT1"},
    // Words that are no path make one name with blanks, as they always did.
    {"my notes.txt", "my notes.txt", "", "LPT1"},
    {"/docs", "", "D", "LPT1"},
};

TEST(CommandLine, SlashOptionsAndTheName) {
  for (const OptionCase& c : kTails) {
    const CommandLine line = readWithoutPaths(wordsOf(c.tail));
    EXPECT_EQ(line.refusal, "") << c.tail;
    EXPECT_EQ(line.inputName, c.name) << c.tail;
    EXPECT_EQ(flagsOf(line.choices), c.flags) << c.tail;
    EXPECT_EQ(line.choices.job.outputName, c.outputName) << c.tail;
    // The header line is on exactly when one of /D, /F, /P is.
    EXPECT_EQ(line.choices.job.headerEnabled(), std::string(c.flags).find_first_of("DFP") != std::string::npos)
        << c.tail;
    applied(line);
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
      {"--sections", 8, ""},
      {"--sections=4", 4, ""},
      {"--sect=12", 12, ""},
      {"--sections=99", 32, ""},
      {"--sections=0", 1, ""},
      {"/B3 --sections=5", 5, ""},
      {"/B3 --no-sections", 0, ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = readWithoutPaths(wordsOf(c.tail));
    EXPECT_EQ(line.refusal, "") << c.tail;
    EXPECT_EQ(line.choices.job.sectionSheets, c.sectionSheets) << c.tail;
    EXPECT_EQ(flagsOf(line.choices), c.flags) << c.tail;
    applied(line);
  }
}

// Long options follow getopt_long: unique prefixes, --opt=value and --opt
// value; dash options getopt: -oFILE and -o FILE; all of them in any order
// with the slash options and the name.
TEST(CommandLine, LongAndDashOptionsBesideTheSlashOnes) {
  const struct {
    std::vector<TextValue> words;
    const char* name;
    const char* flags;
    const char* outputName;
    bool outputGiven;
  } cases[] = {
      {{"--file-name", "--page-numbers", "--date", "--count"}, "", "DFPC", "LPT1", false},
      {{"--wrap", "--sound", "--duplex", "--ask-output"}, "", "WSXA", "LPT1", false},
      {{"--lpt2"}, "", "", "Lpt2", false},
      {{"--dup", "--page", "--co"}, "", "PCX", "LPT1", false},
      {{"--DUPLEX", "--Help"}, "", "XH", "LPT1", false},
      {{"--version"}, "", "V", "LPT1", false},
      {{"--no-config"}, "", "N", "LPT1", false},
      {{"/P", "--duplex", "notes", "/b4", "-d", "office"}, "notes", "PX", "lp:office", true},
      {{"-o", "out.prn"}, "", "", "out.prn", true},
      {{"-oout.prn"}, "", "", "out.prn", true},
      {{"--output=out.prn", "notes.txt"}, "notes.txt", "", "out.prn", true},
      {{"--output", "out.prn", "notes.txt"}, "notes.txt", "", "out.prn", true},
      {{"--out=lp:office"}, "", "", "lp:office", true},
      {{"-d", "office"}, "", "", "lp:office", true},
      {{"-P", "office"}, "", "", "lp:office", true},
      {{"-Poffice"}, "", "", "lp:office", true},
      {{"--printer=office"}, "", "", "lp:office", true},
      {{"-d", ""}, "", "", "lp:", true},
      {{"/2", "-o", "x.prn"}, "", "", "x.prn", true},
      {{"-o", "x.prn", "/2"}, "", "", "Lpt2", true},
      {{"-hdq"}, "", "H", "lp:q", true},
      {{"-h"}, "", "H", "LPT1", false},
      {{"-?"}, "", "H", "LPT1", false},
      {{"-H"}, "", "H", "LPT1", false},
      {{"--duplex", "--no-duplex"}, "", "", "LPT1", false},
      {{"/X", "--no-dup"}, "", "", "LPT1", false},
      {{"/2", "--no-lpt2"}, "", "", "LPT1", false},
      // -- ends the options; - is standard input.
      {{"--", "-h"}, "-h", "", "LPT1", false},
      {{"/C", "--", "/P"}, "/P", "C", "LPT1", false},
      {{"-", "/C"}, "-", "C", "LPT1", false},
  };
  for (const auto& c : cases) {
    const std::string shown = commandTailFrom(c.words);
    const CommandLine line = readWithoutPaths(c.words);
    EXPECT_EQ(line.refusal, "") << shown;
    EXPECT_EQ(line.inputName, c.name) << shown;
    EXPECT_EQ(flagsOf(line.choices), c.flags) << shown;
    EXPECT_EQ(line.choices.job.outputName, c.outputName) << shown;
    EXPECT_EQ(line.choices.job.outputGiven, c.outputGiven) << shown;
    applied(line);
  }
  const CommandLine titled = readWithoutPaths({"--title=Minutes of May", "-"});
  EXPECT_EQ(titled.choices.job.title, "Minutes of May");
  EXPECT_EQ(titled.inputName, "-");
}

TEST(CommandLine, WordsItCannotReadAreRefused) {
  const struct {
    std::vector<TextValue> words;
    const char* refusal;
  } cases[] = {
      {{"/Q"}, "Unknown option /Q"},
      {{"notes.txt", "/Q", "P", "X"}, "Unknown option /Q"},
      {{"/P/Quiet"}, "Unknown option /Quiet"},
      {{"/"}, "Unknown option /"},
      {{"/P//D"}, "Unknown option /"},
      {{"/nonexistent-folix/alpha/notes.txt"}, "Unknown option /nonexistent-folix"},
      {{"--foo"}, "Unknown option --foo"},
      {{"--helpme"}, "Unknown option --helpme"},
      {{"--no-help"}, "Unknown option --no-help"},
      {{"-x"}, "Unknown option -x"},
      {{"-v"}, "Unknown option -v"},
      {{"-help"}, "Unknown option -e"},
      {{"--s"}, "Option --s is ambiguous: --sections, --sound, --second-pass, --sheets"},
      {{"--no-"},
       "Option --no- is ambiguous: --no-config, --no-file-name, --no-page-numbers, --no-date, --no-count, "
       "--no-lpt2, --no-ask-output, --no-wrap, --no-duplex, --no-sections, --no-sound, --no-marks, "
       "--no-right-to-left, --no-turn-back"},
      {{"--duplex=yes"}, "Option --duplex takes no value"},
      {{"--no-duplex=1"}, "Option --no-duplex takes no value"},
      {{"--output"}, "Option --output needs a value: --output=FILE"},
      {{"-o"}, "Option -o needs a value: -o FILE"},
      {{"notes.txt", "-d"}, "Option -d needs a value: -d QUEUE"},
      {{"--output="}, "Option --output wants a file, a device, LPT1, LPT2 or lp:QUEUE"},
      {{"--sections=abc"}, "Option --sections wants a number of sheets (1 to 32), not 'abc'"},
      {{"--sections="}, "Option --sections wants a number of sheets (1 to 32), not ''"},
      {{"--sections=-3"}, "Option --sections wants a number of sheets (1 to 32), not '-3'"},
      // The first word that cannot be read is the one named.
      {{"/Z", "--foo"}, "Unknown option /Z"},
  };
  for (const auto& c : cases) {
    const CommandLine line = readWithoutPaths(c.words);
    EXPECT_EQ(line.refusal, c.refusal) << commandTailFrom(c.words);
  }
}

TEST(CommandLine, QueueWaitTakesWholeSeconds) {
  const struct {
    std::vector<TextValue> words;
    int seconds;
    const char* refusal;
  } cases[] = {
      {{"notes.txt"}, 60, ""},
      {{"notes.txt", "--queue-wait=5"}, 5, ""},
      {{"--queue-wait", "0", "notes.txt"}, 0, ""},
      {{"--QUEUE-WAIT=7", "notes.txt"}, 7, ""},
      {{"--queue=8", "notes.txt"}, 8, ""},
      {{"notes.txt", "--queue-wait=5", "--queue-wait=9"}, 9, ""},
      // A typo of many digits is a day, not a limit of its own.
      {{"notes.txt", "--queue-wait=99999999999"}, 86400, ""},
      {{"notes.txt", "--queue-wait=5s"},
       60,
       "Option --queue-wait wants a number of seconds (0 for no limit), not '5s'"},
      {{"notes.txt", "--queue-wait="}, 60, "Option --queue-wait wants a number of seconds (0 for no limit), not ''"},
  };
  for (const auto& c : cases) {
    const CommandLine line = readWithoutPaths(c.words);
    EXPECT_EQ(line.refusal, c.refusal) << commandTailFrom(c.words);
    EXPECT_EQ(line.choices.job.queueWaitSeconds, c.seconds) << commandTailFrom(c.words);
  }
}

// The printer's way of stacking, and the sheets to reprint.
TEST(CommandLine, SecondPassTurnAndSheets) {
  using Ranges = std::vector<SheetRange>;
  const struct {
    std::vector<TextValue> words;
    SecondPassOrder order;
    bool turnBack;
    Ranges sheets;
    const char* refusal;
  } cases[] = {
      {{"notes.txt"}, SecondPassOrder::reverse, false, {}, ""},
      {{"notes.txt", "--second-pass=forward", "--turn-back"}, SecondPassOrder::forward, true, {}, ""},
      {{"notes.txt", "--second-pass", "FORWARD", "--second-pass=reverse"}, SecondPassOrder::reverse, false, {}, ""},
      {{"notes.txt", "--turn-back", "--no-turn-back"}, SecondPassOrder::reverse, false, {}, ""},
      {{"notes.txt", "--second-pass=up"},
       SecondPassOrder::reverse,
       false,
       {},
       "Option --second-pass wants reverse or forward, not 'up'"},
      {{"notes.txt", "--sheets=3"}, SecondPassOrder::reverse, false, {{3, 3}}, ""},
      {{"notes.txt", "--sheets", "2,5-7"}, SecondPassOrder::reverse, false, {{2, 2}, {5, 7}}, ""},
      {{"notes.txt", "--sheets=99999999999"}, SecondPassOrder::reverse, false, {{250000000, 250000000}}, ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = readWithoutPaths(c.words);
    EXPECT_EQ(line.refusal, c.refusal) << commandTailFrom(c.words);
    EXPECT_EQ(line.choices.job.secondPass, c.order) << commandTailFrom(c.words);
    EXPECT_EQ(line.choices.job.turnBack, c.turnBack) << commandTailFrom(c.words);
    EXPECT_EQ(line.choices.job.sheets, c.sheets) << commandTailFrom(c.words);
  }
  for (const char* list : {"0", "", "3,", ",3", "7-5", "2-", "-2", "a", "1-2-3", "2 5"}) {
    EXPECT_EQ(readWithoutPaths({"notes.txt", "--sheets=" + TextValue(list)}).refusal,
              "Option --sheets wants sheet numbers from 1 such as 3 or 2,5-7, not '" + TextValue(list) + "'");
  }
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
    EXPECT_EQ(flagsOf(line.choices), c.flags) << c.tail;
    EXPECT_EQ(line.choices.job.outputName, c.outputName) << c.tail;
  }
}

TEST_F(CommandLineWords, TheWordThatIsAPathIsTheNameAndTheOthersHoldTheOptions) {
  dir.write("notes.txt", "text");
  std::filesystem::create_directory(dir.file("docs"));
  dir.write("docs/notes.txt", "text");
  dir.write("NOTES", "a file, not a folder");
  dir.write("-h", "a file named like the option");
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
      {{"--wrap", "notes.txt", "-o", "docs/out.prn"}, "notes.txt", "W"},
      // The folder part of each of these is no folder below the root, so the
      // old rule reads the tail.
      {{"NOTES/X.TXT"}, "NOTES", "X"},
      {{"notes.txt/P"}, "notes.txt", "P"},
      {{"/P"}, "", "P"},
      {{"/docs"}, "", "D"},
      {{"missing.txt", "/P"}, "missing.txt", "P"},
      // Unless what follows the "/" is no option: a path in a folder that
      // does not exist, looked for as typed.
      {{"nofolder/notes.txt", "/C"}, "nofolder/notes.txt", "C"},
      // A file named like an option is reached as a path.
      {{"./-h"}, "./-h", ""},
      {{"-h"}, "", "H"},
  };
  for (const auto& c : cases) {
    const std::string shown = commandTailFrom(c.words);
    const CommandLine line = read(c.words);
    EXPECT_EQ(line.refusal, "") << shown;
    EXPECT_EQ(line.inputName, c.name) << shown;
    EXPECT_EQ(flagsOf(line.choices), c.flags) << shown;
  }
}

TEST_F(CommandLineWords, ASecondFileNameIsRefused) {
  dir.write("a.txt", "text");
  dir.write("b.txt", "text");
  std::filesystem::create_directory(dir.file("docs"));
  dir.write("docs/notes.txt", "text");
  dir.write("notes.txt", "text");
  const struct {
    std::vector<TextValue> words;
    const char* refusal;
  } cases[] = {
      {{"a.txt", "b.txt"}, "Two file names: a.txt, b.txt"},
      {{"a.txt", "/P", "missing.txt"}, "Two file names: a.txt, missing.txt"},
      {{"notes.txt", "docs/notes.txt", "/W"}, "Two file names: notes.txt, docs/notes.txt"},
      {{"/S", "docs/notes.txt", "notes.txt"}, "Two file names: docs/notes.txt, notes.txt"},
      {{"my notes.txt", "notes.txt", "/F"}, "Two file names: my notes.txt, notes.txt"},
      {{"-", "notes.txt"}, "Two file names: -, notes.txt"},
      {{"a.txt", "--", "b.txt"}, "Two file names: a.txt, b.txt"},
  };
  for (const auto& c : cases) {
    const CommandLine line = read(c.words);
    EXPECT_EQ(line.refusal, c.refusal) << commandTailFrom(c.words);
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
    EXPECT_EQ(line.choices.job.sectionSheets, c.sectionSheets) << commandTailFrom(c.words);
  }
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
