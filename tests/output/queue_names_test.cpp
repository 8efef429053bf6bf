// The queue names that complete "lp:" at the output prompt, from a private
// scheduler: all of them as the server spells them, and none, without a
// long wait, where the server is gone or silent.
#include "output/queue_names.h"

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "support/cups_server.h"

namespace folix {
namespace {

using namespace std::chrono_literals;
using testing::PrivateSchedulerTest;
using Clock = std::chrono::steady_clock;

class QueueNamesTest : public PrivateSchedulerTest {
 protected:
  QueueServer where() const {
    QueueServer s;
    s.host = server->socket();
    return s;
  }
};

TEST_F(QueueNamesTest, EveryQueueOfTheServer) {
  ASSERT_TRUE(server->addQueue("Office")) << server->failure();
  ASSERT_TRUE(server->addQueue("plotter")) << server->failure();
  std::vector<std::string> names = queueNames(where());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Office", "booklet", "plotter"}));
}

// The limit is a guard against a hang here, far above the time the
// question takes; the program's own is 2 seconds.
TEST_F(QueueNamesTest, NoneFromAServerThatIsSilentOrGone) {
  server->freeze();
  auto start = Clock::now();
  EXPECT_TRUE(queueNames(where(), 1000ms).empty());
  EXPECT_LT(Clock::now() - start, 5s);
  server->thaw();

  server->stop();
  start = Clock::now();
  EXPECT_TRUE(queueNames(where()).empty());
  EXPECT_LT(Clock::now() - start, 5s);
}

}  // namespace
}  // namespace folix
