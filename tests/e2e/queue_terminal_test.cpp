// A queue job in a real 80 x 25 terminal: what the status row shows while
// the program waits for the queue, when the reinsert prompt comes, and that
// Ctrl-C cancels the open job and puts the terminal back.
#include <signal.h>

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/cups_server.h"
#include "support/scoped_environment.h"
#include "tmux_session.h"

namespace folix::testing {
namespace {

constexpr int kCanceled = 7;
constexpr int kCompleted = 9;

std::string repeated(int n, const std::string& glyph) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

const std::string kAlternatePrompt = "Enter alternate output file:";
const std::string kGauge = repeated(25, "▓");
const std::string kReinsert = "Reinsert paper & press Enter";

// The status row after the first pass of an eight-page booklet (its last
// half was page 6), with the queue's words in columns 45 to 64.
std::string waitingRow(const std::string& queueText) {
  std::string free = queueText;
  free.resize(20, ' ');
  return "Printing      " + kGauge + "     " + free + "Page: 6";
}

// The tmux server, and so the binary, inherits the environment.
class QueueTerminal : public PrivateSchedulerTest {
 protected:
  void SetUp() override {
    if (const std::string why = TmuxSession::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    PrivateSchedulerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    server->setMode("booklet", BackendMode::wait);
    std::string text;
    for (int i = 1; i <= 5; ++i) text += "page " + std::to_string(i) + "\r\n" + (i < 5 ? "\f" : "");
    dir.write("notes.txt", text);
  }

  std::unique_ptr<TmuxSession> startJob() {
    auto s = std::make_unique<TmuxSession>(
        dir.path(), shellQuoted(FOLIX_BINARY) + " " + shellQuoted("notes.txt") + " " + shellQuoted("/A"));
    if (!s->startError().empty() || !s->waitForText(kAlternatePrompt)) return s;
    s->type("lp:booklet");
    s->press("Enter");
    return s;
  }

  // The row that holds "Printing", or empty.
  static std::string statusRow(const TmuxSession::Screen& screen) {
    for (const std::string& row : screen) {
      if (row.rfind("Printing ", 0) == 0) return row;
    }
    return {};
  }

  // The two lines after "*** Error ***": the message and the queue's words.
  static std::vector<std::string> errorLines(const TmuxSession::Screen& screen) {
    for (std::size_t i = 0; i + 2 < screen.size(); ++i) {
      if (screen[i] == "*** Error ***") return {screen[i + 1], screen[i + 2]};
    }
    return {};
  }

  bool waitForStatus(const TmuxSession& s, const std::string& row) const {
    return s.waitFor([&](const TmuxSession::Screen& screen) { return statusRow(screen) == row; });
  }

  TempDir dir;
};

TEST_F(QueueTerminal, StatusRowFollowsTheQueueAndThePromptWaitsForTheJob) {
  const auto s = startJob();
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(waitForStatus(*s, waitingRow("Job printing"))) << screenText(s->capture());
  ASSERT_TRUE(server->backendStarted("booklet", 1));
  EXPECT_EQ(screenText(s->capture()).find(kReinsert), std::string::npos);

  server->release("booklet");
  ASSERT_TRUE(server->waitForJobState(1, kCompleted));
  // The queue's words are wiped once the job has printed; the prompt comes.
  ASSERT_TRUE(waitForStatus(*s, "Printing      " + kGauge + "     " + kReinsert)) << screenText(s->capture());
  EXPECT_EQ(server->jobState(2), 0);

  // Stopped while the paper went back in: the second job would wait for
  // ever, and is not sent.
  ASSERT_TRUE(server->disable("booklet", "Cover open"));
  s->press("Enter");
  ASSERT_TRUE(s->waitForText("Queue booklet is stopped: Cover open")) << screenText(s->capture());
  const TmuxSession::Screen screen = s->capture();
  EXPECT_EQ(errorLines(screen), (std::vector<std::string>{"Device Fault", "Queue booklet is stopped: Cover open"}))
      << screenText(screen);
  EXPECT_EQ(server->jobState(2), 0);
  s->type("k");
  EXPECT_TRUE(s->waitForExit().has_value());
  EXPECT_EQ(s->settingsAfter(), s->settingsBefore());
}

// An Enter pressed while the first job prints came before the paper was
// back: only a key typed once the prompt shows sends the second job.
TEST_F(QueueTerminal, AnEnterPressedWhileTheJobPrintsDoesNotSendTheSecondPass) {
  const auto s = startJob();
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(waitForStatus(*s, waitingRow("Job printing"))) << screenText(s->capture());
  s->press("Enter");
  server->release("booklet");
  ASSERT_TRUE(server->waitForJobState(1, kCompleted));
  ASSERT_TRUE(waitForStatus(*s, "Printing      " + kGauge + "     " + kReinsert)) << screenText(s->capture());
  EXPECT_FALSE(s->waitForExit(1).has_value()) << "the prompt waits\n" << screenText(s->capture());
  EXPECT_EQ(server->jobState(2), 0) << "no second job yet";

  s->press("Enter");
  ASSERT_TRUE(server->backendStarted("booklet", 2)) << screenText(s->capture());
  server->release("booklet");
  EXPECT_EQ(s->waitForExit(), 0) << screenText(s->capture());
  EXPECT_EQ(server->capturedJobs("booklet"), 2);
}

TEST_F(QueueTerminal, APrinterStoppedWhilePrintingEndsTheJobWithAnErrorReport) {
  const auto s = startJob();
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(waitForStatus(*s, waitingRow("Job printing"))) << screenText(s->capture());
  // CUPS puts the job back to pending behind a stopped printer.
  ASSERT_TRUE(server->disable("booklet", "Cover open"));
  ASSERT_TRUE(s->waitForText("Device Fault")) << screenText(s->capture());
  const TmuxSession::Screen screen = s->capture();
  const std::vector<std::string> lines = errorLines(screen);
  ASSERT_EQ(lines.size(), 2u) << screenText(screen);
  EXPECT_EQ(lines[0], "Device Fault");
  EXPECT_EQ(lines[1].rfind("Queue booklet is stopped: ", 0), 0u) << lines[1];
  EXPECT_EQ(screenText(screen).find("Printing completed"), std::string::npos);
  EXPECT_TRUE(server->waitForJobState(1, kCanceled));
  EXPECT_EQ(server->capturedJobs("booklet"), 0);
}

TEST_F(QueueTerminal, CtrlCCancelsTheOpenJobAndRestoresTheTerminal) {
  const auto s = startJob();
  ASSERT_EQ(s->startError(), "");
  ASSERT_TRUE(server->backendStarted("booklet", 1));
  ASSERT_TRUE(waitForStatus(*s, waitingRow("Job printing"))) << screenText(s->capture());
  s->press("C-c");
  EXPECT_EQ(s->waitForExit(), 128 + SIGINT);
  EXPECT_TRUE(server->waitForJobState(1, kCanceled));
  const std::string before = s->settingsBefore();
  EXPECT_NE(before, "(none)");
  EXPECT_EQ(s->settingsAfter(), before);
  EXPECT_EQ(server->capturedJobs("booklet"), 0);
}

}  // namespace
}  // namespace folix::testing
