// How a job ends when something outside it acts while it runs: a second
// job on the same output, a signal while the printer stream is open, a
// printer that takes nothing more. The first job waits at the reinsert
// prompt, or on a FIFO that nobody reads, which gives the test its moment.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "expected_stream.h"
#include "run_binary.h"
#include "support/temp_dir.h"
#include "transcript.h"

namespace folix::testing {
namespace {

const std::string kReset = "\033E";

// Five pages: a simplex booklet of eight, two sides a pass.
const std::string kPages[] = {"first page\r\n", "second\r\npage\r\n", "third\r\n", "fourth\r\n", "fifth\r\n"};

std::optional<std::string> page(int p) { return p > 5 ? std::nullopt : std::optional<std::string>(kPages[p - 1]); }

std::string sides(std::size_t from, std::size_t to) {
  const auto order = expectedSides(8, false);
  std::string s;
  for (std::size_t i = from; i < to; ++i) s += expectedSide(page(order[i].first), page(order[i].second));
  return s;
}

const std::string kFirstPass = expectedSetUp(false, false, false) + sides(0, 2);
const std::string kWholeBooklet = expectedSetUp(false, false, false) + sides(0, 4) + kReset;

class Endings : public ::testing::Test {
 protected:
  Endings() {
    std::string text;
    for (int i = 0; i < 5; ++i) text += kPages[i] + (i < 4 ? "\f" : "");
    dir.write("notes.txt", text);
  }

  // Starts a two-pass job into out.prn and waits until the first pass is
  // in the file, so that the job stands at the reinsert prompt.
  bool startAndWaitAtTheReinsertPrompt() {
    first.emplace(std::vector<std::string>{"notes.txt", "/A"}, dir.path());
    if (!first->started()) return false;
    first->type("out.prn\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (dir.exists("out.prn") && dir.read("out.prn") == kFirstPass) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TempDir dir;
  std::optional<FolixProcess> first;
};

TEST_F(Endings, ASecondJobOnALockedOutputGets70AndChangesNothing) {
  ASSERT_TRUE(startAndWaitAtTheReinsertPrompt()) << first->output();

  for (const char* answer : {"out.prn", "./out.prn"}) {
    SCOPED_TRACE(answer);
    const BinaryRun second = runFolix({"notes.txt", "/A", "/X"}, std::string(answer) + "\n", dir.path(), 10);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.output, kBanner + "\nEnter alternate output file: " + answer + "\n\n" + kAnalysis +
                                 errorReport("Error number 70 \nAnother job is writing " + std::string(answer)));
    EXPECT_EQ(dir.read("out.prn"), kFirstPass) << "the first job's pages are left as they were";
  }

  first->type("\n");
  const BinaryRun run = first->finish(10);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.prn\n\n" + kAnalysis + kReinsertLine +
                            printingLine(2) + "\nPrinting completed\n");
  EXPECT_EQ(dir.read("out.prn"), kWholeBooklet);

  // Once the first job has closed it, the file is free again.
  const BinaryRun after = runFolix({"notes.txt", "/A", "/X"}, "out.prn\n", dir.path(), 10);
  EXPECT_EQ(after.exitCode, 0);
}

TEST_F(Endings, AnEndingSignalWhilePrintingResetsThePrinterFirst) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    ASSERT_TRUE(startAndWaitAtTheReinsertPrompt()) << first->output();
    first->sendSignal(sig);
    const BinaryRun run = first->finish(10);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, sig) << "the run ends by the signal, which a shell shows as 128 + " << sig;
    EXPECT_EQ(dir.read("out.prn"), kFirstPass + kReset);
    std::filesystem::remove(dir.file("out.prn"));
  }
}

TEST_F(Endings, ASignalBeforeThePrinterIsOpenSendsNothing) {
  first.emplace(std::vector<std::string>{"notes.txt", "/A"}, dir.path());
  ASSERT_TRUE(first->waitForOutputEnding("Enter alternate output file: ", 10)) << first->output();
  first->sendSignal(SIGTERM);
  const BinaryRun run = first->finish(10);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_FALSE(dir.exists("out.prn"));
}

TEST_F(Endings, AStalledPrinterDoesNotHoldTheExit) {
  // One page far longer than a pipe holds: folix blocks writing it.
  std::string longPage;
  for (int row = 0; row < 60; ++row) longPage += std::string(4000, static_cast<char>('a' + row % 26)) + "\r\n";
  dir.write("long.txt", longPage);
  ASSERT_EQ(::mkfifo(dir.file("out.fifo").c_str(), 0600), 0);
  first.emplace(std::vector<std::string>{"long.txt", "/A", "/X"}, dir.path());
  first->type("out.fifo\n");
  ASSERT_TRUE(first->waitForOutputEnding(
      kAnalysis + "60 lines cut at the edge of the half (/W wraps them)\n" + waitingLine("out.fifo"), 10))
      << first->output();

  // A reader that reads nothing: the printer that stalled.
  const int reader = ::open(dir.file("out.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // Full once what it holds stops growing: folix is then held in its write.
  int queued = 0, unchangedFor = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline && (queued < 32768 || unchangedFor < 20)) {
    int now = 0;
    ::ioctl(reader, FIONREAD, &now);
    unchangedFor = now == queued ? unchangedFor + 1 : 0;
    queued = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(queued, 32768) << "the pipe never filled";
  ASSERT_LT(static_cast<std::size_t>(queued), longPage.size()) << "the whole page fit: nothing is held";

  first->sendSignal(SIGTERM);
  const BinaryRun run = first->finish(10);
  ::close(reader);
  EXPECT_FALSE(run.timedOut) << "the reset waited on a printer that takes nothing";
  EXPECT_EQ(run.signal, SIGTERM);
}

// A FIFO that nobody opens for reading: the job says what it waits for,
// gives up after 10 seconds with the timeout's report, and sends nothing.
TEST_F(Endings, AnOutputNobodyReadsTimesOutAfterTenSeconds) {
  ASSERT_EQ(::mkfifo(dir.file("out.fifo").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  const BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, "out.fifo\n", dir.path(), 30);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, kBanner + "\nEnter alternate output file: out.fifo\n\n" + kAnalysis + waitingLine("out.fifo") +
                            errorReport("Device timed out\nNobody opened out.fifo for reading within 10 seconds"));
  EXPECT_GE(waited, std::chrono::seconds(10));
}

TEST_F(Endings, NothingIsCreatedInDevForAMissingDevice) {
  const std::string device = "/dev/folix-e2e-no-such-lp";
  ASSERT_FALSE(std::filesystem::exists(device));
  const BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, device + "\n", dir.path(), 10);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            kBanner + "\nEnter alternate output file: " + device + "\n\n" + kAnalysis +
                errorReport("Error number 68 \n" + device + " does not exist, and nothing is created in /dev"));
  EXPECT_FALSE(std::filesystem::exists(device));
}

}  // namespace
}  // namespace folix::testing
