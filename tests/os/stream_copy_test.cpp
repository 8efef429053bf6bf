#include "os/stream_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "os/input_file.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::Call;
using testing::FaultySystem;
using testing::TempDir;

// A pipe whose writer sends text in pieces from a thread of its own, so
// that the copy meets a stream as it comes.
class PipeFeed {
 public:
  explicit PipeFeed(std::string text) {
    // A copy that gives up closes the pipe under the writer.
    ::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(::pipe(fds_), 0);
    writer_ = std::thread([this, text = std::move(text)] {
      for (std::size_t at = 0; at < text.size(); at += 1000) {
        const std::string piece = text.substr(at, 1000);
        if (::write(fds_[1], piece.data(), piece.size()) < 0) break;
      }
      ::close(fds_[1]);
    });
  }
  ~PipeFeed() {
    ::close(fds_[0]);
    writer_.join();
  }
  int readEnd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

std::string textOf(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

std::string readAll(System& system, int fd) {
  InputFile input(system);
  EXPECT_TRUE(input.adopt(fd).ok());
  std::int64_t length = 0;
  EXPECT_TRUE(input.length(length).ok());
  std::string text(static_cast<std::size_t>(length), '\0');
  std::int64_t delivered = 0;
  if (length > 0) {
    EXPECT_TRUE(input.readAt(1, text, delivered).ok());
  }
  return text;
}

class StreamCopyTest : public ::testing::Test {
 protected:
  TempDir dir;
  FaultySystem system;
};

TEST_F(StreamCopyTest, TheCopyHoldsEverythingAndNoNameReachesIt) {
  const std::string text = textOf(300000);  // more than a pipe and a buffer hold
  PipeFeed feed(text);
  int copy = -1;
  ASSERT_TRUE(copyStreamToFile(system, feed.readEnd(), dir.path(), copy).ok());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(readAll(system, copy), text);
}

TEST_F(StreamCopyTest, WithoutTmpfileTheCopyIsAFileRemovedAtOnce) {
  system.fail(Call::open, EOPNOTSUPP, dir.path());
  PipeFeed feed("some text\r\n");
  int copy = -1;
  ASSERT_TRUE(copyStreamToFile(system, feed.readEnd(), dir.path(), copy).ok());
  EXPECT_EQ(system.calls(Call::remove), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(readAll(system, copy), "some text\r\n");
}

TEST_F(StreamCopyTest, FailuresHaveTheirNumbersAndTheCopyIsClosed) {
  {
    // A full disk under the copy: 61, with the folder named.
    system.limitWrites(70000, ENOSPC);
    PipeFeed feed(textOf(200000));
    int copy = -1;
    const Status s = copyStreamToFile(system, feed.readEnd(), dir.path(), copy);
    EXPECT_EQ(s.number(), ErrorNumber::shortWrite);
    EXPECT_EQ(s.words(), "The copy of the text in " + dir.path() + " could not be written");
    EXPECT_EQ(copy, -1);
  }
  system.reset();
  {
    // The stream cannot be read: its failure, on the input channel.
    system.fail(Call::read, EIO);
    PipeFeed feed("x");
    int copy = -1;
    const Status s = copyStreamToFile(system, feed.readEnd(), dir.path(), copy);
    EXPECT_EQ(s.number(), ErrorNumber::deviceIoError);
    EXPECT_EQ(s.channel(), inputChannel);
    EXPECT_EQ(copy, -1);
  }
  system.reset();
  {
    // No folder for the copy: nothing is read.
    int copy = -1;
    const int reads = system.calls(Call::read);
    const Status s = copyStreamToFile(system, -1, dir.file("no-such-folder"), copy);
    EXPECT_EQ(s.number(), ErrorNumber::fileNotFound);
    EXPECT_EQ(system.calls(Call::read), reads);
  }
  EXPECT_EQ(system.openPaths(), std::vector<std::string>{});
}

// A FIFO opened without waiting: the copy waits for its writer's first
// bytes a while, then gives up.
TEST_F(StreamCopyTest, AFifoWithoutAWriterTimesOut) {
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int copy = -1;
  EXPECT_EQ(copyStreamToFile(system, fd, dir.path(), copy, 100).number(), ErrorNumber::deviceTimedOut);
  EXPECT_EQ(copy, -1);
  std::thread writer([&] {
    const int w = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    static_cast<void>(::write(w, "late\n", 5));
    ::close(w);
  });
  ASSERT_TRUE(copyStreamToFile(system, fd, dir.path(), copy, 5000).ok());
  writer.join();
  ::close(fd);
  EXPECT_EQ(readAll(system, copy), "late\n");
}

}  // namespace
}  // namespace folix
