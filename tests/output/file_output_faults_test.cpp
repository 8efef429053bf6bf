// The printer stream over a system that fails where the test says: the
// faults a real disk or printer gives only now and then.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "output/file_output.h"
#include "output/open_output.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::Call;

class FileOutputFaults : public ::testing::Test {
 protected:
  FileOutputFaults() : cwd(dir.path()), ports{dir.file("port1"), ""} { dir.write("port1", ""); }

  Status open(std::string_view name, std::unique_ptr<FileOutput>& out) {
    return testing::openOutput(system, name, ports, out);
  }

  testing::TempDir dir;
  testing::ScopedWorkingDir cwd;
  testing::FaultySystem system;
  DeviceMap ports;
};

// Writes that move a few bytes at a time, and calls interrupted by a
// signal, still move every byte once and in order.
TEST_F(FileOutputFaults, ShortAndInterruptedWritesAreCarriedOn) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  system.writePiece = 3;
  system.fail(Call::open, EINTR, "out.prn");
  system.fail(Call::write, EINTR, "out.prn", 1, 3);
  std::unique_ptr<FileOutput> out;
  ASSERT_TRUE(open("out.prn", out).ok());

  EXPECT_TRUE(out->append(text).ok());
  EXPECT_EQ(system.calls(Call::write), 0) << "the bytes wait in the buffer";
  EXPECT_TRUE(out->flush().ok());
  EXPECT_EQ(system.calls(Call::write), 36 / 3 + 3);
  // An interrupted close has freed the descriptor all the same.
  system.fail(Call::close, EINTR, "out.prn");
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(out->append("x").number(), ErrorNumber::badChannel);
  EXPECT_EQ(dir.read("out.prn"), text);
}

// ENOSPC at byte N: the bytes before it are in the file, the send that
// reaches it fails with the number of a short write.
TEST_F(FileOutputFaults, DiskFullAtByteN) {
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
    std::unique_ptr<FileOutput> out;
    ASSERT_TRUE(open("out.prn", out).ok());
    // The failure shows when the buffer is sent; the bytes of that send are
    // not tried again at the close.
    EXPECT_TRUE(out->append("abcdefghijkl").ok());
    EXPECT_EQ(out->flush(), Status(ErrorNumber::shortWrite, Operation::write, printerChannel));
    EXPECT_TRUE(out->close().ok());
    EXPECT_EQ(dir.read("out.prn"), c.kept);
  }
}

// A close that fails closes all the same: the output takes nothing after
// it. On a port the failure has the printer's number.
TEST_F(FileOutputFaults, CloseFailures) {
  std::unique_ptr<FileOutput> file;
  std::unique_ptr<FileOutput> port;
  ASSERT_TRUE(open("b.prn", file).ok());
  ASSERT_TRUE(open("LPT1", port).ok());

  system.fail(Call::close, EIO, "port1");
  EXPECT_EQ(port->close(), Status(ErrorNumber::deviceFault, Operation::close, printerChannel));
  EXPECT_EQ(port->append("x").number(), ErrorNumber::badChannel);
  system.fail(Call::close, ENOSPC, "b.prn");
  EXPECT_EQ(file->close(), Status(ErrorNumber::shortWrite, Operation::close, printerChannel));
  EXPECT_EQ(file->append("x").number(), ErrorNumber::badChannel);
  EXPECT_EQ(system.calls(Call::close), system.calls(Call::open)) << "no descriptor is left behind";
}

// Opens that the system refuses give the number of that refusal, and a
// port is named an unavailable device where a file would be missing.
TEST_F(FileOutputFaults, RefusedOpens) {
  dir.write("a.txt", "abc");
  const struct {
    int err;
    const char* name;
    ErrorNumber number;
  } cases[] = {
      {ENFILE, "out.prn", ErrorNumber::tooManyFiles},  {EROFS, "out.prn", ErrorNumber::accessDenied},
      {ENXIO, "LPT1", ErrorNumber::deviceUnavailable}, {ENOENT, "LPT1", ErrorNumber::deviceUnavailable},
      {EBUSY, "LPT1", ErrorNumber::deviceIoError},     {ETIMEDOUT, "LPT1", ErrorNumber::deviceTimedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " errno " << c.err);
    system.reset();
    system.fail(Call::open, c.err, "", 0, -1);
    std::unique_ptr<FileOutput> out;
    EXPECT_EQ(open(c.name, out), Status(c.number, Operation::open, printerChannel));
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_FALSE(dir.exists("out.prn"));
  EXPECT_EQ(dir.read("a.txt"), "abc");
}

}  // namespace
}  // namespace folix
