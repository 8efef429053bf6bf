// What the binary says of a queue job whose server stops answering, whose
// printer cannot be reached, or that a signal ends: never that a job the
// server has failed when it may print, and never a job left behind unsaid.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "expected_stream.h"
#include "five_pages.h"
#include "run_binary.h"
#include "support/cups_server.h"
#include "support/temp_dir.h"
#include "transcript.h"

namespace folix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kHeld = 4;
constexpr int kProcessing = 5;
constexpr int kCanceled = 7;
constexpr int kCompleted = 9;

std::string duplexJob() { return expectedSetUp(true, false, false) + sidesOf(expectedSides(8, true)) + "\033E"; }

std::string prompted(const std::string& answer) {
  return kBanner + "\nEnter alternate output file: " + answer + "\n\n" + kAnalysis;
}

class QueueOutcome : public PrivateSchedulerTest {
 protected:
  void SetUp() override {
    PrivateSchedulerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir.write("notes.txt", fivePageText());
  }

  // A duplex job whose backend has begun, so that its upload is done.
  std::unique_ptr<FolixProcess> printingJob() {
    server->setMode("booklet", BackendMode::wait);
    auto folix = std::make_unique<FolixProcess>(std::vector<std::string>{"notes.txt", "/A", "/X"}, dir.path());
    folix->type("lp:booklet\n");
    EXPECT_TRUE(server->backendStarted("booklet", 1));
    return folix;
  }

  TempDir dir;
};

TEST_F(QueueOutcome, AJobSentBeforeTheServerFrozeIsLeftToPrint) {
  const auto folix = printingJob();
  server->freeze();
  const BinaryRun run = folix->finish(30);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, prompted("lp:booklet") + printingLine(4) +
                            errorReport("Device timed out\nJob booklet-1 was sent, and the queue stopped answering: "
                                        "it may still print (lpstat -o booklet)"));
  server->thaw();
  server->release("booklet");
  EXPECT_TRUE(server->waitForJobState(1, kCompleted)) << server->jobState(1);
  EXPECT_EQ(server->jobBytes("booklet", 1), duplexJob()) << "printed in full";
}

TEST_F(QueueOutcome, AHeldJobIsShownAndLeftQueuedWithoutASecondPass) {
  ASSERT_TRUE(server->setErrorPolicy("booklet", "retry-job")) << server->failure();
  server->setMode("booklet", BackendMode::fail);
  const BinaryRun run = runFolix({"notes.txt", "/A", "--queue-wait=2"}, "lp:booklet\n\n", dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, prompted("lp:booklet") +
                            "Job held: the printer could not be reached; CUPS tries again in 300 s\n" +
                            printingLine(6) +
                            errorReport("Device timed out\nJob booklet-1 stays queued and will print when the "
                                        "printer is back (lpstat -o booklet)"));
  EXPECT_EQ(server->jobState(1), kHeld);
  EXPECT_EQ(server->jobState(2), 0) << "a second pass after a held first one";
}

// Ctrl-C cancels the open job; a silent server is asked again until it
// answers, and a second Ctrl-C leaves the job there, saying so.
TEST_F(QueueOutcome, CtrlCWhileTheServerIsFrozenRetriesTheCancel) {
  const std::string retrying = "Canceling job booklet-1 on the server (Ctrl-C again leaves it there)\n";
  const std::string left = "Job booklet-1 may be left on the server: cancel booklet-1\n";
  for (const bool insist : {false, true}) {
    SCOPED_TRACE(insist ? "a second Ctrl-C" : "the server answers again");
    const auto folix = printingJob();
    server->freeze();
    folix->sendSignal(SIGINT);
    ASSERT_TRUE(folix->waitForOutputEnding(retrying, 15)) << folix->output();
    const auto retried = Clock::now();
    if (insist) {
      folix->sendSignal(SIGINT);
    } else {
      std::this_thread::sleep_for(1s);
      server->thaw();
    }
    const BinaryRun run = folix->finish(40);
    EXPECT_LT(Clock::now() - retried, 10s);
    EXPECT_EQ(run.signal, SIGINT);
    const bool leftBehind = run.output.size() >= left.size() && run.output.ends_with(left);
    EXPECT_EQ(leftBehind, insist) << run.output;
    server->thaw();
    if (insist) {
      EXPECT_EQ(server->jobState(1), kProcessing);
      server->release("booklet");
      EXPECT_TRUE(server->waitForJobState(1, kCompleted));
    } else {
      EXPECT_TRUE(server->waitForJobState(1, kCanceled)) << server->jobState(1);
    }
    // The next round starts on a fresh scheduler with job 1 again.
    if (!insist) {
      server.reset();
      server.emplace();
      ASSERT_TRUE(server->started()) << server->failure();
      server->pointHere(env);
      ASSERT_TRUE(server->addQueue("booklet")) << server->failure();
    }
  }
}

// A text whose one page is megabytes of overstruck letters: an upload long
// enough to freeze the server in the middle of it.
void writeLongUpload(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const std::string run(1 << 20, 'x');
  std::string overstruck;
  for (char c : run) overstruck += std::string(1, c) + "\b";
  for (int i = 0; i < 32; ++i) out << overstruck;
  out << "\r\n";
}

// Cut off in its upload, the job is canceled; the cancel the silent server
// did not take is tried again while the report waits for its key, and
// after the key until the server takes it.
TEST_F(QueueOutcome, AJobCutOffInItsUploadIsCanceledOnceTheServerAnswers) {
  writeLongUpload(dir.file("long.txt"));
  const std::string report = prompted("lp:booklet") + printingLine(1, 0) +
                             errorReport("Device timed out\nCUPS server " + server->socket() + " did not answer");
  for (const bool keyLate : {true, false}) {
    SCOPED_TRACE(keyLate ? "the key after the cancel" : "the key at once");
    FolixProcess folix({"long.txt", "/A", "/X"}, dir.path());
    const int id = keyLate ? 1 : 2;
    folix.type("lp:booklet\n");
    const auto until = Clock::now() + 20s;
    while (server->jobState(id) == 0 && Clock::now() < until) {
    }
    // Past the answer that gives the program the job's id, into the upload.
    std::this_thread::sleep_for(30ms);
    server->freeze();
    ASSERT_TRUE(folix.waitForOutputEnding(kExitNotice, 20)) << folix.output();
    std::this_thread::sleep_for(1s);
    if (keyLate) {
      server->thaw();
      EXPECT_TRUE(server->waitForJobState(id, kCanceled, 10s)) << "canceled during the key wait";
      folix.type("k");
    } else {
      folix.closeInput();
      std::this_thread::sleep_for(2s);
      server->thaw();
    }
    const BinaryRun run = folix.finish(40);
    EXPECT_EQ(run.exitCode, 1);
    const std::string retried = keyLate ? "" : "Canceling job booklet-2 on the server (Ctrl-C leaves it there)\n";
    EXPECT_EQ(run.output.substr(run.output.find("\n*** Error ***")),
              report.substr(report.find("\n*** Error ***")) + retried);
    EXPECT_TRUE(server->waitForJobState(id, kCanceled)) << server->jobState(id);
    EXPECT_EQ(server->capturedJobs("booklet"), 0);
  }
}

}  // namespace
}  // namespace folix::testing
