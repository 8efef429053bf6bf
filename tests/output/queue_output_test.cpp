// A channel open on a sink: the bytes go to the sink unchanged, its failure
// is the write's, and the channel behaves as open until it is closed.
#include <gtest/gtest.h>

#include "os/system.h"
#include "output/channel_table.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

class CollectingSink final : public ChannelSink {
 public:
  Status write(std::string_view bytes) override {
    if (failWith != ErrorNumber::none) return Status(failWith, Operation::write, 0);
    received += bytes;
    ++writes;
    return {};
  }
  std::string received;
  int writes = 0;
  ErrorNumber failWith = ErrorNumber::none;
};

TEST(ChannelSinkTest, WritesReachTheSinkUntilTheChannelCloses) {
  testing::TempDir dir;
  PosixSystem system;
  ChannelTable channels(system, {dir.file("port1"), dir.file("port2")});
  CollectingSink sink;

  ASSERT_TRUE(channels.attachSink(printerChannel, sink).ok());
  EXPECT_TRUE(channels.isOpen(printerChannel));
  EXPECT_EQ(channels.attachSink(printerChannel, sink).number(), ErrorNumber::channelAlreadyOpen);
  EXPECT_EQ(channels.openChannel(printerChannel, dir.file("a.prn"), OpenMode::output).number(),
            ErrorNumber::channelAlreadyOpen);
  EXPECT_EQ(channels.attachSink(0, sink).number(), ErrorNumber::badChannel);
  EXPECT_EQ(channels.attachSink(16, sink).number(), ErrorNumber::badChannel);

  const std::string bytes("\033E\0\xFF\r\n\f", 7);
  EXPECT_TRUE(channels.writeChannel(printerChannel, bytes).ok());
  EXPECT_TRUE(channels.writeChannel(printerChannel, "").ok());
  EXPECT_EQ(sink.received, bytes);

  std::int64_t length = -1;
  EXPECT_TRUE(channels.channelLength(printerChannel, length).ok());
  EXPECT_EQ(length, 0);
  TextValue buffer(4, 'x');
  std::int64_t delivered = -1;
  EXPECT_EQ(channels.readAt(printerChannel, 1, buffer, delivered).number(), ErrorNumber::badChannel);
  EXPECT_EQ(buffer, "xxxx");

  // The sink's failure is a write failure on this channel.
  sink.failWith = ErrorNumber::outOfPaper;
  const Status failed = channels.writeChannel(printerChannel, "more");
  EXPECT_EQ(failed.number(), ErrorNumber::outOfPaper);
  EXPECT_EQ(failed.operation(), Operation::write);
  EXPECT_EQ(failed.channel(), printerChannel);

  EXPECT_TRUE(channels.closeChannel(printerChannel).ok());
  EXPECT_FALSE(channels.isOpen(printerChannel));
  sink.failWith = ErrorNumber::none;
  EXPECT_EQ(channels.writeChannel(printerChannel, "late").number(), ErrorNumber::badChannel);
  EXPECT_EQ(sink.received, bytes);
  // Free again for a file.
  EXPECT_TRUE(channels.openChannel(printerChannel, dir.file("a.prn"), OpenMode::output).ok());
}

}  // namespace
}  // namespace folix
