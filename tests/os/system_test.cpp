// The calls of this machine that waits rely on: a descriptor opened
// without blocking made to block again, and the time that passes.
#include "os/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "os/clock.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

TEST(PosixSystem, SetBlockingTakesOnlyNonBlockingOff) {
  testing::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  PosixSystem system;
  const SystemResult opened = system.openFile(fifo, O_RDWR | O_NONBLOCK | O_APPEND, 0);
  ASSERT_FALSE(opened.failed());
  const int fd = static_cast<int>(opened.value);
  EXPECT_FALSE(system.setBlocking(fd).failed());
  const int flags = ::fcntl(fd, F_GETFL);
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_NE(flags & O_APPEND, 0) << "the other flags stay";
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_FALSE(system.close(fd).failed());
  EXPECT_EQ(system.setBlocking(fd).error, EBADF);
}

// A pause lasts at least what it was asked for on the clock that waits
// are measured with (a slower machine only makes it longer).
TEST(SystemClock, APauseMovesTheElapsedTime) {
  const SystemClock clock;
  const std::int64_t before = clock.elapsedMilliseconds();
  clock.pause(30);
  EXPECT_GE(clock.elapsedMilliseconds() - before, 30);
  clock.pause(0);
  clock.pause(-5);
}

}  // namespace
}  // namespace folix
