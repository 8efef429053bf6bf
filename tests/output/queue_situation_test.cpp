// Every row of the table of queue situations, met on a private scheduler:
// what the status row shows, the line the transcript gets, and how the
// wait for the job ends (and what is left of the job on the server).
#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/system.h"
#include "output/print_queue.h"
#include "support/cups_server.h"

namespace folix {
namespace {

using namespace std::chrono_literals;
using testing::BackendMode;
using testing::CupsServer;
using testing::PrivateSchedulerTest;

constexpr int kHeld = 4;
constexpr int kProcessing = 5;
constexpr int kCanceled = 7;
constexpr int kAborted = 8;
constexpr int kCompleted = 9;

// The wait for a job that makes no progress, kept short here.
constexpr auto kStallLimit = 2s;

// How a test brings a queue into the situation: before the job, and at
// each look the program takes at it.
struct Recipe {
  QueueSituation situation;
  const char* name;
  std::function<void(CupsServer&, const std::string& queue)> prepare;
  std::function<void(CupsServer&, const std::string& queue, int id, const JobProgress&)> onLook;
  std::string row;    // shown on the status row at some look
  std::string line;   // the transcript's line; empty: none at any look
  int number;         // the ending's error number, 0 for success
  std::string words;  // the ending's words; {job} is queue-id, {queue} the queue
  int stateAfter;     // the job's state on the server once the wait is over
  // A line a look may catch on the way, in the moment between a backend's
  // report and its exit.
  std::string mayShow = {};
};

// A row is named by its situation in test names and failures.
void PrintTo(const Recipe& recipe, std::ostream* out) { *out << recipe.name; }

// The backend in wait mode is busy with another user's job: a job sent
// now waits behind it.
void busyWithAnotherJob(CupsServer& server, const std::string& queue) {
  server.setMode(queue, BackendMode::wait);
  ASSERT_TRUE(server.submit(queue, "another user's job")) << server.failure();
  ASSERT_TRUE(server.backendStarted(queue, 1));
}

void releaseOnce(CupsServer& server, const std::string& queue) { server.release(queue); }

const std::string kStillQueued = "Job {job} stays queued and will print when the printer is back (lpstat -o {queue})";

std::vector<Recipe> recipes() {
  using S = QueueSituation;
  const auto mode = [](BackendMode m) { return [m](CupsServer& s, const std::string& q) { s.setMode(q, m); }; };
  const auto nothing = [](CupsServer&, const std::string&) {};
  const auto noLook = [](CupsServer&, const std::string&, int, const JobProgress&) {};
  const auto releaseWhen = [](JobState state) {
    return [state](CupsServer& s, const std::string& q, int, const JobProgress& p) {
      if (p.job == state) releaseOnce(s, q);
    };
  };
  return {
      {S::waiting, "waiting", busyWithAnotherJob, releaseWhen(JobState::pending), "Job waiting", "", 0, "", kCompleted},
      {S::printing, "printing", mode(BackendMode::wait), releaseWhen(JobState::processing), "Job printing", "", 0, "",
       kCompleted},
      {S::completed, "completed", nothing, noLook, "Job printed", "", 0, "", kCompleted},
      {S::canceled, "canceled", mode(BackendMode::cancel), noLook, "Job canceled", "", 25,
       "Job {job} was canceled: Job refused by the printer", kCanceled},
      {S::aborted, "aborted", mode(BackendMode::fail), noLook, "Job aborted", "", 25,
       "Job {job} was aborted: Fuser failure", kAborted},
      {S::paused, "paused", mode(BackendMode::stop), noLook, "Stopped: Cover open", "", 25,
       "Queue {queue} is stopped: Cover open", kCanceled},
      {S::outOfPaper, "outOfPaper", mode(BackendMode::outOfPaper), noLook, "Out of paper", "", 27,
       "Queue {queue} is out of paper: Tray 1 empty", kCanceled, "Out of paper: Tray 1 empty"},
      {S::printingNoPaper, "printingNoPaper", mode(BackendMode::paperOut),
       [](CupsServer& s, const std::string& q, int, const JobProgress& p) {
         if (!p.queue.reasons.empty()) releaseOnce(s, q);
       },
       "Out of paper", "Out of paper: Tray 2 empty", 0, "", kCompleted},
      {S::offline, "offline", mode(BackendMode::offline), noLook, "Printer offline",
       "Printer offline: Printer is switched off", 24, kStillQueued, kProcessing},
      {S::connecting, "connecting", mode(BackendMode::connecting), noLook, "Reaching printer",
       "Reaching the printer: Looking for printer", 24, kStillQueued, kProcessing},
      {S::heldForRetry, "heldForRetry",
       [](CupsServer& s, const std::string& q) {
         ASSERT_TRUE(s.setErrorPolicy(q, "retry-job")) << s.failure();
         s.setMode(q, BackendMode::fail);
       },
       noLook, "Held: retry in 300 s", "Job held: the printer could not be reached; CUPS tries again in 300 s", 24,
       kStillQueued, kHeld},
      {S::held, "held", busyWithAnotherJob,
       [](CupsServer& s, const std::string&, int id, const JobProgress& p) {
         if (p.job == JobState::pending) {
           EXPECT_TRUE(s.hold(id)) << s.failure();
         }
       },
       "Job held", "Job held: held until released", 24,
       "Job {job} stays queued, held on the server (lpstat -o {queue})", kHeld},
  };
}

// CUPS 2.4 never shows these on its own: a stopped printer always carries
// the reason paused, and no job of it is ever in the state stopped. The
// situations are told from synthetic looks below.
const std::set<QueueSituation> kNotShownByCups = {QueueSituation::stopped};

std::string filled(std::string text, const std::string& job, const std::string& queue) {
  for (const auto& [field, value] : {std::pair<std::string, std::string>{"{job}", job}, {"{queue}", queue}}) {
    for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field)) {
      text.replace(at, field.size(), value);
    }
  }
  return text;
}

TEST(QueueSituationTable, EverySituationHasOneRowAndEveryRowIsWalked) {
  std::set<QueueSituation> walked(kNotShownByCups);
  for (const Recipe& recipe : recipes()) EXPECT_TRUE(walked.insert(recipe.situation).second) << recipe.name;
  std::set<QueueSituation> rows;
  for (const SituationEntry& entry : situationTable()) {
    EXPECT_TRUE(rows.insert(entry.situation).second) << entry.serverSays;
    EXPECT_LE(std::string(entry.row).size(), 20u) << entry.row;
  }
  EXPECT_EQ(walked, rows);
}

class QueueSituationTest : public PrivateSchedulerTest, public ::testing::WithParamInterface<Recipe> {};

TEST_P(QueueSituationTest, RowLineAndEnding) {
  const Recipe& recipe = GetParam();
  const std::string queueName = "q" + std::string(recipe.name);
  ASSERT_TRUE(server->addQueue(queueName)) << server->failure();
  recipe.prepare(*server, queueName);
  if (HasFatalFailure()) return;

  QueueServer where;
  where.host = server->socket();
  PosixSystem system;
  std::unique_ptr<PrintQueue> queue;
  ASSERT_TRUE(PrintQueue::open(where, queueName, system, queue).ok());
  ASSERT_TRUE(queue->startJob("TEST.TXT").ok());
  const int id = queue->jobId();
  ASSERT_TRUE(queue->write("\033Ea booklet\f\033E").ok());
  std::vector<std::string> rows;
  std::vector<std::string> lines;
  const Status ended = queue->finishJob(
      [&](const JobProgress& p) {
        const std::string row = queueStatusText(p, 20);
        if (rows.empty() || rows.back() != row) rows.push_back(row);
        const std::string line = queueTranscriptLine(p);
        if (!line.empty() && (lines.empty() || lines.back() != line)) lines.push_back(line);
        recipe.onLook(*server, queueName, id, p);
      },
      QueueWait{100ms, kStallLimit});

  const std::string job = queueName + "-" + std::to_string(id);
  EXPECT_NE(std::find(rows.begin(), rows.end(), recipe.row), rows.end())
      << recipe.name << ": " << ::testing::PrintToString(rows);
  if (recipe.line.empty()) {
    std::erase(lines, recipe.mayShow);
    EXPECT_EQ(lines, std::vector<std::string>{}) << recipe.name;
  } else {
    EXPECT_NE(std::find(lines.begin(), lines.end(), recipe.line), lines.end())
        << recipe.name << ": " << ::testing::PrintToString(lines);
  }
  EXPECT_EQ(numberValue(ended.number()), recipe.number) << recipe.name << ": " << ended.words();
  EXPECT_EQ(ended.words(), filled(recipe.words, job, queueName)) << recipe.name;
  EXPECT_FALSE(queue->jobOpen());
  EXPECT_TRUE(server->waitForJobState(id, recipe.stateAfter, 5s))
      << recipe.name << ": job state " << server->jobState(id);
  if (recipe.stateAfter == kCompleted) {
    EXPECT_EQ(server->jobBytes(queueName, id), "\033Ea booklet\f\033E");
  }
  // A job left queued prints once its printer is back.
  if (recipe.situation == QueueSituation::offline || recipe.situation == QueueSituation::connecting) {
    server->release(queueName);
    EXPECT_TRUE(server->waitForJobState(id, kCompleted)) << recipe.name;
    EXPECT_EQ(server->jobBytes(queueName, id), "\033Ea booklet\f\033E");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, QueueSituationTest, ::testing::ValuesIn(recipes()),
                         [](const ::testing::TestParamInfo<Recipe>& row) { return std::string(row.param.name); });

// What CUPS shows together, and which situation the program makes of it.
TEST(QueueSituationOf, TheEndOfAJobComesFirstThenWhatKeepsItFromPrinting) {
  QueueState idle;
  idle.acceptingJobs = true;
  const auto with = [&](PrinterState printer, std::vector<std::string> reasons) {
    QueueState state = idle;
    state.printer = printer;
    state.reasons = std::move(reasons);
    return state;
  };
  const QueueState stoppedNoReason = with(PrinterState::stopped, {});
  const QueueState paused = with(PrinterState::stopped, {"paused"});
  const QueueState noPaper = with(PrinterState::stopped, {"media-empty-error", "paused"});
  const QueueState offline = with(PrinterState::processing, {"offline-report"});
  const QueueState connecting = with(PrinterState::processing, {"connecting-to-device"});
  const QueueState look = with(PrinterState::processing, {"media-emptyish", "offlineness"});
  const struct {
    JobState job;
    QueueState queue;
    std::vector<std::string> jobReasons;
    int retryInterval;
    QueueSituation expected;
  } cases[] = {
      {JobState::completed, noPaper, {}, -1, QueueSituation::completed},
      {JobState::canceled, paused, {}, -1, QueueSituation::canceled},
      {JobState::aborted, offline, {}, -1, QueueSituation::aborted},
      {JobState::pending, noPaper, {}, -1, QueueSituation::outOfPaper},
      {JobState::processing, noPaper, {}, -1, QueueSituation::printingNoPaper},
      {JobState::pending, paused, {}, -1, QueueSituation::paused},
      {JobState::held, paused, {}, -1, QueueSituation::paused},
      // What the printer meets while it prints is its own business.
      {JobState::processing, paused, {}, -1, QueueSituation::printing},
      {JobState::pending, stoppedNoReason, {}, -1, QueueSituation::stopped},
      {JobState::stopped, idle, {}, -1, QueueSituation::stopped},
      {JobState::processing, offline, {}, -1, QueueSituation::offline},
      {JobState::pending, connecting, {}, -1, QueueSituation::connecting},
      {JobState::held, idle, {"resources-are-not-ready"}, -1, QueueSituation::heldForRetry},
      {JobState::held, idle, {}, 300, QueueSituation::heldForRetry},
      {JobState::held, idle, {"job-hold-until-specified"}, -1, QueueSituation::held},
      // A reason is matched as a whole word, with its severity suffix.
      {JobState::processing, look, {}, -1, QueueSituation::printing},
      {JobState::pending, idle, {}, -1, QueueSituation::waiting},
  };
  for (const auto& c : cases) {
    JobProgress progress;
    progress.job = c.job;
    progress.queue = c.queue;
    progress.jobReasons = c.jobReasons;
    progress.retryInterval = c.retryInterval;
    EXPECT_EQ(situationOf(progress), c.expected) << static_cast<int>(c.job) << " " << entryOf(c.expected).serverSays;
  }
}

TEST(QueueSituationOf, TheHeldRowCountsDownAndTheLineKeepsTheInterval) {
  JobProgress progress;
  progress.job = JobState::held;
  progress.jobReasons = {"resources-are-not-ready"};
  EXPECT_EQ(queueStatusText(progress, 20), "Held: retry later");
  EXPECT_EQ(queueTranscriptLine(progress), "Job held: the printer could not be reached; CUPS tries again later");
  progress.retryInterval = 300;
  progress.retryIn = 7;
  EXPECT_EQ(queueStatusText(progress, 20), "Held: retry in 7 s");
  EXPECT_EQ(queueTranscriptLine(progress), "Job held: the printer could not be reached; CUPS tries again in 300 s");
  EXPECT_EQ(queueEndWords(progress, "office-12", "office"),
            "Job office-12 stays queued and will print when the printer is back (lpstat -o office)");
  // The server's words reach a terminal too.
  progress = {};
  progress.job = JobState::processing;
  progress.queue.reasons = {"offline-report"};
  progress.queue.message = "off\x1b[2Jline\xc3\xa9";
  EXPECT_EQ(queueTranscriptLine(progress), "Printer offline: off?[2Jline\xc3\xa9");
  // The usual course has no line of its own.
  progress = {};
  progress.job = JobState::processing;
  EXPECT_EQ(queueTranscriptLine(progress), "");
}

}  // namespace
}  // namespace folix
