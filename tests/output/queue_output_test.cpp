// A print queue as the output of a job: the bytes reach the queue's job
// unchanged, a failure to send them is a write failure on channel 2, and
// every pass is a job of its own.
#include "output/queue_output.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/system.h"
#include "printer/pcl5_writer.h"
#include "support/cups_server.h"

namespace folix {
namespace {

using testing::BackendMode;
using testing::PrivateSchedulerTest;

constexpr int kCanceled = 7;

class QueueOutputTest : public PrivateSchedulerTest {
 protected:
  // The queue, checked and with its first job open, as a job opens it.
  std::unique_ptr<QueueOutput> openOutput(const std::string& name = "booklet") {
    QueueServer where;
    where.host = server->socket();
    std::unique_ptr<PrintQueue> queue;
    const Status opened = PrintQueue::open(where, name, system, queue);
    EXPECT_TRUE(opened.ok()) << opened;
    if (!opened.ok()) return nullptr;
    EXPECT_TRUE(queue->checkReady(pcl5PrinterCheck).ok());
    auto output = std::make_unique<QueueOutput>(std::move(queue), "TEST.TXT", pcl5PrinterCheck);
    const Status started = output->startFirstJob();
    EXPECT_TRUE(started.ok()) << started;
    return output;
  }

  PosixSystem system;
};

TEST_F(QueueOutputTest, BytesReachTheJobUnchangedUntilTheOutputCloses) {
  auto output = openOutput();
  ASSERT_TRUE(output);
  const std::string bytes("\033E\0\xFF\r\n\f", 7);
  EXPECT_TRUE(output->append(bytes).ok());
  EXPECT_TRUE(output->append("").ok());
  EXPECT_TRUE(output->endPass({}).ok());
  EXPECT_EQ(server->jobBytes("booklet", 1), bytes);

  EXPECT_TRUE(output->close().ok());
  // Bytes after the close have no job to go to.
  EXPECT_TRUE(output->append("late").ok()) << "they wait in the buffer";
  const Status late = output->flush();
  EXPECT_EQ(late.number(), ErrorNumber::badChannel);
  EXPECT_EQ(late.operation(), Operation::write);
  EXPECT_EQ(late.channel(), printerChannel);
  EXPECT_EQ(server->capturedJobs("booklet"), 1);
  EXPECT_EQ(server->jobBytes("booklet", 1), bytes);
}

// The queue's failure is a write failure on the printer stream, in the
// queue's words.
TEST_F(QueueOutputTest, AFailedSendIsAWriteFailureOnChannel2) {
  auto output = openOutput();
  ASSERT_TRUE(output);
  ASSERT_TRUE(output->append("first part").ok());
  ASSERT_TRUE(output->flush().ok());
  server->stop();
  const std::string block(256 * 1024, 'x');
  Status failed;
  for (int i = 0; i < 64 && failed.ok(); ++i) failed = output->append(block);
  if (failed.ok()) failed = output->flush();
  EXPECT_EQ(failed.number(), ErrorNumber::deviceIoError);
  EXPECT_EQ(failed.operation(), Operation::write);
  EXPECT_EQ(failed.channel(), printerChannel);
  EXPECT_EQ(failed.words().rfind("Lost the connection to the CUPS server", 0), 0u) << failed.words();
}

TEST_F(QueueOutputTest, EveryPassIsAJobOfItsOwnWaitedForUntilPrinted) {
  auto output = openOutput();
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->passesAreJobs());
  std::vector<std::string> seen;
  const PassProgress progress = [&](const PassStatus& status) {
    if (seen.empty() || seen.back() != status.row) seen.emplace_back(status.row);
  };
  ASSERT_TRUE(output->append("pass one\f").ok());
  ASSERT_TRUE(output->endPass(progress).ok());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "Job printed");
  EXPECT_EQ(server->jobBytes("booklet", 1), "pass one\f") << "sent whole before the wait";

  ASSERT_TRUE(output->beginPass().ok());
  ASSERT_TRUE(output->append("pass two\f").ok());
  ASSERT_TRUE(output->endPass(progress).ok());
  EXPECT_TRUE(output->close().ok());
  EXPECT_EQ(server->jobBytes("booklet", 2), "pass two\f");
  EXPECT_EQ(server->capturedJobs("booklet"), 2);
}

// While the paper goes back in, the queue may change: the next pass checks
// it again before its job.
TEST_F(QueueOutputTest, TheNextPassChecksTheQueueAgain) {
  auto output = openOutput();
  ASSERT_TRUE(output);
  ASSERT_TRUE(output->append("pass one\f").ok());
  ASSERT_TRUE(output->endPass({}).ok());
  ASSERT_TRUE(server->reject("booklet", "Toner ordered"));
  const Status refused = output->beginPass();
  EXPECT_EQ(refused.number(), ErrorNumber::deviceUnavailable);
  EXPECT_EQ(refused.words(), "Queue booklet is not accepting jobs: Toner ordered");
  EXPECT_EQ(server->capturedJobs("booklet"), 1);
}

// The transcript hears once of a turn that lasts, and nothing of a reason
// a printer reports for a moment before its job fails.
TEST_F(QueueOutputTest, ATranscriptLineComesOnceForATurnThatLasts) {
  ASSERT_TRUE(server->addQueue("offline"));
  server->setMode("offline", BackendMode::offline);
  ASSERT_TRUE(server->addQueue("empty"));
  server->setMode("empty", BackendMode::outOfPaper);
  const struct {
    const char* queue;
    std::vector<std::string> lines;
    ErrorNumber number;
  } cases[] = {
      {"offline", {"Printer offline: Printer is switched off"}, ErrorNumber::deviceTimedOut},
      {"empty", {}, ErrorNumber::outOfPaper},
  };
  for (const auto& c : cases) {
    QueueServer where;
    where.host = server->socket();
    std::unique_ptr<PrintQueue> queue;
    ASSERT_TRUE(PrintQueue::open(where, c.queue, system, queue).ok());
    QueueOutput output(std::move(queue), "TEST.TXT", pcl5PrinterCheck,
                       QueueWait{std::chrono::milliseconds(100), std::chrono::seconds(3)});
    ASSERT_TRUE(output.startFirstJob().ok());
    ASSERT_TRUE(output.append("pass one\f").ok());
    std::vector<std::string> lines;
    const Status ended = output.endPass([&](const PassStatus& status) {
      if (!status.line.empty()) lines.push_back(status.line);
    });
    EXPECT_EQ(ended.number(), c.number) << c.queue << ": " << ended;
    EXPECT_EQ(lines, c.lines) << c.queue;
  }
}

TEST_F(QueueOutputTest, AbandonCancelsTheOpenJob) {
  server->setMode("booklet", BackendMode::wait);
  auto output = openOutput();
  ASSERT_TRUE(output);
  ASSERT_TRUE(output->append("half a booklet").ok());
  ASSERT_TRUE(output->flush().ok());
  output->abandon();
  EXPECT_TRUE(server->waitForJobState(1, kCanceled));
  EXPECT_EQ(server->capturedJobs("booklet"), 0);
}

}  // namespace
}  // namespace folix
