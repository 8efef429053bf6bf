// The binary with its output going to a pipe or a file: a plain transcript,
// and no wait that input at its end could leave hanging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "expected_stream.h"
#include "run_binary.h"
#include "support/temp_dir.h"
#include "transcript.h"

namespace folix::testing {
namespace {

// Five pages, the first four ended by form feeds: a booklet of eight pages.
const std::string kPages[] = {"first page\r\n", "second\r\npage\r\n", "third\r\n", "fourth\r\n", "fifth\r\n"};
const std::string kNotes = kPages[0] + "\f" + kPages[1] + "\f" + kPages[2] + "\f" + kPages[3] + "\f" + kPages[4];

std::string duplexBooklet() {
  auto page = [](int p) { return p > 5 ? std::nullopt : std::optional<std::string>(kPages[p - 1]); };
  std::string stream = expectedSetUp(true, false, false);
  for (const auto& [left, right] : expectedSides(8, true)) stream += expectedSide(page(left), page(right));
  return stream + std::string{'\x1B', 'E'};
}

// How standard input reaches the program.
enum class Input { text, devNull, closed };

const char* inputName(Input input) {
  switch (input) {
    case Input::text: return "a file";
    case Input::devNull: return "/dev/null";
    case Input::closed: return "closed";
  }
  return "?";
}

// Runs folix in folder with its standard output and error in a regular file
// (or closed) and the input as asked; killed after a bounded wait, so a hang
// fails.
BinaryRun runToFile(const std::vector<std::string>& args, Input input, const std::string& text,
                    const std::string& folder, bool outputClosed = false) {
  BinaryRun run;
  TempDir files;
  const std::string inputPath = files.write("input", text);
  const std::string outputPath = files.file("transcript");
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::close(0);
    if (input == Input::text && ::open(inputPath.c_str(), O_RDONLY) != 0) ::_exit(127);
    if (input == Input::devNull && ::open("/dev/null", O_RDONLY) != 0) ::_exit(127);
    if (outputClosed) {
      ::close(1);
      ::close(2);
    } else {
      const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(127);
      ::close(out);
    }
    std::vector<std::string> copies = {FOLIX_BINARY};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      run.timedOut = true;
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!run.timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (!outputClosed) run.output = files.read("transcript");
  return run;
}

bool pathExists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0;
}

// An empty answer at the alternate prompt leaves the first printer port;
// on a machine that has one these jobs would go to the printer.
bool hasPrinterPort() { return pathExists("/dev/lp0") || pathExists("/dev/usb/lp0"); }

std::string controlBytesIn(const std::string& transcript) {
  std::string found;
  for (char c : transcript) {
    if (c == '\x1B') found += "ESC ";
    if (c == '\r') found += "CR ";
    if (c == '\a') found += "BEL ";
  }
  return found;
}

class Redirected : public ::testing::Test {
 protected:
  Redirected() { dir.write("notes.txt", kNotes); }
  TempDir dir;
};

// Sound on, so that every beep the job would give on a screen has its place.
TEST_F(Redirected, TranscriptIsPlainLinesInAPipeAndInAFile) {
  const struct {
    const char* job;
    std::vector<std::string> args;
    std::string input;
    std::string transcript;
    int exitCode;
  } cases[] = {
      {"completed job",
       {"notes.txt", "/A", "/X", "/S"},
       "out.prn\n",
       kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + printingLine(4) + "\nPrinting completed\n",
       0},
      {"name prompt and sheet count",
       {"/S", "/C"},
       "notes.txt\n",
       kBanner + "Enter file name to print: notes.txt\n\n" + kAnalysis + "\nYou will need 2 sheets of paper.\n",
       0},
      {"error report",
       {"notes.txt", "/A", "/S"},
       "nofolder/out.prn\nk",
       kBanner + "\nEnter alternate output file: nofolder/out.prn\n\n" + kAnalysis +
           errorReport("Error number 76 \nThere is no folder nofolder"),
       1},
      {"help", {"/H"}, "", kBanner + kHelp, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    const BinaryRun piped = runFolix(c.args, c.input, dir.path(), 10);
    EXPECT_EQ(piped.exitCode, c.exitCode);
    EXPECT_EQ(piped.output, c.transcript);
    EXPECT_EQ(controlBytesIn(piped.output), "");

    const BinaryRun filed = runToFile(c.args, Input::text, c.input, dir.path());
    EXPECT_EQ(filed.exitCode, c.exitCode);
    EXPECT_EQ(filed.output, c.transcript);
    EXPECT_EQ(controlBytesIn(filed.output), "");
  }
}

TEST_F(Redirected, InputAtItsEndEndsEveryWait) {
  const bool printerPort = hasPrinterPort();
  const struct {
    const char* wait;
    std::vector<std::string> args;
    std::string transcript;
    bool opensThePrinterPort;
    int exitCode;
  } cases[] = {
      {"name prompt: an empty name ends the job", {"/X"}, kBanner + "Enter file name to print: \n\n", false, 0},
      {"alternate prompt: the empty answer keeps the missing port, whose report ends",
       {"notes.txt", "/A", "/X"},
       kBanner + "\nEnter alternate output file: \n\n" + kAnalysis + errorReport(kNoPrinterReport),
       true,
       1},
      {"error report without a prompt before it",
       {"notes.txt", "/X"},
       kBanner + kAnalysis + errorReport(kNoPrinterReport),
       true,
       1},
  };
  for (const auto& c : cases) {
    if (c.opensThePrinterPort && printerPort) continue;
    for (Input input : {Input::text, Input::devNull, Input::closed}) {
      SCOPED_TRACE(std::string(c.wait) + ", input " + inputName(input));
      const BinaryRun run = runToFile(c.args, input, "", dir.path());
      EXPECT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, c.exitCode);
      EXPECT_EQ(run.output, c.transcript);
    }
    SCOPED_TRACE(std::string(c.wait) + ", an empty pipe");
    const BinaryRun piped = runFolix(c.args, "", dir.path(), 10);
    EXPECT_FALSE(piped.timedOut);
    EXPECT_EQ(piped.exitCode, c.exitCode);
    EXPECT_EQ(piped.output, c.transcript);
  }
  if (printerPort) GTEST_SKIP() << "this machine has a printer port; the jobs that would print to it were left out";
}

// A closed descriptor is the first one an open hands out: the input text
// must not take the place of the screen.
TEST_F(Redirected, ClosedStandardOutputLeavesTheTextAlone) {
  const BinaryRun noScreen = runToFile({"notes.txt", "/A", "/X"}, Input::text, "out.prn\n", dir.path(), true);
  EXPECT_EQ(noScreen.exitCode, 0);
  EXPECT_EQ(dir.read("notes.txt"), kNotes) << "the analysis display went into the text";
  EXPECT_EQ(dir.read("out.prn"), duplexBooklet());
}

}  // namespace
}  // namespace folix::testing
