#include "job/job_driver.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "e2e/transcript.h"
#include "job/job.h"
#include "job_texts.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::Call;
using testing::ScopedWorkingDir;
using testing::TempDir;
using testing::TestMachine;

using testing::captured::kAnalysis;
using testing::captured::kBanner;
using testing::captured::kExitNotice;
using testing::captured::kRule;

class JobTest : public ::testing::Test {
 protected:
  JobTest() : cwd(dir.path()) {
    dir.write("port1", "");
    dir.write("port2", "");
  }

  // Runs a whole job on tail; end is how it ended.
  TestMachine& run(const std::string& tail) {
    test = std::make_unique<TestMachine>(tail, DeviceMap{dir.file("port1"), dir.file("port2")});
    test->machine.paper = paper;
    for (const auto& line : lines) test->keyboard.lines.push_back(line);
    for (int k : keys) test->keyboard.keys.push_back(k);
    if (arrange) arrange(*test);
    end = runJob(test->machine);
    EXPECT_EQ(test->system.openPaths(), std::vector<std::string>{}) << "every file is closed";
    return *test;
  }

  TempDir dir;
  ScopedWorkingDir cwd;
  std::vector<std::string> lines;
  std::vector<int> keys;
  // Runs on the fresh machine before the job: the place for faults.
  std::function<void(TestMachine&)> arrange;
  std::unique_ptr<TestMachine> test;
  JobEnd end = JobEnd::completed;
  Paper paper;  // letter
};

TEST_F(JobTest, HelpEndsTheJobBeforeTheFileIsLookedFor) {
  const TestMachine& t = run("NOTES.TXT /H");
  EXPECT_EQ(end, JobEnd::help);
  EXPECT_EQ(t.display.transcript, kBanner + testing::helpText("\r\n"));
  EXPECT_EQ(dir.read("port1"), "") << "nothing reaches the printer";
}

TEST_F(JobTest, BannerStandsAtTheBottomOfTheScreen) {
  const TestMachine& t = run("/?");
  EXPECT_EQ(end, JobEnd::help);
  // The banner ends at the bottom row; the help lines scroll it up, off
  // the 25 rows once they are more than 22, and the help's last line
  // stands above the cursor's row.
  const int helpLines = static_cast<int>(testing::kHelpLines.size());
  if (helpLines <= 22) {
    EXPECT_EQ(t.screenText(23 - helpLines, 1, 40), "Folix - Orvane Booklet Printing Utility ");
    EXPECT_EQ(t.screenText(24 - helpLines, 1, 80), kRule + " ");
  }
  const std::string& last = testing::kHelpLines.back();
  EXPECT_EQ(t.screenText(24, 1, static_cast<int>(last.size())), last);
}

TEST_F(JobTest, EmptyAnswerAtTheNamePromptEndsWithAnEmptyLine) {
  const TestMachine& t = run("");
  EXPECT_EQ(end, JobEnd::emptyName);
  EXPECT_EQ(t.display.transcript, kBanner + "Enter file name to print: \r\n\r\n");
  EXPECT_EQ(t.display.bells, 0);
}

TEST_F(JobTest, SoundOnBeepsBeforeThePrompt) {
  const TestMachine& t = run("/S");
  EXPECT_EQ(end, JobEnd::emptyName);
  EXPECT_EQ(t.display.transcript, kBanner + "\aEnter file name to print: \r\n\r\n");
}

TEST_F(JobTest, AWordAmongTheOptionsIsTheNameEvenWhenNoFileHasIt) {
  dir.write("other.txt", "one page");
  lines = {"other.txt"};
  const TestMachine& t = run("/P NOTES.TXT /C");
  EXPECT_EQ(end, JobEnd::inputMissing);
  EXPECT_EQ(t.display.transcript, kBanner + "Does not exist!\r\nThere is no file NOTES.TXT\r\n");
}

// "Does not exist!" and, on the line after, why, with the name as tried.
TEST_F(JobTest, MissingFileEndsWithDoesNotExistAndTheName) {
  std::filesystem::create_directory(dir.file("docs"));
  dir.write("plain.txt", "x");
  const struct {
    const char* tail;
    const char* line;
  } cases[] = {
      {"MISSING.TXT /P", "There is no file MISSING.TXT"},
      {"docs/none.txt", "There is no file docs/none.txt"},
      {"docs /C", "docs is a folder"},
      {"DOCS\\new\\x.txt", "There is no folder DOCS\\new"},
      {"plain.txt\\x.txt", "plain.txt is not a folder"},
      {"n?.txt", "No file matches n?.txt"},
  };
  for (const auto& c : cases) {
    const TestMachine& t = run(c.tail);
    EXPECT_EQ(end, JobEnd::inputMissing) << c.tail;
    EXPECT_EQ(t.display.transcript, kBanner + "Does not exist!\r\n" + c.line + "\r\n") << c.tail;
  }
}

TEST_F(JobTest, OptionsTypedAtThePromptAreAFileName) {
  lines = {"/P"};
  const TestMachine& t = run("");
  EXPECT_EQ(end, JobEnd::inputMissing);
  EXPECT_EQ(t.display.transcript,
            kBanner + "Enter file name to print: /P\r\n\r\nDoes not exist!\r\nThere is no file /P\r\n");
}

TEST_F(JobTest, SheetReportCountsFourPagesASheet) {
  const struct {
    std::string text;
    const char* line;
  } cases[] = {
      {"one page", "You will need 1 sheet of paper."},
      {std::string(3, '\f'), "You will need 1 sheet of paper."},
      {std::string(4, '\f'), "You will need 1 sheet of paper."},
      {std::string(5, '\f'), "You will need 2 sheets of paper."},
      {std::string(512, '\f'), "You will need 128 sheets of paper."},
  };
  for (const auto& c : cases) {
    dir.write("text.txt", c.text);
    const TestMachine& t = run("text.txt /C /X");
    EXPECT_EQ(end, JobEnd::sheetReport);
    EXPECT_EQ(t.display.transcript, kBanner + kAnalysis + "\r\n" + c.line + "\r\n") << c.line;
    EXPECT_EQ(dir.read("port1"), "") << "the printer is never opened";
  }
}

// With /B a second line says how many sections the sheets make.
TEST_F(JobTest, SheetReportCountsSectionsWithB) {
  const struct {
    int pages;
    const char* options;
    const char* lines;
  } cases[] = {
      {48, "/C /B", "You will need 12 sheets of paper.\r\nIn 2 sections of up to 8 sheets."},
      {48, "/C /B12", "You will need 12 sheets of paper.\r\nIn 1 section of up to 12 sheets."},
      {48, "/C /b5 /x", "You will need 12 sheets of paper.\r\nIn 3 sections of up to 5 sheets."},
      {3, "/C /B", "You will need 1 sheet of paper.\r\nIn 1 section of up to 8 sheets."},
      {9, "/C /B1", "You will need 3 sheets of paper.\r\nIn 3 sections of up to 1 sheet."},
      {512, "/C/B40", "You will need 128 sheets of paper.\r\nIn 4 sections of up to 32 sheets."},
      {48, "/C", "You will need 12 sheets of paper."},
  };
  for (const auto& c : cases) {
    // Pages ended by form feeds, the last one too.
    dir.write("text.txt", std::string(static_cast<std::size_t>(c.pages), '\f'));
    const TestMachine& t = run(std::string("text.txt ") + c.options);
    EXPECT_EQ(end, JobEnd::sheetReport);
    EXPECT_EQ(t.display.transcript, kBanner + kAnalysis + "\r\n" + c.lines + "\r\n") << c.options;
  }
}

TEST_F(JobTest, CountWithAlternateOutputStillAsksAndRefusesTheSameName) {
  dir.write("notes.txt", "precious");
  lines = {"notes.txt"};
  const TestMachine& t = run("notes.txt /C /A");
  EXPECT_EQ(end, JobEnd::sameNameRefused);
  EXPECT_EQ(t.display.transcript, kBanner +
                                      "\r\nEnter alternate output file: notes.txt\r\n"
                                      "Sorry - Can't make INPUT and OUTPUT filenames the same.\r\n");
  EXPECT_EQ(dir.read("notes.txt"), "precious");
}

TEST_F(JobTest, SameFileUnderAnotherNameIsRefusedAndKeptIntact) {
  dir.write("notes.txt", "precious");
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_symlink(dir.file("notes.txt"), dir.file("sub/link.txt"));
  for (const char* answer : {"./notes.txt", "sub\\..\\notes.txt", "sub/link.txt"}) {
    lines = {answer};
    const TestMachine& t = run("NOTES.TXT /A");
    EXPECT_EQ(end, JobEnd::sameNameRefused);
    EXPECT_EQ(t.display.transcript, kBanner + "\r\nEnter alternate output file: " + answer +
                                        "\r\nSorry - Can't make INPUT and OUTPUT filenames the same.\r\n")
        << answer;
    EXPECT_EQ(dir.read("notes.txt"), "precious") << answer;
  }
}

TEST_F(JobTest, AlternatePromptBeepsUnderSoundAndAnEmptyAnswerKeepsLpt2) {
  dir.write("notes.txt", "text");
  lines = {""};
  keys = {};
  const TestMachine& t = run("notes.txt /2 /A /S /X");
  EXPECT_EQ(end, JobEnd::completed);
  EXPECT_NE(t.display.transcript.find("\r\n\aEnter alternate output file: \r\n\r\n"), std::string::npos);
  EXPECT_EQ(dir.read("port1"), "");
  EXPECT_EQ(dir.read("port2").substr(0, 2), "\033E") << "the job went to the second port";
}

TEST_F(JobTest, FailedOutputOpenShowsTheReportAndWaitsForOneKey) {
  dir.write("notes.txt", "text");
  lines = {"nofolder\\out.prn"};
  keys = {0, 0, 'q', 'z'};
  const TestMachine& t = run("notes.txt /A");
  EXPECT_EQ(end, JobEnd::errorReport);
  EXPECT_EQ(t.display.transcript, kBanner + "\r\nEnter alternate output file: nofolder\\out.prn\r\n\r\n" + kAnalysis +
                                      "\r\n*** Error ***\r\n\aError number 76 \r\nThere is no folder nofolder\r\n" +
                                      kExitNotice);
  EXPECT_EQ(t.keyboard.keys, (std::deque<int>{'z'})) << "one key ends the wait";
}

TEST_F(JobTest, BlankAnswersAtTheAlternatePromptKeepThePort) {
  dir.write("notes.txt", "text");
  for (const char* answer : {"", "   ", " \t "}) {
    lines = {answer};
    const TestMachine& t = run("notes.txt /2 /A /X");
    // A tab is no part of a line: the echo leaves it out.
    std::string echoed = answer;
    std::erase(echoed, '\t');
    EXPECT_EQ(t.display.transcript, kBanner + "\r\nEnter alternate output file: " + echoed + "\r\n\r\n" + kAnalysis +
                                        "\r\nPrinting completed\r\n")
        << "[" << answer << "]";
    EXPECT_EQ(dir.read("port2").substr(0, 2), "\033E") << "[" << answer << "]";
    dir.write("port2", "");
  }
}

// A header line of 80 blanks with name centred on column 40, as the header
// of the /F option puts it.
std::string headerWithName(const std::string& name) {
  std::string line(80, ' ');
  line.replace(40 - name.size() / 2 - 1, name.size(), name);
  return line;
}

TEST_F(JobTest, NameKeepsItsCaseExactSpellingFirstThenAnyCase) {
  dir.write("notes.txt", "small letters\r\n");
  dir.write("NOTES.TXT", "CAPITALS\r\n");
  dir.write("Report.txt", "report\r\n");
  const struct {
    const char* typed;
    const char* printed;
  } cases[] = {
      {"notes.txt", "small letters\r\n"},
      {"NOTES.TXT", "CAPITALS\r\n"},
      // No exact spelling: the first match in byte order, "NOTES.TXT".
      {"Notes.txt", "CAPITALS\r\n"},
      {"REPORT.TXT", "report\r\n"},
  };
  for (const auto& c : cases) {
    for (bool atPrompt : {false, true}) {
      lines = {c.typed};
      const TestMachine& t = run(atPrompt ? std::string("/X /F") : std::string(c.typed) + " /X /F");
      const std::string completed = "\r\nPrinting completed\r\n";
      EXPECT_EQ(t.display.transcript.substr(t.display.transcript.size() - completed.size()), completed) << c.typed;
      const std::string printed = dir.read("port1");
      EXPECT_NE(printed.find(headerWithName(c.typed) + "\r\n\r\n" + c.printed), std::string::npos)
          << c.typed << (atPrompt ? " at the prompt" : " on the command line");
    }
  }
}

TEST_F(JobTest, MessagesShowTheNameAsTyped) {
  lines = {"Missing.Txt"};
  EXPECT_EQ(run("").display.transcript, kBanner +
                                            "Enter file name to print: Missing.Txt\r\n\r\n"
                                            "Does not exist!\r\nThere is no file Missing.Txt\r\n");
}

// HOME for as long as it lives.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& home) {
    if (const char* old = std::getenv("HOME")) previous_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~ScopedHome() {
    if (previous_) {
      ::setenv("HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> previous_;
};

TEST_F(JobTest, TildeAtBothPromptsIsTheHomeFolder) {
  TempDir home;
  ScopedHome scoped(home.path());
  home.write("notes.txt", "page one\r\n");
  lines = {"~/notes.txt", "~/out.prn"};
  const TestMachine& t = run("/A /X");
  EXPECT_EQ(t.display.transcript, kBanner +
                                      "Enter file name to print: ~/notes.txt\r\n\r\n"
                                      "\r\nEnter alternate output file: ~/out.prn\r\n\r\n" +
                                      kAnalysis + "\r\nPrinting completed\r\n");
  EXPECT_NE(home.read("out.prn").find("page one\r\n"), std::string::npos);
  EXPECT_FALSE(dir.exists("~")) << "no folder named ~ in the working folder";

  // "~" alone is the home folder itself: no file to print, and the same
  // name as the input when both are.
  lines = {"~"};
  EXPECT_EQ(run("").display.transcript,
            kBanner + "Enter file name to print: ~\r\n\r\nDoes not exist!\r\n" + home.path() + " is a folder\r\n");
  lines = {"~/notes.txt", "~/../" + std::filesystem::path(home.path()).filename().string() + "/notes.txt"};
  EXPECT_NE(run("/A").display.transcript.find("Sorry - Can't make INPUT and OUTPUT filenames the same."),
            std::string::npos);
  EXPECT_EQ(home.read("notes.txt"), "page one\r\n");
}

// The header shows the name as typed, "~" and all; a name too long for its
// room keeps its end after "…", and ASCII text then goes out as UTF-8 so
// that the printer has "…" (0x85 of Windows 3.1 Latin 1).
TEST_F(JobTest, HeaderShowsTheNameAsTypedAndShortensALongOne) {
  TempDir home;
  ScopedHome scoped(home.path());
  home.write("notes.txt", "page one\r\n");
  lines = {"~/notes.txt"};
  run("/X /F");
  EXPECT_NE(dir.read("port1").find(headerWithName("~/notes.txt") + "\r\n\r\npage one\r\n"), std::string::npos);

  const std::string longName = std::string(70, 'n') + ".txt";
  dir.write(longName, "page one\r\n");
  run(longName + " /X /F /P");
  const std::string printed = dir.read("port1");
  const std::string header = "\x85" + longName.substr(longName.size() - 71) + " Page 1 \r\n\r\npage one\r\n";
  EXPECT_NE(printed.find("\x1B(19U"), std::string::npos) << "the set-up selects Windows 3.1 Latin 1";
  EXPECT_NE(printed.find(header), std::string::npos);

  // A name that fits leaves ASCII text as it was.
  dir.write("short.txt", "page one\r\n");
  run("short.txt /X /F /P");
  EXPECT_NE(dir.read("port1").find("short.txt"), std::string::npos);
  EXPECT_EQ(dir.read("port1").find("\x1B(19U"), std::string::npos);
}

// The system refuses every open of the input, as it does for a user
// without read permission.
TEST_F(JobTest, FailedAnalysisOpenIsReportedInsteadOfCountingAnEmptyPage) {
  dir.write("secret.txt", "text");
  keys = {'k'};
  arrange = [](TestMachine& t) { t.system.fail(Call::open, EACCES, "secret.txt", 0, -1); };
  const TestMachine& t = run("secret.txt /C");
  EXPECT_EQ(end, JobEnd::errorReport);
  EXPECT_EQ(t.display.transcript, kBanner +
                                      "\r\n\r\n*** Error ***\r\n\aError number 75 \r\n"
                                      "No permission to read secret.txt\r\n" +
                                      kExitNotice);
  EXPECT_EQ(dir.read("secret.txt"), "text");
}

// A4 gets its page size and layout; any other paper but letter prints the
// letter layout and says so once, before the analysis display, and not for
// a mere sheet count.
TEST_F(JobTest, PaperDecidesTheLayout) {
  const std::string head = "\033E";
  const std::string rest = "\x1B&l1o5.45C\x1B(s0p16.66H\x1B&l0L\x1B&l2S\x1B&l2E";
  const std::string letterMacros =
      "\x1B&f1Y\x1B&f0X\0339\x1B&a0l80M\x1B&f1y1X\x1B&f1y9X\x1B&f2Y\x1B&f0X\0339\x1B&a95l175M\x1B&f2y1X\x1B&f2y9X";
  const std::string a4Macros =
      "\x1B&f1Y\x1B&f0X\0339\x1B&a6l86M\x1B&f1y1X\x1B&f1y9X\x1B&f2Y\x1B&f0X\0339\x1B&a101l181M\x1B&f2y1X\x1B&f2y9X";
  const std::string legalNote = "Paper legal is neither letter nor A4: printing the letter layout\r\n";
  dir.write("notes.txt", "page one\r\n");
  const struct {
    const char* what;
    Paper paper;
    std::string tail;
    std::string transcript;
    std::string printer;
  } cases[] = {
      {"letter",
       {PaperSize::letter, "letter"},
       "notes.txt /X",
       kBanner + kAnalysis + "\r\nPrinting completed\r\n",
       head + rest + letterMacros +
           "\x1B&f2y2X\x1B&a0r95C"
           "page one\r\n\f\f\033E"},
      {"A4",
       {PaperSize::a4, "a4"},
       "notes.txt /X",
       kBanner + kAnalysis + "\r\nPrinting completed\r\n",
       head + "\x1B&l26A" + rest + a4Macros +
           "\x1B&f2y2X\x1B&a0r101C"
           "page one\r\n\f\f\033E"},
      {"legal",
       {PaperSize::other, "legal"},
       "notes.txt /X",
       kBanner + legalNote + kAnalysis + "\r\nPrinting completed\r\n",
       head + rest + letterMacros +
           "\x1B&f2y2X\x1B&a0r95C"
           "page one\r\n\f\f\033E"},
      {"legal, sheet count only",
       {PaperSize::other, "legal"},
       "notes.txt /C",
       kBanner + kAnalysis + "\r\nYou will need 1 sheet of paper.\r\n",
       ""},
  };
  for (const auto& c : cases) {
    dir.write("port1", "");
    paper = c.paper;
    const TestMachine& t = run(c.tail);
    EXPECT_EQ(t.display.transcript, c.transcript) << c.what;
    EXPECT_EQ(dir.read("port1"), c.printer) << c.what;
  }
}

TEST_F(JobTest, CompletedJobSaysSoAndBeepsUnderSound) {
  dir.write("notes.txt", "page one\r\n");
  const TestMachine& t = run("notes.txt /X /S");
  EXPECT_EQ(end, JobEnd::completed);
  EXPECT_EQ(t.display.transcript, kBanner + kAnalysis + "\r\nPrinting completed\r\n\a");
  const std::string printed = dir.read("port1");
  EXPECT_EQ(printed.substr(printed.size() - 2), "\033E") << "the reset ends the stream";
  EXPECT_NE(printed.find("page one\r\n"), std::string::npos);
}

// Escape at the reinsert prompt, or the end of redirected input there:
// the job says what it did not print, and still resets the printer.
TEST_F(JobTest, AbandonedJobSaysSoAndStillResetsThePrinter) {
  dir.write("notes.txt", "page one\r\n");
  keys = {'x', key::f1, key::escape};
  const TestMachine& t = run("notes.txt /S");
  EXPECT_EQ(end, JobEnd::abandoned);
  EXPECT_EQ(t.display.transcript, kBanner + kAnalysis + "\a\r\nPrinting abandoned: the second pass was not printed\r\n")
      << "only the reinsert prompt's beep";
  const std::string printed = dir.read("port1");
  EXPECT_EQ(printed.substr(printed.size() - 3), "\x0C\033E");
}

// The disk is full from the first byte on.
TEST_F(JobTest, FailedWriteStopsTheRunWithTheReport) {
  dir.write("notes.txt", "page one\r\n");
  lines = {"out.prn"};
  keys = {13};
  arrange = [](TestMachine& t) { t.system.limitWrites(0, ENOSPC, "out.prn"); };
  const TestMachine& t = run("notes.txt /A /X");
  EXPECT_EQ(end, JobEnd::errorReport);
  EXPECT_EQ(t.display.transcript, kBanner + "\r\nEnter alternate output file: out.prn\r\n\r\n" + kAnalysis +
                                      "\r\n*** Error ***\r\n\aError number 61 \r\nThe disk under out.prn is full\r\n" +
                                      kExitNotice);
  EXPECT_EQ(dir.read("out.prn"), "");
}

TEST_F(JobTest, PrinterOutOfPaperIsNamed) {
  dir.write("notes.txt", "page one\r\n");
  keys = {13};
  arrange = [](TestMachine& t) { t.system.limitWrites(0, ENOSPC, "port1"); };
  const TestMachine& t = run("notes.txt");
  EXPECT_EQ(end, JobEnd::errorReport);
  EXPECT_EQ(t.display.transcript, kBanner + kAnalysis + "\r\n*** Error ***\r\n\aOut of paper\r\nLPT1 (" +
                                      dir.file("port1") + ") reports no paper\r\n" + kExitNotice);
}

// What the printer port, the disk or the input can fail with while the job
// runs, each reported by its own message, with nothing after the report.
TEST_F(JobTest, FaultsDuringTheJobAreReported) {
  const std::string report = "\r\n*** Error ***\r\n\a";
  const std::string port = "LPT1 (" + dir.file("port1") + ")";
  const struct {
    const char* what;
    Call call;
    int err;
    const char* pathEnd;
    int after;
    std::string tail;
  } cases[] = {
      // A job this small goes out in one write, after the printer reset.
      {"port times out", Call::write, ETIMEDOUT, "port1", 0,
       kAnalysis + report + "Device timed out\r\n" + port + " did not take the data in time\r\n"},
      {"port fault", Call::write, EIO, "port1", 0,
       kAnalysis + report + "Device Fault\r\n" + port + " reports a fault\r\n"},
      {"port will not open", Call::open, ETIMEDOUT, "port1", 0,
       kAnalysis + report + "Device timed out\r\n" + port + " did not answer in time\r\n"},
      // The first read comes before the scale and the box: it tells a text
      // from an empty or binary file.
      {"analysis read", Call::read, EIO, "notes.txt", 0,
       "\r\n" + report + "Error number 57 \r\nReading notes.txt failed: Input/output error\r\n"},
      {"analysis length", Call::statOpen, EIO, "notes.txt", 0,
       "\r\n" + report + "Error number 57 \r\nCannot look at notes.txt: Input/output error\r\n"},
      {"read while printing", Call::read, EIO, "notes.txt", 1,
       kAnalysis + report + "Error number 57 \r\nReading notes.txt failed: Input/output error\r\n"},
      // A close that fails can be a write the disk held back: it comes
      // before the completion message, which then never shows.
      {"printer close", Call::close, EIO, "port1", 0,
       kAnalysis + report + "Device Fault\r\n" + port + " reports a fault\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("notes.txt", "page one\r\n");
    dir.write("port1", "");
    keys = {13};
    arrange = [&c](TestMachine& t) { t.system.fail(c.call, c.err, c.pathEnd, c.after); };
    const TestMachine& t = run("notes.txt /X");
    EXPECT_EQ(end, JobEnd::errorReport);
    EXPECT_EQ(t.display.transcript, kBanner + c.tail + kExitNotice);
    EXPECT_EQ(dir.read("notes.txt"), "page one\r\n");
  }
}

// The input changes between the analysis and the printing: here, right
// before the printer port opens.
// The print run reads the file the analysis opened: a name removed or
// taken over by another file before the printing changes nothing.
TEST_F(JobTest, InputRemovedOrReplacedBeforeThePrintingPrintsTheAnalysedFile) {
  const std::string text = "page one\r\n";
  const struct {
    const char* what;
    std::function<void(TempDir&)> change;
  } cases[] = {
      {"removed", [](TempDir& d) { std::filesystem::remove(d.file("notes.txt")); }},
      {"replaced by a shorter file",
       [](TempDir& d) {
         d.write("other.txt", "PAGE 1\r\n");
         std::filesystem::rename(d.file("other.txt"), d.file("notes.txt"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("notes.txt", text);
    keys = {13};
    arrange = [this, &c](TestMachine& t) {
      t.system.beforeCall = [this, &c](Call call, const std::string& path) {
        if (call == Call::open && path.ends_with("port1")) c.change(dir);
      };
    };
    const TestMachine& t = run("notes.txt /X");
    EXPECT_EQ(end, JobEnd::completed);
    EXPECT_EQ(t.display.transcript, kBanner + kAnalysis + "\r\nPrinting completed\r\n");
    const std::string printed = dir.read("port1");
    EXPECT_NE(printed.find("\x1B&a0r95Cpage one\r\n\x0C"), std::string::npos);
    EXPECT_EQ(printed.find("PAGE 1"), std::string::npos);
  }
  EXPECT_FALSE(dir.exists("other.txt"));
}

TEST_F(JobTest, MissingPrinterPortIsAnUnavailableDevice) {
  dir.write("notes.txt", "page one\r\n");
  test = std::make_unique<TestMachine>("notes.txt", DeviceMap{dir.file("no-such-port"), ""});
  test->keyboard.keys = {13};
  EXPECT_EQ(runJob(test->machine), JobEnd::errorReport);
  EXPECT_EQ(test->display.transcript, kBanner + kAnalysis +
                                          "\r\n*** Error ***\r\n\aError number 68 \r\nNo printer port LPT1 (" +
                                          dir.file("no-such-port") +
                                          ") and no default print queue: answer /A with a file or lp:NAME, or set "
                                          "FOLIX_LPT1\r\n" +
                                          kExitNotice);
  EXPECT_FALSE(dir.exists("no-such-port"));
}

// The printer stream goes out 64 KiB at a time, before the reinsert prompt
// and at the end: a write that fails there ends the job with the error
// report, like any failed write, and never with "Printing completed".
TEST_F(JobTest, FailedFlushIsReportedLikeAFailedWrite) {
  const std::string page = "page one\r\n";
  std::string longText;  // 512 pages of 66 lines of 78 characters
  for (int line = 0; line < 512 * 66; ++line) longText += std::string(78, 'b') + "\r\n";
  const struct {
    const char* what;
    const std::string& text;
    const char* tail;
    int failingWrite;  // 1 for the first write on the port
    int error;
    const char* message;
    const char* cause;    // after the port's name
    int writes;           // on the port, the failed one included
    std::size_t printed;  // bytes that reached the port
  } cases[] = {
      {"the end of a duplex job", page, "notes.txt /X", 1, EIO, "Device Fault", " reports a fault", 1, 0},
      {"before the reinsert prompt", page, "notes.txt", 1, ETIMEDOUT, "Device timed out",
       " did not take the data in time", 1, 0},
      {"the end of the second pass", page, "notes.txt", 2, ENOSPC, "Out of paper", " reports no paper", 2, 0},
      // 512 pages of 5,280 bytes: the third full buffer is lost.
      {"a full buffer", longText, "notes.txt /X", 3, EIO, "Device Fault", " reports a fault", 3, 2 * 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("notes.txt", c.text);
    dir.write("port1", "");
    test = std::make_unique<TestMachine>(c.tail, DeviceMap{dir.file("port1"), dir.file("port2")});
    test->keyboard.keys = {key::enter, 'k'};
    test->system.fail(testing::Call::write, c.error, "port1", c.failingWrite - 1);
    EXPECT_EQ(runJob(test->machine), JobEnd::errorReport);
    const std::string& transcript = test->display.transcript;
    const std::string report = std::string("\r\n*** Error ***\r\n\a") + c.message + "\r\nLPT1 (" + dir.file("port1") +
                               ")" + c.cause + "\r\n" + kExitNotice;
    ASSERT_GE(transcript.size(), report.size());
    EXPECT_EQ(transcript.substr(transcript.size() - report.size()), report);
    EXPECT_EQ(transcript.find("Printing completed"), std::string::npos);
    EXPECT_EQ(test->system.calls(testing::Call::write), c.writes);
    const std::string printed = dir.read("port1");
    if (c.failingWrite == 2) {
      // The first pass reached the printer: one side, ended by its form feed.
      EXPECT_EQ(printed.substr(printed.size() - page.size() - 1), page + "\f");
    } else {
      EXPECT_EQ(printed.size(), c.printed);
    }
    bool prompted = false;
    for (const auto& w : test->display.cellWrites) prompted = prompted || w.text == "Reinsert paper & press Enter";
    EXPECT_EQ(prompted, c.failingWrite == 2) << "the prompt comes only once the first pass has gone out";
  }
}

// One write call per 64 KiB of the stream, and one for what is left at the
// end; without duplex one more before the reinsert prompt.
TEST_F(JobTest, PrinterStreamGoesOutIn64KiBWrites) {
  std::string text;
  for (int line = 0; line < 512 * 66; ++line) text += std::string(78, 'b') + "\r\n";
  dir.write("notes.txt", text);
  for (const char* tail : {"notes.txt /X /P", "notes.txt /P"}) {
    SCOPED_TRACE(tail);
    dir.write("port1", "");
    keys = {key::enter};
    const TestMachine& t = run(tail);
    EXPECT_EQ(end, JobEnd::completed);
    const auto size = static_cast<int>(dir.read("port1").size());
    ASSERT_GT(size, 512 * 66 * 80);
    const int fullBuffers = size / 65536;
    const bool duplex = std::string(tail).find("/X") != std::string::npos;
    if (duplex) {
      EXPECT_EQ(t.system.calls(testing::Call::write), fullBuffers + 1);
    } else {
      EXPECT_GE(t.system.calls(testing::Call::write), fullBuffers + 1);
      EXPECT_LE(t.system.calls(testing::Call::write), fullBuffers + 2);
    }
  }
}

TEST(ExitStatus, ZeroForAJobThatEndedAsAskedOneOtherwise) {
  const struct {
    JobEnd end;
    int status;
  } cases[] = {
      {JobEnd::completed, 0},       {JobEnd::sheetReport, 0}, {JobEnd::help, 0},
      {JobEnd::version, 0},         {JobEnd::emptyName, 0},   {JobEnd::inputMissing, 1},
      {JobEnd::sameNameRefused, 1}, {JobEnd::errorReport, 1}, {JobEnd::abandoned, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(exitStatus(c.end), c.status) << static_cast<int>(c.end);
}

TEST_F(JobTest, NoFreeDescriptorIsReportedAs67NotAsAMissingFile) {
  dir.write("notes.txt", "page one\r\n");
  for (const int error : {EMFILE, ENFILE}) {
    test = std::make_unique<TestMachine>("notes.txt /X", DeviceMap{dir.file("port1"), dir.file("port2")});
    test->system.fail(testing::Call::open, error, "notes.txt");
    test->keyboard.keys = {'k'};
    EXPECT_EQ(runJob(test->machine), JobEnd::errorReport);
    EXPECT_EQ(test->display.transcript, kBanner +
                                            "\r\n\r\n*** Error ***\r\n\aError number 67 \r\n"
                                            "No file descriptor is free to open notes.txt\r\n" +
                                            kExitNotice)
        << error;
  }
}

}  // namespace
}  // namespace folix
