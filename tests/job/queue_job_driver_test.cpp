// How a job to a print queue ends, as the job driver tells it: completed
// only when every job printed, the error report with the queue's words
// otherwise, and no file left open either way.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "job/job_driver.h"
#include "support/cups_server.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::BackendMode;
using testing::CupsServer;
using testing::PrivateSchedulerTest;
using testing::ScopedEnvironment;
using testing::ScopedWorkingDir;
using testing::TempDir;
using testing::TestMachine;

const std::string kExitNotice = "\r\nPress any key to exit.\r\n";

class QueueJobDriverTest : public PrivateSchedulerTest {
 protected:
  void SetUp() override {
    PrivateSchedulerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir.write("notes.txt", "one\r\n\ftwo\r\n\fthree\r\n\ffour\r\n\ffive\r\n");
  }

  // A two-pass job to answer, keys the answers at the reinsert prompt and
  // the exit notice; the transcript from the first line after the analysis.
  std::string run(const std::string& answer, std::vector<int> keys, JobEnd& end) {
    TestMachine t("NOTES.TXT /A", DeviceMap{dir.file("port1"), dir.file("port2")});
    QueueServer where;
    where.host = server->socket();
    t.machine.queues = QueueAccess{where, {}};
    t.keyboard.lines.push_back(answer);
    for (int k : keys) t.keyboard.keys.push_back(k);
    end = runJob(t.machine);
    EXPECT_EQ(t.system.openPaths(), std::vector<std::string>{}) << "every file is closed";
    const std::size_t box = t.display.transcript.find("\xBF\r\n\r\n");
    return box == std::string::npos ? t.display.transcript : t.display.transcript.substr(box + 5);
  }

  TempDir dir;
  ScopedWorkingDir cwd{dir.path()};
};

TEST_F(QueueJobDriverTest, EveryEndingOfAQueueJob) {
  ASSERT_TRUE(server->addQueue("closed"));
  ASSERT_TRUE(server->reject("closed", "Full"));
  ASSERT_TRUE(server->addQueue("broken"));
  server->setMode("broken", BackendMode::fail);

  const struct {
    const char* answer;
    std::vector<int> keys;
    JobEnd end;
    std::string shown;
    int jobs;  // jobs that reached the booklet queue's backend so far
  } cases[] = {
      {"lp:booklet", {13}, JobEnd::completed, "\r\nPrinting completed\r\n", 2},
      {"lp:booklet", {27}, JobEnd::abandoned, "", 3},
      {"lp:closed",
       {'k'},
       JobEnd::errorReport,
       "\r\n*** Error ***\r\n\aError number 68 \r\nQueue closed is not accepting jobs: Full\r\n" + kExitNotice,
       3},
      {"lp:broken",
       {'k'},
       JobEnd::errorReport,
       "\r\n*** Error ***\r\n\aDevice Fault\r\nJob broken-4 was aborted: Fuser failure\r\n" + kExitNotice,
       3},
      {"lp:gone",
       {'k'},
       JobEnd::errorReport,
       "\r\n*** Error ***\r\n\aError number 68 \r\nNo print queue named gone\r\n" + kExitNotice,
       3},
  };
  for (const auto& c : cases) {
    JobEnd end = JobEnd::completed;
    EXPECT_EQ(run(c.answer, c.keys, end), c.shown) << c.answer;
    EXPECT_EQ(end, c.end) << c.answer;
    EXPECT_EQ(server->capturedJobs("booklet"), c.jobs) << c.answer;
  }
}

TEST_F(QueueJobDriverTest, WithoutPrintQueuesAQueueNameFindsNoServer) {
  TestMachine t("NOTES.TXT /A", DeviceMap{dir.file("port1"), dir.file("port2")});
  t.keyboard.lines.push_back("lp:booklet");
  t.keyboard.keys.push_back('k');
  EXPECT_EQ(runJob(t.machine), JobEnd::errorReport);
  EXPECT_NE(t.display.transcript.find("Error number 68 \r\nNo CUPS server\r\n"), std::string::npos)
      << t.display.transcript;
  EXPECT_EQ(server->capturedJobs("booklet"), 0);
}

}  // namespace
}  // namespace folix
