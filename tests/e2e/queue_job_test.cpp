// Whole jobs through the binary to print queues of a private CUPS
// scheduler; the capture backend keeps each job's bytes.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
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

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kCanceled = 7;
constexpr int kCompleted = 9;

const std::string kReset = "\033E";

// A complete two-pass job is two complete streams: each pass has the set-up
// and ends with the reset.
std::string firstPassJob() {
  const auto sides = expectedSides(8, false);
  return expectedSetUp(false, false, false) + sidesOf({sides[0], sides[1]}) + kReset;
}
std::string secondPassJob() {
  const auto sides = expectedSides(8, false);
  return expectedSetUp(false, false, false) + sidesOf({sides[2], sides[3]}) + kReset;
}
std::string duplexJob() { return expectedSetUp(true, false, false) + sidesOf(expectedSides(8, true)) + kReset; }

// How a redirected run ends once the booklet has printed: the status row as
// the run left it, then the completion.
const std::string kTwoPassEnd = kReinsertLine + printingLine(2) + "\nPrinting completed\n";
const std::string kDuplexEnd = printingLine(4) + "\nPrinting completed\n";

std::string prompted(const std::string& answer) {
  return kBanner + "\nEnter alternate output file: " + answer + "\n\n" + kAnalysis;
}

// The binary inherits the environment, which reaches the private server only.
class QueueJob : public PrivateSchedulerTest {
 protected:
  void SetUp() override {
    PrivateSchedulerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir.write("notes.txt", fivePageText());
  }

  TempDir dir;
};

TEST_F(QueueJob, EachPassIsAJobOfItsOwnAndDuplexIsOne) {
  BinaryRun run = runFolix({"notes.txt", "/A"}, "lp:booklet\n\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, prompted("lp:booklet") + kTwoPassEnd);
  EXPECT_EQ(server->jobBytes("booklet", 1), firstPassJob());
  EXPECT_EQ(server->jobBytes("booklet", 2), secondPassJob());
  EXPECT_EQ(server->jobState(1), kCompleted);
  EXPECT_EQ(server->jobState(2), kCompleted);

  run = runFolix({"notes.txt", "/A", "/X"}, "LP:Booklet\n", dir.path());
  EXPECT_EQ(run.output, prompted("LP:Booklet") + kDuplexEnd);
  EXPECT_EQ(server->jobBytes("booklet", 3), duplexJob());
  EXPECT_EQ(server->capturedJobs("booklet"), 3);

  // The same booklet saved to a file is both passes back to back, with one
  // set-up: what `lp -o raw` would print with no pause between them.
  run = runFolix({"notes.txt", "/A"}, "out.prn\n\n", dir.path());
  const auto sides = expectedSides(8, false);
  EXPECT_EQ(dir.read("out.prn"), expectedSetUp(false, false, false) + sidesOf(sides) + kReset);
}

TEST_F(QueueJob, TheReinsertPromptWaitsForTheFirstJobToPrint) {
  // Enter is typed at once; the second job may start only once the first
  // has completed.
  server->setMode("booklet", BackendMode::wait);
  FolixProcess folix({"notes.txt", "/A"}, dir.path());
  ASSERT_TRUE(folix.started());
  folix.type("lp:booklet\n\n");
  ASSERT_TRUE(server->backendStarted("booklet", 1));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(folix.running());
  EXPECT_EQ(server->jobState(2), 0) << "a second job before the first printed";
  server->release("booklet");
  const BinaryRun run = folix.finish(30);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, prompted("lp:booklet") + kTwoPassEnd);
  EXPECT_EQ(server->jobBytes("booklet", 1), firstPassJob());
  EXPECT_EQ(server->jobBytes("booklet", 2), secondPassJob());

  // Escape at the prompt (here the end of the input) sends no second job.
  const BinaryRun abandoned = runFolix({"notes.txt", "/A"}, "lp:booklet\n", dir.path());
  EXPECT_EQ(abandoned.output, prompted("lp:booklet") + kReinsertLine + kReinsertLine +
                                  "\nPrinting abandoned: the second pass was not printed\n");
  EXPECT_EQ(abandoned.exitCode, 1);
  EXPECT_EQ(server->jobBytes("booklet", 3), firstPassJob());
  EXPECT_EQ(server->jobState(4), 0);
  EXPECT_EQ(server->capturedJobs("booklet"), 3);
}

TEST_F(QueueJob, FailuresEndInTheErrorReportWithTheQueuesReason) {
  ASSERT_TRUE(server->addQueue("closed"));
  ASSERT_TRUE(server->reject("closed", "Toner ordered"));
  ASSERT_TRUE(server->addQueue("jammed"));
  ASSERT_TRUE(server->disable("jammed", "jammed"));
  ASSERT_TRUE(server->addQueue("postscript", "MFG:Test;MDL:PS;CMD:POSTSCRIPT;"));
  ASSERT_TRUE(server->addQueue("broken"));
  server->setMode("broken", BackendMode::fail);
  ASSERT_TRUE(server->addQueue("empty"));
  server->setMode("empty", BackendMode::outOfPaper);

  const struct {
    const char* answer;
    const char* message;
    const char* reason;
    bool sent;  // the booklet went out before the failure
  } cases[] = {
      {"lp:nosuch", "Error number 68 ", "No print queue named nosuch", false},
      {"lp:", "Error number 68 ", "No default print queue", false},
      {"lp:closed", "Error number 68 ", "Queue closed is not accepting jobs: Toner ordered", false},
      {"lp:jammed", "Device Fault", "Queue jammed is stopped: jammed", false},
      {"lp:postscript", "Error number 68 ",
       "Queue postscript does not take PCL: Test Printer has MFG:Test;MDL:PS;CMD:POSTSCRIPT;", false},
      {"lp:broken", "Device Fault", "Job broken-1 was aborted: Fuser failure", true},
      {"lp:empty", "Out of paper", "Queue empty is out of paper: Tray 1 empty", true},
  };
  for (const auto& c : cases) {
    const BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, std::string(c.answer) + "\n", dir.path());
    EXPECT_FALSE(run.timedOut) << c.answer;
    EXPECT_EQ(run.exitCode, 1) << c.answer;
    EXPECT_EQ(run.output, prompted(c.answer) + (c.sent ? printingLine(4) : "") +
                              errorReport(std::string(c.message) + "\n" + c.reason))
        << c.answer;
  }
  for (const char* queue : {"closed", "jammed", "postscript", "broken", "empty"}) {
    EXPECT_EQ(server->capturedJobs(queue), 0) << queue;
  }
  // The job that met no paper is canceled, not left to print some day.
  EXPECT_TRUE(server->waitForJobState(2, kCanceled));
}

TEST_F(QueueJob, ASilentOrMissingServerIsReportedWithinTenSeconds) {
  server->freeze();
  auto start = Clock::now();
  BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, "lp:booklet\n", dir.path(), 30);
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, prompted("lp:booklet") +
                            errorReport("Device timed out\nCUPS server " + server->socket() + " did not answer"));
  server->thaw();

  server->stop();
  start = Clock::now();
  run = runFolix({"notes.txt", "/A", "/X"}, "lp:booklet\n", dir.path(), 30);
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_EQ(run.output.rfind(
                prompted("lp:booklet") + "\n*** Error ***\nError number 68 \nNo CUPS server " + server->socket(), 0),
            0u)
      << run.output;
  EXPECT_EQ(run.output.find("Printing completed"), std::string::npos);
  EXPECT_EQ(run.exitCode, 1);
}

TEST_F(QueueJob, PortsCanBeBoundToQueuesOrDevices) {
  ASSERT_TRUE(server->addQueue("second"));
  // LPT1 bound to a queue; /2 takes LPT2's binding.
  env.set("FOLIX_LPT1", "lp:booklet");
  env.set("FOLIX_LPT2", "lp:second");
  BinaryRun run = runFolix({"notes.txt", "/X"}, "", dir.path());
  EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
  EXPECT_EQ(server->jobBytes("booklet", 1), duplexJob());
  run = runFolix({"notes.txt", "/X", "/2"}, "", dir.path());
  EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
  EXPECT_EQ(server->jobBytes("second", 2), duplexJob());

  // Bound to a device path: the port is that device (here a pseudo-terminal
  // in raw mode, whose other side keeps the bytes); a plain file is no
  // device, as under the machine's own port names.
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  env.set("FOLIX_LPT1", ::ttyname(slave));
  run = runFolix({"notes.txt", "/X"}, "", dir.path());
  EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
  std::string received;
  char chunk[4096];
  // Everything was written before folix ended; what is there is all.
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;) received.append(chunk, static_cast<std::size_t>(n));
  EXPECT_EQ(received, duplexJob());
  ::close(slave);
  ::close(master);
  env.set("FOLIX_LPT1", dir.write("port.prn", ""));
  run = runFolix({"notes.txt", "/X"}, "", dir.path());
  EXPECT_EQ(run.output,
            kBanner + kAnalysis +
                errorReport("Error number 68 \nLPT1 (" + dir.file("port.prn") + ") is not a printer device"));
  EXPECT_EQ(dir.read("port.prn"), "");
  env.set("FOLIX_LPT1", dir.file("notes.txt"));
  run = runFolix({"notes.txt", "/A", "/X"}, "\n", dir.path());
  EXPECT_EQ(run.output,
            kBanner + "\nEnter alternate output file: \nSorry - Can't make INPUT and OUTPUT filenames the same.\n");
  EXPECT_EQ(dir.read("notes.txt"), fivePageText());
  EXPECT_EQ(server->capturedJobs("booklet") + server->capturedJobs("second"), 2);
}

TEST_F(QueueJob, Lpt1WithoutAPortDeviceIsTheDefaultQueue) {
  if (::access("/dev/lp0", F_OK) == 0 || ::access("/dev/usb/lp0", F_OK) == 0) {
    GTEST_SKIP() << "this machine has a printer port";
  }
  // No default yet: LPT1 is the missing port, as before.
  BinaryRun run = runFolix({"notes.txt", "/X"}, "", dir.path());
  EXPECT_EQ(run.output, kBanner + kAnalysis + errorReport(kNoPrinterReport));
  ASSERT_TRUE(server->setDefault("booklet"));
  run = runFolix({"notes.txt", "/X"}, "", dir.path());
  EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
  EXPECT_EQ(server->jobBytes("booklet", 1), duplexJob());
  // LPDEST comes before the server's default, as for lp.
  ASSERT_TRUE(server->addQueue("mine"));
  env.set("LPDEST", "mine");
  run = runFolix({"notes.txt", "/X"}, "", dir.path());
  EXPECT_EQ(run.output, kBanner + kAnalysis + kDuplexEnd);
  EXPECT_EQ(server->jobBytes("mine", 2), duplexJob());
}

TEST_F(QueueJob, EndingSignalsCancelTheOpenJob) {
  server->setMode("booklet", BackendMode::wait);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    const int id = sig == SIGINT ? 1 : sig == SIGTERM ? 2 : 3;
    FolixProcess folix({"notes.txt", "/A", "/X"}, dir.path());
    ASSERT_TRUE(folix.started());
    folix.type("lp:booklet\n");
    ASSERT_TRUE(server->backendStarted("booklet", id)) << sig;
    ::kill(folix.pid(), sig);
    const BinaryRun run = folix.finish(15);
    EXPECT_EQ(run.signal, sig);
    EXPECT_TRUE(server->waitForJobState(id, kCanceled)) << "job " << id;
    EXPECT_EQ(run.output.find("Printing completed"), std::string::npos);
  }
  EXPECT_EQ(server->capturedJobs("booklet"), 0);
}

}  // namespace
}  // namespace folix::testing
