#include "output/print_queue.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "os/system.h"
#include "printer/pcl5_writer.h"
#include "support/cups_server.h"
#include "support/scoped_environment.h"

namespace folix {
namespace {

using namespace std::chrono_literals;
using testing::BackendMode;
using testing::CupsServer;
using testing::PrivateSchedulerTest;
using testing::ScopedEnvironment;
using Clock = std::chrono::steady_clock;

constexpr int kCanceled = 7;
constexpr int kAborted = 8;
constexpr int kCompleted = 9;

TEST(PrintQueueTest, DeviceIdTellsWhetherTheQueueTakesPcl) {
  const struct {
    const char* deviceId;
    bool refuses;
  } cases[] = {
      {"", false},
      {"MFG:HP;MDL:LaserJet 4;", false},  // no command sets listed: nothing is known
      {"MFG:HP;MDL:LaserJet 4;CMD:PCL,PJL,POSTSCRIPT;", false},
      {"MFG:HP;CMD:PJL,PCL5E;MDL:LaserJet 6P;", false},
      {"MANUFACTURER:Kyocera;COMMAND SET:PostScript,PCL6;MODEL:FS-1020;", false},
      {"mfg:x;cmd: pcl5c ;", false},
      {"MFG:Test;MDL:PS only;CMD:POSTSCRIPT,PDF;", true},
      {"MFG:HP;MDL:DeskJet;CMD:PCL3GUI,PJL;", true},
      {"MFG:HP;MDL:Color LaserJet;CMD:PJL,PCLXL,URF;", true},
      {"MFG:Epson;COMMAND SET:ESCPL2,BDC;", true},
      {"CMD:;", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deviceIdRefusesPcl(c.deviceId), c.refuses) << c.deviceId;
  }
}

TEST(PrintQueueTest, StatusTextSaysWhatTheJobAndItsPrinterDo) {
  QueueState idle;
  idle.acceptingJobs = true;
  QueueState jammed = idle;
  jammed.printer = PrinterState::stopped;
  jammed.reasons = {"paused"};
  jammed.message = "jammed";
  QueueState paused = jammed;
  paused.message.clear();
  QueueState noPaper = idle;
  noPaper.printer = PrinterState::processing;
  noPaper.reasons = {"media-empty-error"};
  QueueState odd = jammed;
  odd.message = "tray\x01open\xc3\xa9";

  const struct {
    JobState job;
    QueueState queue;
    std::size_t width;
    const char* text;
  } cases[] = {
      {JobState::pending, idle, 20, "Job waiting"},       {JobState::held, idle, 20, "Job held"},
      {JobState::processing, idle, 20, "Job printing"},   {JobState::completed, idle, 20, "Job printed"},
      {JobState::pending, jammed, 20, "Stopped: jammed"}, {JobState::pending, paused, 20, "Stopped: paused"},
      {JobState::stopped, idle, 20, "Stopped"},           {JobState::processing, noPaper, 20, "Out of paper"},
      {JobState::pending, jammed, 9, "Stopped: "},        {JobState::pending, odd, 20, "Stopped: tray?open??"},
  };
  for (const auto& c : cases) {
    JobProgress progress;
    progress.job = c.job;
    progress.queue = c.queue;
    EXPECT_EQ(queueStatusText(progress, c.width), c.text) << c.text;
  }
}

TEST(PrintQueueTest, ClientDefaultFollowsTheOrderThatLpUses) {
  const auto root = std::filesystem::temp_directory_path() / ("folix-lpdefault-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "home/.cups");
  std::filesystem::create_directories(root / "etc");
  const auto writeOptions = [](const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
  };
  const struct {
    const char* lpdest;
    const char* printer;
    const char* userOptions;
    const char* systemOptions;
    const char* expected;
  } cases[] = {
      {"alpha", "beta", "Default gamma\n", "Default delta\n", "alpha"},
      {nullptr, "beta", "Default gamma\n", "Default delta\n", "beta"},
      {"", "beta", nullptr, nullptr, "beta"},
      {nullptr, "lp", "Default gamma\n", nullptr, "gamma"},
      {nullptr, nullptr, "Dest other x=1\nDefault gamma/duplex sides=two\n", "Default delta\n", "gamma"},
      {nullptr, nullptr, nullptr, "default delta\n", "delta"},
      {nullptr, nullptr, "Default one\nDefault two\n", nullptr, "two"},
      {nullptr, nullptr, "Dest other\n", nullptr, ""},
      {nullptr, nullptr, nullptr, nullptr, ""},
      {"office/booklet", nullptr, nullptr, nullptr, "office"},
  };
  PosixSystem system;
  ScopedEnvironment env;
  env.set("HOME", (root / "home").string());
  env.set("CUPS_SERVERROOT", (root / "etc").string());
  for (const auto& c : cases) {
    env.set("LPDEST", c.lpdest ? std::optional<std::string>(c.lpdest) : std::nullopt);
    env.set("PRINTER", c.printer ? std::optional<std::string>(c.printer) : std::nullopt);
    std::filesystem::remove(root / "home/.cups/lpoptions");
    std::filesystem::remove(root / "etc/lpoptions");
    if (c.userOptions) writeOptions(root / "home/.cups/lpoptions", c.userOptions);
    if (c.systemOptions) writeOptions(root / "etc/lpoptions", c.systemOptions);
    EXPECT_EQ(clientDefaultQueueName(system), c.expected) << c.expected;
  }
  std::filesystem::remove_all(root);
}

// Every test gets a scheduler of its own on a private socket, and the
// process environment points libcups there too, so that nothing can reach
// the machine's scheduler.
class PrintQueueServerTest : public PrivateSchedulerTest {
 protected:
  QueueServer where(std::chrono::milliseconds timeout = 4000ms) const {
    QueueServer s;
    s.host = server->socket();
    s.timeout = timeout;
    return s;
  }

  // The client's settings (PRINTER, LPDEST, lpoptions) are read through it.
  PosixSystem system;

  std::unique_ptr<PrintQueue> openQueue(const std::string& name = "booklet") {
    std::unique_ptr<PrintQueue> queue;
    const Status opened = PrintQueue::open(where(), name, system, queue);
    EXPECT_TRUE(opened.ok()) << opened.number() << " " << opened.words();
    return queue;
  }

  // One whole job: returns its result and id.
  Status sendJob(PrintQueue& queue, std::string_view bytes, std::size_t piece, int& id,
                 std::vector<std::string>* statusTexts = nullptr) {
    if (Status r = queue.startJob("TEST.TXT"); !r.ok()) return r;
    id = queue.jobId();
    while (!bytes.empty()) {
      const std::size_t n = std::min(piece, bytes.size());
      if (Status r = queue.write(bytes.substr(0, n)); !r.ok()) return r;
      bytes.remove_prefix(n);
    }
    return queue.finishJob([&](const JobProgress& p) {
      if (statusTexts && (statusTexts->empty() || statusTexts->back() != queueStatusText(p, 20))) {
        statusTexts->push_back(queueStatusText(p, 20));
      }
    });
  }
};

std::string everyByte(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
  return bytes;
}

TEST_F(PrintQueueServerTest, RawJobsReachThePrinterByteForByteOneFileEach) {
  // A PCL stream with duplex and page commands, which a filter would touch.
  const std::string pcl =
      "\033E\x1b&l1S\x1b&l26A\x1b(10U\x1b(s0p16.67h8.5v0s0b0T\x1b&a1L"
      "Page 1\r\n\x0c\x1b&a80LPage 2\r\n\x0c\x1b"
      "E";
  const struct {
    std::string bytes;
    std::size_t piece;
  } cases[] = {
      {pcl, 1},
      {pcl, 4096},
      {everyByte(256), 256},
      {everyByte(3 * 1024 * 1024 + 17), 100000},
  };
  auto queue = openQueue();
  ASSERT_TRUE(queue);
  std::vector<int> ids;
  for (const auto& c : cases) {
    int id = 0;
    const Status sent = sendJob(*queue, c.bytes, c.piece, id);
    ASSERT_TRUE(sent.ok()) << sent.number() << " " << sent.words();
    EXPECT_FALSE(queue->jobOpen());
    EXPECT_EQ(server->jobState(id), kCompleted);
    const std::string arrived = server->jobBytes("booklet", id);
    EXPECT_EQ(arrived.size(), c.bytes.size());
    EXPECT_TRUE(arrived == c.bytes) << "job " << id << " differs";
    ids.push_back(id);
  }
  EXPECT_EQ(server->capturedJobs("booklet"), 4);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(PrintQueueServerTest, OpenFindsTheNamedQueueOrTheDefault) {
  ASSERT_TRUE(server->addQueue("Office"));
  std::unique_ptr<PrintQueue> queue;

  // No default anywhere yet.
  Status r = PrintQueue::open(where(), "", system, queue);
  EXPECT_EQ(numberValue(r.number()), 68);
  EXPECT_EQ(r.words(), "No default print queue");
  EXPECT_FALSE(queue);

  r = PrintQueue::open(where(), "nosuch", system, queue);
  EXPECT_EQ(numberValue(r.number()), 68);
  EXPECT_EQ(r.words(), "No print queue named nosuch");

  // Queue names are not case sensitive; the server's spelling is kept.
  r = PrintQueue::open(where(), "OFFICE", system, queue);
  ASSERT_TRUE(r.ok()) << r.words();
  EXPECT_EQ(queue->name(), "Office");

  ASSERT_TRUE(server->setDefault("booklet"));
  r = PrintQueue::open(where(), "", system, queue);
  ASSERT_TRUE(r.ok()) << r.words();
  EXPECT_EQ(queue->name(), "booklet");

  // The client's choice comes before the server's.
  env.set("PRINTER", "Office");
  r = PrintQueue::open(where(), "", system, queue);
  ASSERT_TRUE(r.ok()) << r.words();
  EXPECT_EQ(queue->name(), "Office");

  env.set("LPDEST", "gone");
  r = PrintQueue::open(where(), "", system, queue);
  EXPECT_EQ(numberValue(r.number()), 68);
  EXPECT_EQ(r.words(), "No print queue named gone");
}

TEST_F(PrintQueueServerTest, QueuesThatWouldNotPrintAreRefusedBeforeAnyJob) {
  ASSERT_TRUE(server->addQueue("closed"));
  ASSERT_TRUE(server->reject("closed", "Toner ordered"));
  ASSERT_TRUE(server->addQueue("jammed"));
  ASSERT_TRUE(server->disable("jammed", "Paper jam in tray 2"));
  ASSERT_TRUE(server->addQueue("postscript", "MFG:Test;MDL:PS only;CMD:POSTSCRIPT,PDF;"));
  ASSERT_TRUE(server->addQueue("laserjet", "MFG:HP;MDL:LaserJet 4;CMD:PJL,PCL;"));
  ASSERT_TRUE(server->addQueue("empty"));
  // A job through the backend leaves the printer stopped, out of paper.
  server->setMode("empty", BackendMode::outOfPaper);
  {
    auto queue = openQueue("empty");
    ASSERT_TRUE(queue);
    int id = 0;
    const Status sent = sendJob(*queue, "x", 1, id);
    EXPECT_EQ(numberValue(sent.number()), 27);
    EXPECT_EQ(sent.words(), "Queue empty is out of paper: Tray 1 empty");
    EXPECT_TRUE(server->waitForJobState(id, kCanceled));
  }

  const struct {
    const char* queue;
    int number;
    const char* reason;
  } cases[] = {
      {"booklet", 0, ""},
      {"laserjet", 0, ""},
      {"closed", 68, "Queue closed is not accepting jobs: Toner ordered"},
      {"jammed", 25, "Queue jammed is stopped: Paper jam in tray 2"},
      {"empty", 27, "Queue empty is out of paper: Tray 1 empty"},
      {"postscript", 68,
       "Queue postscript does not take PCL: Test Printer has MFG:Test;MDL:PS only;CMD:POSTSCRIPT,PDF;"},
  };
  for (const auto& c : cases) {
    auto queue = openQueue(c.queue);
    ASSERT_TRUE(queue) << c.queue;
    const Status ready = queue->checkReady(pcl5PrinterCheck);
    EXPECT_EQ(numberValue(ready.number()), c.number) << c.queue;
    EXPECT_EQ(ready.words(), c.reason) << c.queue;
  }
  EXPECT_EQ(server->capturedJobs("postscript"), 0);
}

TEST_F(PrintQueueServerTest, SuccessIsTheFinalJobStateNotTheUpload) {
  // Waiting: the status follows the job; it completes only when the
  // backend is done.
  server->setMode("booklet", BackendMode::wait);
  auto queue = openQueue();
  ASSERT_TRUE(queue);
  std::vector<std::string> texts;
  int id = 0;
  ASSERT_TRUE(queue->startJob("A.TXT").ok());
  id = queue->jobId();
  ASSERT_TRUE(queue->write("side one\x0c").ok());
  bool released = false;
  const Status done = queue->finishJob([&](const JobProgress& p) {
    const std::string text = queueStatusText(p, 20);
    if (texts.empty() || texts.back() != text) texts.push_back(text);
    if (p.job == JobState::processing && !released && server->backendStarted("booklet", id, 0ms)) {
      EXPECT_EQ(server->capturedJobs("booklet"), 0);
      server->release("booklet");
      released = true;
    }
  });
  ASSERT_TRUE(done.ok()) << done.words();
  EXPECT_EQ(server->jobBytes("booklet", id), "side one\x0c");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Job printed");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Job printing"), texts.end());

  // The job fails at the printer: aborted.
  server->setMode("booklet", BackendMode::fail);
  Status r = sendJob(*queue, "doomed", 6, id);
  EXPECT_EQ(numberValue(r.number()), 25);
  EXPECT_EQ(r.words().rfind("Job booklet-" + std::to_string(id) + " was aborted", 0), 0u) << r.words();
  EXPECT_EQ(server->jobState(id), kAborted);

  // Out of paper while the job waits: the job is canceled, not left to
  // print some day.
  server->setMode("booklet", BackendMode::outOfPaper);
  r = sendJob(*queue, "no paper", 8, id);
  EXPECT_EQ(numberValue(r.number()), 27);
  EXPECT_EQ(r.words(), "Queue booklet is out of paper: Tray 1 empty");
  EXPECT_TRUE(server->waitForJobState(id, kCanceled));
}

TEST_F(PrintQueueServerTest, AStoppedPrinterOrAJobCanceledElsewhereFailsTheJob) {
  auto queue = openQueue();
  ASSERT_TRUE(queue);
  ASSERT_TRUE(queue->checkReady(pcl5PrinterCheck).ok());
  // Stopped between the check and the end of the upload: the job would
  // stay pending for ever.
  ASSERT_TRUE(queue->startJob("A.TXT").ok());
  int id = queue->jobId();
  ASSERT_TRUE(queue->write("abc").ok());
  ASSERT_TRUE(server->disable("booklet", "jammed"));
  Status r = queue->finishJob({});
  EXPECT_EQ(numberValue(r.number()), 25);
  EXPECT_EQ(r.words(), "Queue booklet is stopped: jammed");
  EXPECT_TRUE(server->waitForJobState(id, kCanceled));
  EXPECT_FALSE(queue->jobOpen());
  EXPECT_EQ(server->capturedJobs("booklet"), 0);

  // Canceled by someone else while it prints.
  ASSERT_TRUE(server->addQueue("slow"));
  server->setMode("slow", BackendMode::wait);
  auto slow = openQueue("slow");
  ASSERT_TRUE(slow);
  ASSERT_TRUE(slow->startJob("B.TXT").ok());
  id = slow->jobId();
  ASSERT_TRUE(slow->write("abc").ok());
  bool canceled = false;
  r = slow->finishJob([&](const JobProgress& p) {
    if (p.job == JobState::processing && !canceled) {
      EXPECT_TRUE(server->cancel(id)) << server->failure();
      canceled = true;
    }
  });
  EXPECT_EQ(numberValue(r.number()), 25);
  EXPECT_EQ(r.words(), "Job slow-" + std::to_string(id) + " was canceled");
  EXPECT_EQ(server->jobState(id), kCanceled);
}

TEST_F(PrintQueueServerTest, NoServerOrASilentOneEndsWithinTenSeconds) {
  auto queue = openQueue();
  ASSERT_TRUE(queue);

  // Frozen before the look-up: the connect succeeds, the server never
  // answers.
  server->freeze();
  auto start = Clock::now();
  std::unique_ptr<PrintQueue> none;
  Status r = PrintQueue::open(where(), "booklet", system, none);
  EXPECT_EQ(numberValue(r.number()), 24);
  EXPECT_EQ(r.words(), "CUPS server " + server->socket() + " did not answer");
  EXPECT_LT(Clock::now() - start, 10s);
  server->thaw();

  // Frozen in the middle of the upload: the writes stall once the socket
  // is full.
  ASSERT_TRUE(queue->startJob("BIG.TXT").ok());
  const int id = queue->jobId();
  ASSERT_TRUE(queue->write(everyByte(100000)).ok());
  server->freeze();
  start = Clock::now();
  const std::string block = everyByte(1024 * 1024);
  Status w = Status{};
  for (int i = 0; i < 64 && w.ok(); ++i) w = queue->write(block);
  EXPECT_EQ(numberValue(w.number()), 24);
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_FALSE(queue->jobOpen());
  server->thaw();
  // The server held the cut job; the cancel it missed reaches it once it
  // answers again, at the latest when the queue is let go.
  queue.reset();
  EXPECT_EQ(server->jobState(id), kCanceled);
  EXPECT_EQ(server->capturedJobs("booklet"), 0);

  // Frozen while the program waits for the printed job: the upload is
  // done, the job is the user's, and it prints once the server is back.
  server->setMode("booklet", BackendMode::wait);
  queue = openQueue();
  ASSERT_TRUE(queue);
  ASSERT_TRUE(queue->startJob("A.TXT").ok());
  const int waiting = queue->jobId();
  ASSERT_TRUE(queue->write("abc").ok());
  bool frozen = false;
  r = queue->finishJob([&](const JobProgress& p) {
    if (p.job == JobState::processing && !frozen) {
      server->freeze();
      frozen = true;
      start = Clock::now();
    }
  });
  EXPECT_TRUE(frozen);
  EXPECT_EQ(numberValue(r.number()), 24);
  EXPECT_EQ(r.words(), "Job booklet-" + std::to_string(waiting) +
                           " was sent, and the queue stopped answering: it may still print (lpstat -o booklet)");
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_FALSE(queue->jobOpen());
  server->thaw();
  queue.reset();
  server->release("booklet");
  EXPECT_TRUE(server->waitForJobState(waiting, kCompleted)) << server->jobState(waiting);
  EXPECT_EQ(server->jobBytes("booklet", waiting), "abc");

  // Gone: nothing answers on the socket.
  server->stop();
  start = Clock::now();
  r = PrintQueue::open(where(), "booklet", system, none);
  EXPECT_EQ(numberValue(r.number()), 68);
  EXPECT_EQ(r.words().rfind("No CUPS server " + server->socket(), 0), 0u) << r.words();
  EXPECT_LT(Clock::now() - start, 10s);
}

// A job cut off in its upload is canceled; a server that does not confirm
// the cancel is asked again every 2 s until it does or the time is up, and
// then the notice names the job left behind.
TEST_F(PrintQueueServerTest, ACancelTheServerDidNotConfirmIsTriedAgain) {
  const struct {
    bool thawDuring;
    std::vector<std::string> notices;
  } cases[] = {
      {true, {}},
      {false,
       {"Canceling job booklet-{id} on the server (Ctrl-C leaves it there)",
        "Job booklet-{id} may be left on the server: cancel booklet-{id}"}},
  };
  for (const auto& c : cases) {
    QueueServer short_ = where(1000ms);
    short_.cancelRetry = 8s;
    std::unique_ptr<PrintQueue> queue;
    ASSERT_TRUE(PrintQueue::open(short_, "booklet", system, queue).ok());
    std::vector<std::string> notices;
    queue->setNotice([&](const std::string& line) { notices.push_back(line); });
    ASSERT_TRUE(queue->startJob("BIG.TXT").ok());
    const int id = queue->jobId();
    ASSERT_TRUE(queue->write(everyByte(100000)).ok());
    server->freeze();
    const auto frozenAt = Clock::now();
    const std::string block = everyByte(1024 * 1024);
    Status w;
    for (int i = 0; i < 64 && w.ok(); ++i) w = queue->write(block);
    ASSERT_EQ(numberValue(w.number()), 24);
    EXPECT_FALSE(queue->jobOpen());
    // Between the looks for a key: still owed while the server is silent.
    const auto start = Clock::now();
    while (Clock::now() - start < 2500ms) EXPECT_TRUE(queue->retryCancel());
    if (c.thawDuring) {
      server->thaw();
      while (queue->retryCancel() && Clock::now() - start < 10s) {
      }
      EXPECT_FALSE(queue->retryCancel());
      EXPECT_TRUE(server->waitForJobState(id, kCanceled)) << server->jobState(id);
    } else {
      queue->settleCancel();
      EXPECT_GE(Clock::now() - frozenAt, 8s) << "tried until the time was up";
      EXPECT_LT(Clock::now() - frozenAt, 15s);
      server->thaw();
      EXPECT_NE(server->jobState(id), kCanceled);
    }
    std::vector<std::string> expected;
    for (std::string notice : c.notices) {
      for (std::size_t at; (at = notice.find("{id}")) != std::string::npos;) notice.replace(at, 4, std::to_string(id));
      expected.push_back(notice);
    }
    EXPECT_EQ(notices, expected);
  }
}

TEST_F(PrintQueueServerTest, ServerGoneMidStreamFailsAndTheJobIsNotCompleted) {
  auto queue = openQueue();
  ASSERT_TRUE(queue);
  ASSERT_TRUE(queue->startJob("A.TXT").ok());
  ASSERT_TRUE(queue->write("first part").ok());
  server->stop();
  const auto start = Clock::now();
  Status r = Status{};
  const std::string block = everyByte(256 * 1024);
  for (int i = 0; i < 64 && r.ok(); ++i) r = queue->write(block);
  if (r.ok()) r = queue->finishJob({});
  EXPECT_EQ(numberValue(r.number()), 57) << r.words();
  EXPECT_EQ(r.words().rfind("Lost the connection to the CUPS server", 0), 0u) << r.words();
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_FALSE(queue->jobOpen());
}

// Signals that end the program cancel the open job on the server first;
// then their own action runs (here: the child process dies of it).
TEST_F(PrintQueueServerTest, EndingSignalsCancelTheOpenJob) {
  const struct {
    int sig;
    bool duringWait;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, true}, {SIGTERM, true}};
  server->setMode("booklet", BackendMode::wait);
  int expectedId = 0;
  for (const auto& c : cases) {
    ++expectedId;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::unique_ptr<PrintQueue> queue;
      if (!PrintQueue::open(where(), "booklet", system, queue).ok() || !queue->startJob("A.TXT").ok()) ::_exit(3);
      if (!queue->write("half a booklet").ok()) ::_exit(4);
      if (c.duringWait) {
        const Status r = queue->finishJob([&](const JobProgress& p) {
          if (p.job == JobState::processing) ::kill(::getpid(), c.sig);
        });
        ::_exit(r.ok() ? 5 : 6);
      }
      ::kill(::getpid(), c.sig);
      const Status r = queue->write("more");
      ::_exit(r.ok() ? 7 : 8);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "signal " << c.sig << ": status " << status;
    EXPECT_TRUE(server->waitForJobState(expectedId, kCanceled)) << "job " << expectedId;
  }
  EXPECT_EQ(server->capturedJobs("booklet"), 0);
}

}  // namespace
}  // namespace folix
