// The channel table over a system that fails where the test says: the
// faults a real disk or printer gives only now and then.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "output/channel_table.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::Call;

class ChannelFaults : public ::testing::Test {
 protected:
  ChannelFaults() : cwd(dir.path()), channels(system, {dir.file("port1"), ""}) { dir.write("port1", ""); }

  TextValue readAll(int channel, std::int64_t length, Status& status) {
    TextValue buffer(static_cast<std::size_t>(length), '.');
    std::int64_t delivered = 0;
    status = channels.readAt(channel, 1, buffer, delivered);
    buffer.resize(static_cast<std::size_t>(delivered));
    return buffer;
  }

  testing::TempDir dir;
  testing::ScopedWorkingDir cwd;
  testing::FaultySystem system;
  ChannelTable channels;
};

// Reads and writes that move a few bytes at a time, and calls interrupted
// by a signal, still move every byte once and in order.
TEST_F(ChannelFaults, ShortAndInterruptedCallsAreCarriedOn) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  dir.write("in.txt", text);
  system.readPiece = 5;
  system.writePiece = 3;
  system.fail(Call::open, EINTR, "in.txt");
  system.fail(Call::read, EINTR, "in.txt", 2, 2);
  system.fail(Call::write, EINTR, "out.prn", 1, 3);
  ASSERT_TRUE(channels.openChannel(1, "in.txt", OpenMode::binary).ok());
  ASSERT_TRUE(channels.openChannel(2, "out.prn", OpenMode::output).ok());

  Status read;
  EXPECT_EQ(readAll(1, 36, read), text);
  EXPECT_TRUE(read.ok()) << read;
  EXPECT_EQ(system.calls(Call::read), 36 / 5 + 1 + 2);
  EXPECT_TRUE(channels.writeChannel(2, text).ok());
  EXPECT_EQ(system.calls(Call::write), 0) << "the bytes wait in the buffer";
  EXPECT_TRUE(channels.flushChannel(2).ok());
  EXPECT_EQ(system.calls(Call::write), 36 / 3 + 3);
  // An interrupted close has freed the descriptor all the same.
  system.fail(Call::close, EINTR, "out.prn");
  EXPECT_TRUE(channels.closeChannel(2).ok());
  EXPECT_FALSE(channels.isOpen(2));
  EXPECT_EQ(dir.read("out.prn"), text);
}

// A read that fails partway keeps the bytes delivered before it.
TEST_F(ChannelFaults, ReadFailingPartwayGivesWhatArrived) {
  dir.write("in.txt", "abcdefghij");
  ASSERT_TRUE(channels.openChannel(1, "in.txt", OpenMode::binary).ok());
  system.readPiece = 4;
  system.fail(Call::read, EIO, "in.txt", 1);
  Status read;
  EXPECT_EQ(readAll(1, 10, read), "abcd");
  EXPECT_EQ(read, Status(ErrorNumber::deviceIoError, Operation::read, 1));
}

// ENOSPC at byte N: the bytes before it are in the file, the send that
// reaches it fails with the number of a short write.
TEST_F(ChannelFaults, DiskFullAtByteN) {
  const struct {
    std::int64_t limit;
    std::size_t piece;
    const char* kept;
  } cases[] = {{0, 0, ""}, {5, 0, "abcde"}, {5, 2, "abcde"}, {9, 4, "abcdefghi"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limit " << c.limit << " piece " << c.piece);
    system.reset();
    system.writePiece = c.piece;
    system.limitWrites(c.limit, ENOSPC, "out.prn");
    ASSERT_TRUE(channels.openChannel(2, "out.prn", OpenMode::output).ok());
    // The failure shows when the buffer is sent; the bytes of that send are
    // not tried again at the close.
    EXPECT_TRUE(channels.writeChannel(2, "abcdefghijkl").ok());
    EXPECT_EQ(channels.flushChannel(2), Status(ErrorNumber::shortWrite, Operation::write, 2));
    EXPECT_TRUE(channels.closeChannel(2).ok());
    EXPECT_EQ(dir.read("out.prn"), c.kept);
  }
}

// The length of a file whose status cannot be read is 0, with the failure;
// a close that fails frees its channel all the same, and closeAll stops at
// the first close that fails, leaving the lower channels open.
TEST_F(ChannelFaults, LengthAndCloseFailures) {
  dir.write("a.txt", "abc");
  ASSERT_TRUE(channels.openChannel(1, "a.txt", OpenMode::binary).ok());
  ASSERT_TRUE(channels.openChannel(2, "b.prn", OpenMode::output).ok());
  ASSERT_TRUE(channels.openChannel(3, "LPT1", OpenMode::output).ok());

  system.fail(Call::statOpen, EIO, "a.txt");
  std::int64_t length = -1;
  EXPECT_EQ(channels.channelLength(1, length), Status(ErrorNumber::deviceIoError, Operation::length, 1));
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(channels.channelLength(1, length).ok());
  EXPECT_EQ(length, 3);

  system.fail(Call::close, EIO, "port1");
  EXPECT_EQ(channels.closeAll(), Status(ErrorNumber::deviceFault, Operation::close, 3));
  EXPECT_FALSE(channels.isOpen(3));
  EXPECT_TRUE(channels.isOpen(2));
  EXPECT_TRUE(channels.isOpen(1));
  system.fail(Call::close, ENOSPC, "b.prn");
  EXPECT_EQ(channels.closeChannel(2), Status(ErrorNumber::shortWrite, Operation::close, 2));
  EXPECT_FALSE(channels.isOpen(2));
  EXPECT_TRUE(channels.closeAll().ok());
  EXPECT_FALSE(channels.isOpen(1));
}

// Opens that the system refuses give the number of that refusal, and a
// port is named an unavailable device where a file would be missing.
TEST_F(ChannelFaults, RefusedOpens) {
  dir.write("a.txt", "abc");
  const struct {
    int err;
    const char* name;
    OpenMode mode;
    ErrorNumber number;
  } cases[] = {
      {EMFILE, "a.txt", OpenMode::binary, ErrorNumber::tooManyFiles},
      {ENFILE, "out.prn", OpenMode::output, ErrorNumber::tooManyFiles},
      {EROFS, "out.prn", OpenMode::output, ErrorNumber::accessDenied},
      {ENXIO, "LPT1", OpenMode::output, ErrorNumber::deviceUnavailable},
      {ENOENT, "LPT1", OpenMode::output, ErrorNumber::deviceUnavailable},
      {EBUSY, "LPT1", OpenMode::output, ErrorNumber::deviceIoError},
      {ETIMEDOUT, "LPT1", OpenMode::output, ErrorNumber::deviceTimedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " errno " << c.err);
    system.reset();
    system.fail(Call::open, c.err, "", 0, -1);
    EXPECT_EQ(channels.openChannel(2, c.name, c.mode), Status(c.number, Operation::open, 2));
    EXPECT_FALSE(channels.isOpen(2));
  }
  EXPECT_FALSE(dir.exists("out.prn"));
  EXPECT_EQ(dir.read("a.txt"), "abc");
}

// A file that vanishes between the length and the read reads as ended:
// the bytes already gone are a short read, not a failure.
TEST_F(ChannelFaults, FileShrinkingBetweenLengthAndRead) {
  dir.write("in.txt", "abcdefghij");
  ASSERT_TRUE(channels.openChannel(1, "in.txt", OpenMode::binary).ok());
  std::int64_t length = 0;
  ASSERT_TRUE(channels.channelLength(1, length).ok());
  system.beforeCall = [&](Call call, const std::string&) {
    if (call == Call::read) dir.write("in.txt", "abc");
  };
  Status read;
  EXPECT_EQ(readAll(1, length, read), "abc");
  EXPECT_EQ(read, Status(ErrorNumber::shortRead, Operation::read, 1));
}

}  // namespace
}  // namespace folix
