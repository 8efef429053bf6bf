// The program as a Unix command: the text from standard input or a pipe,
// the output named on the command line, long options, the configuration
// file, and the words it refuses.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "expected_stream.h"
#include "five_pages.h"
#include "run_binary.h"
#include "support/cups_server.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "transcript.h"

namespace folix::testing {
namespace {

const std::string kReset = "\033E";
std::string duplexBooklet() { return expectedSetUp(true, false, false) + sidesOf(expectedSides(8, true)) + kReset; }
std::string firstPassAndReset() {
  const auto sides = expectedSides(8, false);
  return expectedSetUp(false, false, false) + sidesOf({sides[0], sides[1]}) + kReset;
}

const std::string kDuplexEnd = printingLine(4) + "\nPrinting completed\n";
const std::string kNoTerminal = "folix: no terminal to answer: the text comes from standard input\n";

class UnixCommand : public ::testing::Test {
 protected:
  UnixCommand() { dir.write("notes.txt", fivePageText()); }

  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TempDir dir;
  ScopedEnvironment env;
};

// ---------------------------------------------------------------------------
// The text from standard input.

TEST_F(UnixCommand, StandardInputPrintsAsAFileDoes) {
  for (const char* name : {"-", "/dev/stdin", "/proc/self/fd/0"}) {
    SCOPED_TRACE(name);
    const BinaryRun run = runFolix({name, "-o", "out.prn", "/X"}, fivePageText(), dir.path(), 20);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
    EXPECT_EQ(dir.read("out.prn"), duplexBooklet());
    // The copy is a file no name reaches: nothing is left behind.
    EXPECT_EQ(listing(), (std::set<std::string>{"notes.txt", "out.prn"}));
  }
}

// A reprint of sheet 2 alone; a sheet the booklet lacks is refused before
// any output is made.
TEST_F(UnixCommand, SheetsReprintsOnlyTheSheetsListed) {
  const auto sides = expectedSides(8, true);
  BinaryRun run = runFolix({"notes.txt", "-o", "out.prn", "/X", "--sheets=2"}, "", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(true, false, false) + sidesOf({sides[2], sides[3]}) + kReset);
  std::filesystem::remove(dir.path() + "/out.prn");
  run = runFolix({"notes.txt", "-o", "out.prn", "/X", "--sheets=1,3"}, "", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, kBanner + kAnalysis + "Sheet 3 is beyond the booklet's 2 sheets: nothing printed\n");
  EXPECT_EQ(listing(), (std::set<std::string>{"notes.txt"}));
}

// More than a pipe holds, in a temporary folder of the user's choice.
TEST_F(UnixCommand, ALongTextComesWhole) {
  const std::string line(79, 'x');
  std::string text;
  for (int page = 0; page < 100; ++page) {
    for (int row = 0; row < 60; ++row) text += line + "\r\n";
    text += "\f";
  }
  std::filesystem::create_directory(dir.file("tmp"));
  env.set("TMPDIR", dir.file("tmp"));
  const BinaryRun run = runFolix({"-", "/C"}, text, dir.path(), 20);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + kAnalysis + "\nYou will need 25 sheets of paper.\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
}

TEST_F(UnixCommand, TheHeaderNamesStandardInputOrTheTitle) {
  BinaryRun run = runFolix({"-", "/F", "/X", "-o", "out.prn"}, "text\r\n", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(dir.read("out.prn").find("(standard input)"), std::string::npos);
  run = runFolix({"--title=Minutes of May", "/F", "/X", "-o", "out.prn", "-"}, "text\r\n", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 0);
  const std::string titled = dir.read("out.prn");
  EXPECT_NE(titled.find("Minutes of May"), std::string::npos);
  EXPECT_EQ(titled.find("(standard input)"), std::string::npos);
  // A file's title replaces its name.
  run = runFolix({"notes.txt", "/F", "/X", "-o", "out.prn", "--title", "Notes"}, "", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir.read("out.prn").find("notes.txt"), std::string::npos);
  EXPECT_NE(dir.read("out.prn").find("Notes"), std::string::npos);
}

// Without a terminal (the runs here have none) a prompt is met as the end
// of input is, and standard error (here the same pipe) says why.
TEST_F(UnixCommand, WithoutATerminalAPromptIsMetAsTheEndOfInput) {
  const BinaryRun run = runFolix({"-", "-o", "out.prn"}, fivePageText(), dir.path(), 20);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, kBanner + kAnalysis + kReinsertLine + kNoTerminal + kReinsertLine +
                            "\nPrinting abandoned: the second pass was not printed\n");
  EXPECT_EQ(dir.read("out.prn"), firstPassAndReset());
}

// A named pipe is read as it comes, once a program writes to it; one that
// no program opens is given up.
TEST_F(UnixCommand, ANamedPipeIsReadOnceItsWriterComes) {
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(dir.file("pipe"), std::ios::binary) << fivePageText();
  });
  const BinaryRun run = runFolix({"pipe", "-o", "out.prn", "/X"}, "", dir.path(), 20);
  writer.join();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
  EXPECT_EQ(dir.read("out.prn"), duplexBooklet());

  const BinaryRun waited = runFolix({"pipe", "/C"}, "", dir.path(), 30);
  EXPECT_EQ(waited.exitCode, 1);
  EXPECT_EQ(waited.output, kBanner + errorReport("Device timed out\nNo program wrote to pipe within 10 seconds"));
}

// ---------------------------------------------------------------------------
// The output on the command line.

TEST_F(UnixCommand, TheOutputOnTheCommandLineAsksNothing) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"notes.txt", "/X", "-o", "out.prn"},
           {"notes.txt", "/X", "-oout.prn"},
           {"--output=out.prn", "--duplex", "notes.txt"},
           {"--output", "out.prn", "/A", "/X", "notes.txt"},
       }) {
    SCOPED_TRACE(args[1] + " " + args[2]);
    std::filesystem::remove(dir.file("out.prn"));
    const BinaryRun run = runFolix(args, "", dir.path(), 20);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
    EXPECT_EQ(dir.read("out.prn"), duplexBooklet());
  }
  // The /A answer's rules: the input itself is refused, whatever the path
  // (another spelling is another file).
  const BinaryRun same = runFolix({"notes.txt", "-o", "./notes.txt"}, "", dir.path(), 20);
  EXPECT_EQ(same.exitCode, 1);
  EXPECT_EQ(same.output, kBanner + "Sorry - Can't make INPUT and OUTPUT filenames the same.\n");
  EXPECT_EQ(dir.read("notes.txt"), fivePageText());
}

// ---------------------------------------------------------------------------
// Words that cannot be read.

TEST_F(UnixCommand, UnknownOptionsAndASecondNameAreRefusedBeforeAnyPrompt) {
  dir.write("other.txt", "other\r\n");
  const std::set<std::string> before = listing();
  const struct {
    std::vector<std::string> args;
    const char* refusal;
  } cases[] = {
      {{"notes.txt", "/Q"}, "Unknown option /Q"},
      {{"notes.txt", "/A", "-o", "out.prn", "/Q"}, "Unknown option /Q"},
      {{"--foo", "notes.txt"}, "Unknown option --foo"},
      {{"notes.txt", "-x"}, "Unknown option -x"},
      {{"notes.txt", "other.txt"}, "Two file names: notes.txt, other.txt"},
      {{"--s", "notes.txt"}, "Option --s is ambiguous: --sections, --sound, --second-pass, --sheets"},
      {{"notes.txt", "--sections=lots"}, "Option --sections wants a number of sheets (1 to 32), not 'lots'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    const BinaryRun run = runFolix(c.args, "out.prn\n\n", dir.path(), 20);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, kBanner + c.refusal + "\nfolix --help lists the options\n");
    EXPECT_EQ(listing(), before);
  }
}

// ---------------------------------------------------------------------------
// The configuration file.

TEST_F(UnixCommand, TheConfigurationFileSetsWhatTheCommandLineDoesNot) {
  const std::string conf = dir.write("my.conf", "# my printer\noutput = out.prn\nduplex = yes\n");
  env.set("FOLIX_CONFIG", conf);
  BinaryRun run = runFolix({"notes.txt"}, "", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
  EXPECT_EQ(dir.read("out.prn"), duplexBooklet());

  // The command line wins: /A asks, --no-duplex prints two passes.
  run = runFolix({"notes.txt", "/A", "--no-duplex"}, "two.prn\n", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: two.prn\n\n" + kAnalysis + kReinsertLine +
                            kReinsertLine + "\nPrinting abandoned: the second pass was not printed\n");
  EXPECT_EQ(dir.read("two.prn"), firstPassAndReset());

  // --no-config reads none.
  run = runFolix({"notes.txt", "--no-config", "/C"}, "", dir.path(), 20);
  EXPECT_EQ(run.output, kBanner + kAnalysis + "\nYou will need 2 sheets of paper.\n");
}

TEST_F(UnixCommand, TheConfigurationFileIsFoundInTheConfigurationFolder) {
  std::filesystem::create_directories(dir.file("xdg/folix"));
  dir.write("xdg/folix/folix.conf", "count = yes\n");
  env.set("XDG_CONFIG_HOME", dir.file("xdg"));
  const BinaryRun run = runFolix({"notes.txt"}, "", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + kAnalysis + "\nYou will need 2 sheets of paper.\n");
}

TEST_F(UnixCommand, ALineOfTheConfigurationFileItCannotReadStopsTheRun) {
  const std::string conf = dir.write("folix.conf", "# office\nprinter = office\n\nduplx = yes\n");
  env.set("FOLIX_CONFIG", conf);
  BinaryRun run = runFolix({"notes.txt", "/C"}, "", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, "folix.conf line 4: unknown key 'duplx'\nThe file is " + conf +
                            "; its keys are the long options of folix --help\n");
  // The help and the version read none; --no-config skips it.
  run = runFolix({"--version"}, "", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 0);
  run = runFolix({"notes.txt", "/C", "--no-config"}, "", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 0);

  env.set("FOLIX_CONFIG", dir.file("missing.conf"));
  run = runFolix({"notes.txt", "/C"}, "", dir.path(), 20);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, "missing.conf: cannot be read: No such file or directory\nThe file is " +
                            dir.file("missing.conf") + "; folix --no-config reads none\n");
}

// ---------------------------------------------------------------------------
// A queue on the command line.

class UnixCommandQueue : public PrivateSchedulerTest {
 protected:
  void SetUp() override {
    PrivateSchedulerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir.write("notes.txt", fivePageText());
  }
  TempDir dir;
};

TEST_F(UnixCommandQueue, DashDAndDashPNameTheQueue) {
  int job = 0;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"notes.txt", "-d", "booklet", "/X"},
           {"notes.txt", "-P", "booklet", "/X"},
           {"notes.txt", "--printer=booklet", "--duplex", "/A"},
       }) {
    SCOPED_TRACE(args[1]);
    const BinaryRun run = runFolix(args, "", dir.path(), 30);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
    EXPECT_EQ(server->jobBytes("booklet", ++job), duplexBooklet());
  }
}

}  // namespace
}  // namespace folix::testing
